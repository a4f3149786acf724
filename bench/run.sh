#!/usr/bin/env bash
# Builds the Release program and measures both directions on two workloads
# against the unavoidable work: decoding the same bytes with iconv (forward)
# and a streaming XML parse of the same document with xmllint (reverse).
#
#   generated  a scenario written by bench/make_script, mixed like a story
#   real mix   real scripts (the example scenario and the scripts of the
#              shared corpus that convert) with their body repeated, and the
#              documents they give for the reverse direction
#   example    the example scenario alone, its body repeated: short lines
#              dense with commands, the hardest case for the forward run
#
# Each workload is measured at the full size and at a sixth of it (for the
# time ratio that shows linearity). Prints the least processor time of
# several runs, peak memory per input byte, and the top entries of a profile
# of each run.
# Usage: bench/run.sh [megabytes (default 60)] [runs (default 3)]
set -euo pipefail
cd "$(dirname "$0")/.."
size=${1:-60}
runs=${2:-3}
small=$(( size / 6 > 0 ? size / 6 : 1 ))

for tool in xmllint iconv /usr/bin/time; do
  command -v "$tool" >/dev/null 2>&1 || { echo "missing $tool (apt-get install libxml2-utils time)"; exit 1; }
done

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSCENEPORT_TESTS=OFF -DSCENEPORT_BENCH=ON >/dev/null
cmake --build build/bench -j2 >/dev/null
bin=build/bench/sceneport
data=$PWD/build/bench/data  # absolute: relative inputs resolve against the program folder
corpus=$PWD/../shared/corpus
mkdir -p "$data"

# --- Workloads: one folder of scripts and their documents per workload and size

# generated <mb>: one generated script.
generated() {
  local dir=$data/generated$1
  [ -f "$dir/script.txt" ] && return
  mkdir -p "$dir"
  build/bench/bench/make_script "$1" "$dir/script.txt"
}

# repeatBody <script> <bytes> <output>: the script's lines up to its "*start"
# label once, then the lines after it again and again until the output has
# about the given size. Labels stay as they are: a label defined twice
# converts (the jumps go to its first definition).
repeatBody() {
  LC_ALL=C awk -v want="$2" '
    !started { head = head $0 "\n"; if ($0 ~ /^[ \t]*\*start([^A-Za-z0-9_]|$)/) started = 1; next }
    { body = body $0 "\n" }
    END {
      printf "%s", head
      if (length(body) == 0) exit
      for (written = length(head); written < want; written += length(body)) printf "%s", body
    }' "$1" > "$3"
}

# The scripts of the real mix: the example and every corpus script that
# converts today into a document the XML parser accepts and has a body after
# a definition section ("game" before "*start"; a script that puts "*start"
# first gives no command). The others are named on standard error.
realSources() {
  local candidates=("$PWD/examples/scenario/00.txt") f
  [ -d "$corpus" ] && while IFS= read -r f; do candidates+=("$f"); done < <(find "$corpus" -name '*.txt' | sort)
  for f in "${candidates[@]}"; do
    LC_ALL=C awk '/^[ \t]*\*start([^A-Za-z0-9_]|$)/ {exit} /^[ \t]*game[ \t\r]*$/ {found = 1} END {exit !found}' "$f" || continue
    "$bin" "$f" --output="$data/source.html" >/dev/null 2>&1 || continue
    if xmllint --stream --noout "$data/source.html" >/dev/null 2>&1; then
      echo "$f"
    else
      echo "left out of the real mix: ${f#$PWD/} (xmllint rejects its document)" >&2
    fi
  done
  rm -f "$data/source.html"
}

