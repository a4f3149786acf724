#!/usr/bin/env bash
# Builds the Release program and measures both directions on generated
# scenarios of 10 MB and 60 MB against the unavoidable work: decoding the same
# bytes with iconv (forward) and a streaming XML parse of the same document
# with xmllint (reverse). Prints medians of several runs, peak memory per input
# byte, and the 60 MB / 10 MB time ratio. Usage: bench/run.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}

for tool in xmllint /usr/bin/time; do
  command -v "$tool" >/dev/null 2>&1 || { echo "missing $tool (apt-get install libxml2-utils time)"; exit 1; }
done

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSCENEPORT_TESTS=OFF -DSCENEPORT_BENCH=ON >/dev/null
cmake --build build/bench >/dev/null
bin=build/bench/sceneport
data=$PWD/build/bench/data  # absolute: relative inputs resolve against the program folder
mkdir -p "$data"
for mb in 10 60; do
  [ -f "$data/script$mb.txt" ] || build/bench/bench/make_script "$mb" "$data/script$mb.txt"
done

# median <command...>: the median wall time in seconds of $runs runs.
median() {
  local times=()
  for ((i = 0; i < runs; i++)); do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.4f", b - a}')")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}
# peak <command...>: peak resident memory in bytes.
peak() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk '/Maximum resident set size/ {print $6 * 1024}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

declare -A fwd rev
for mb in 10 60; do
  script=$data/script$mb.txt
  doc=$data/doc$mb.html
  $bin "$script" --output="$doc" >/dev/null
  fwd[$mb]=$(median $bin "$script" --output="$data/out$mb.html")
  rev[$mb]=$(median $bin -x "$doc" --output="$data/out$mb.txt")
  iconv_t=$(median iconv -f CP932 -t UTF-8 "$script" -o /dev/null)
  xml_t=$(median xmllint --stream --noout "$doc")
  size=$(stat -c %s "$script")
  docsize=$(stat -c %s "$doc")
  fpeak=$(peak $bin "$script" --output="$data/out$mb.html")
  rpeak=$(peak $bin -x "$doc" --output="$data/out$mb.txt")
  echo "== ${mb} MB script ($size bytes), document $docsize bytes"
  echo "forward  ${fwd[$mb]} s   iconv   $iconv_t s   ratio $(ratio "${fwd[$mb]}" "$iconv_t")"
  echo "reverse  ${rev[$mb]} s   xmllint $xml_t s   ratio $(ratio "${rev[$mb]}" "$xml_t")"
  echo "peak memory: forward $(ratio "$fpeak" "$size") x script, reverse $(ratio "$rpeak" "$docsize") x document"
done
echo "== linearity (60 MB time / 10 MB time)"
echo "forward $(ratio "${fwd[60]}" "${fwd[10]}")   reverse $(ratio "${rev[60]}" "${rev[10]}")"
# The code-page conversion through learnt tables against the system converter
# (built when Google Benchmark is installed).
if [ -x build/bench/bench/bench_charset ]; then
  echo "== code-page conversion (bytes per second)"
  build/bench/bench/bench_charset 2>/dev/null | awk '/^(Decode|Encode)/ {print $1, $NF}'
fi