# realMix <mb>: each source repeated to an equal share of the size.
realMix() {
  local dir=$data/real$1
  # The list of sources marks a complete workload (one made before UTF-8
  # scripts kept their name has none, and is made again).
  [ -f "$dir/.sources" ] && return
  rm -rf "$dir" && mkdir -p "$dir"
  mapfile -t sources < <(realSources)
  local share=$(( $1 * 1048576 / ${#sources[@]} )) i=0
  local suffix
  for f in "${sources[@]}"; do
    # A UTF-8 script keeps the name that has it read as UTF-8.
    case $f in *.utf.txt | *.utf) suffix=.utf.txt ;; *) suffix=.txt ;; esac
    repeatBody "$f" "$share" "$dir/$(printf %02d $i)-$(basename "$(dirname "$f")")$suffix"
    i=$((i + 1))
  done
  printf '%s\n' "${sources[@]#$PWD/}" > "$dir/.sources"
}

# documents <dir>: each script's document, the input of the reverse runs. A
# script that does not convert, or whose document the XML parser rejects (it
# would stop early and make the comparison meaningless), is dropped from the
# workload, with a message.
documents() {
  local s d
  for s in "$1"/*.txt; do
    d=${s%.txt}.html
    [ -f "$d" ] && continue
    if ! "$bin" "$s" --output="$d" >/dev/null 2>&1; then
      echo "dropped $(basename "$s") from the workload: it does not convert"
      rm -f "$s" "$d"
    elif ! xmllint --stream --noout "$d" >/dev/null 2>&1; then
      echo "dropped $(basename "$s") from the workload: xmllint rejects its document"
      rm -f "$s" "$d"
    fi
  done
}

# example <mb>: the example scenario's body repeated to the size.
example() {
  local dir=$data/example$1
  [ -f "$dir/script.txt" ] && return
  mkdir -p "$dir"
  repeatBody "$PWD/examples/scenario/00.txt" $(( $1 * 1048576 )) "$dir/script.txt"
}

workloads=(generated real example)
for mb in "$small" "$size"; do
  generated "$mb"
  realMix "$mb"
  example "$mb"
  for w in "${workloads[@]}"; do documents "$data/$w$mb"; done
done

# --- Measurements

# least <command...>: the least processor time (user and system, of the
# command's children too) in seconds of $runs runs. Unlike wall time it
# hardly changes with what else the machine runs, and the least of several
# runs is the one least disturbed.
least() {
  local best="" t
  for ((i = 0; i < runs; i++)); do
    t=$({ TIMEFORMAT='%U %S'; time "$@" >/dev/null 2>&1; } 2>&1 | awk '{printf "%.4f", $1 + $2}')
    best=$(awk -v a="$best" -v b="$t" 'BEGIN {print (a == "" || b < a) ? b : a}')
  done
  echo "$best"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
bytes() { cat "$@" | wc -c; }

# The four runs over every file of a workload folder.
forwardAll() { for s in "$1"/*.txt; do "$bin" "$s" --output="$1/out.html"; done; }
reverseAll() { for d in "$1"/*.html; do [ "$d" = "$1/out.html" ] || "$bin" -x "$d" --output="$1/out.txt.tmp"; done; }
# A UTF-8 script is read by the same decoder from UTF-8 (which checks it).
scriptEncoding() { case $1 in *.utf.txt) echo UTF-8 ;; *) echo CP932 ;; esac; }
iconvAll() { for s in "$1"/*.txt; do iconv -f "$(scriptEncoding "$s")" -t UTF-8 "$s" -o /dev/null; done; }
xmllintAll() { for d in "$1"/*.html; do [ "$d" = "$1/out.html" ] || xmllint --stream --noout "$d"; done; }

# largest <dir> <suffix>: the workload's largest script or document.
largest() { ls -S "$1"/*"$2" | grep -v '/out\.' | head -1; }

# peakRatio <forward|reverse> <dir>: the peak resident memory of the run on the
# workload's largest input divided by the size of that input.
peakRatio() {
  local script input peak
  script=$(largest "$2" .txt)
  if [ "$1" = forward ]; then
    input=$script
    peak=$(/usr/bin/time -v "$bin" "$input" --output="$2/out.html" 2>&1 >/dev/null | awk '/Maximum resident/ {print $6 * 1024}')
  else
    input=${script%.txt}.html
    peak=$(/usr/bin/time -v "$bin" -x "$input" --output="$2/out.txt.tmp" 2>&1 >/dev/null | awk '/Maximum resident/ {print $6 * 1024}')
  fi
  ratio "$peak" "$(stat -c %s "$input")"
}

declare -A m
for w in "${workloads[@]}"; do
  for mb in "$small" "$size"; do
    dir=$data/$w$mb
    m[$w,$mb,fwd]=$(least forwardAll "$dir")
    m[$w,$mb,rev]=$(least reverseAll "$dir")
  done
  dir=$data/$w$size
  m[$w,iconv]=$(least iconvAll "$dir")
  m[$w,xmllint]=$(least xmllintAll "$dir")
  m[$w,script]=$(bytes "$dir"/*.txt)
  m[$w,doc]=$(bytes $(ls "$dir"/*.html | grep -v '/out.html$'))
  m[$w,fpeak]=$(peakRatio forward "$dir")
  m[$w,rpeak]=$(peakRatio reverse "$dir")
  rm -f "$dir/out.html" "$dir/out.txt.tmp"
done

row() { printf '%-42s %14s %14s %14s\n' "$@"; }
# each <key>: the key's value for every workload.
each() { local w; for w in "${workloads[@]}"; do echo "${m[$w,$1]}"; done; }
# eachRatio <key> <key>: the ratio of the two for every workload.
eachRatio() { local w; for w in "${workloads[@]}"; do ratio "${m[$w,$1]}" "${m[$w,$2]}"; echo; done; }
echo "== ${size} MB workloads, the least processor time (user + system) of $runs runs"
row "" generated "real mix" example
row "script bytes" $(each script)
row "document bytes" $(each doc)
row "forward s" $(each "$size,fwd")
row "iconv -t UTF-8 s" $(each iconv)
row "forward / iconv" $(eachRatio "$size,fwd" iconv)
row "reverse s" $(each "$size,rev")
row "xmllint --stream s" $(each xmllint)
row "reverse / xmllint" $(eachRatio "$size,rev" xmllint)
row "peak memory forward, x script (largest)" $(each fpeak)
row "peak memory reverse, x document (largest)" $(each rpeak)
row "forward ${size} MB / ${small} MB time" $(eachRatio "$size,fwd" "$small,fwd")
row "reverse ${size} MB / ${small} MB time" $(eachRatio "$size,rev" "$small,rev")
echo "real mix: $(tr '\n' ' ' < "$data/real$size/.sources")"

# --- Where the time goes: the top entries of a sampling profile of each run
# (on each workload's largest script at full size).
if perf record -q -o "$data/probe.perf" -- true >/dev/null 2>&1; then
  for w in "${workloads[@]}"; do
    script=$(largest "$data/$w$size" .txt)
    for direction in forward reverse; do
      if [ "$direction" = forward ]; then
        set -- "$bin" "$script" --output="$data/profile.html"
      else
        set -- "$bin" -x "${script%.txt}.html" --output="$data/profile.txt"
      fi
      echo "== profile: $direction, $w ($(basename "${@: -2:1}"))"
      # Sampled by task clock: sampling by cycles puts up to a fifth of a
      # run in the kernel's clearing of fresh pages.
      perf record -q -e task-clock -o "$data/run.perf" -- "$@" >/dev/null 2>&1
      # Reads the whole report (an early exit would break the pipe).
      perf report -i "$data/run.perf" --stdio --no-children --sort symbol 2>/dev/null |
        awk '/^ +[0-9.]+%/ && n < 8 {sub(/[ -]+$/, ""); print; n++}'
    done
  done
  rm -f "$data"/*.perf "$data"/*.perf.old "$data/profile.html" "$data/profile.txt"
else
  echo "== profile skipped: perf cannot record here (apt-get install linux-perf; kernel.perf_event_paranoid)"
fi

# The code-page conversion through learnt tables against the system converter
# (built when Google Benchmark is installed).
if [ -x build/bench/bench/bench_charset ]; then
  echo "== code-page conversion (bytes per second)"
  build/bench/bench/bench_charset 2>/dev/null | awk '/^(Decode|Encode)/ {print $1, $NF}'
fi
