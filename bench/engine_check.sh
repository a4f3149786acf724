#!/usr/bin/env bash
# Runs the scripts that the reverse direction writes in an NScripter engine
# (Debian's onscripter, the one users run, headless under Xvfb) and reports
# every line the engine refuses. For the example and every corpus script that
# converts forward (by default and with --keep-going), the document goes back
# to a script, and then:
#  - the script as written runs until its first wait: it must not stop with
#    an error;
#  - every line runs once, in order: a copy whose jumps, choices, inputs,
#    click waits, movies and ends are left out (as comments), whose waits and
#    picture effects are short and whose text waits are clicked at once
#    ("autoclick"), run in pieces of 200 lines: each piece must run to its end;
#  - each line left out runs alone (once per distinct line), with every label
#    of the script after it: it must run or wait, not stop with an error.
# Prints one line per check and the engine's error where there is one; the
# exit code is 1 when the engine refused a line, else 0 (also when the engine,
# Xvfb or the font is missing: nothing to check then, said on standard error).
# Slow (a second or two per engine run): a bench, not a test.
# Usage: bench/engine_check.sh [script or folder ...] (default: the example
# and every script of ../shared/corpus)
# SCENEPORT: the program to use (default build/default/sceneport, built).
set -uo pipefail
cd "$(dirname "$0")/.."
engine=/usr/games/onscripter
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
for need in "$engine" "$font" /usr/bin/xvfb-run /usr/bin/xauth; do
  if [ ! -e "$need" ]; then
    echo "engine check skipped: $need is missing (apt-get install onscripter xvfb xauth fonts-dejavu-core)" >&2
    exit 0
  fi
done
sceneport=${SCENEPORT:-$PWD/build/default/sceneport}
[ -x "$sceneport" ] || { echo "no program at $sceneport (build it, or name one with SCENEPORT)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
refused=0

# engine_run <script file> <seconds>: runs the engine on a copy of the script
# (as 0.txt in a folder of its own); prints the exit code, then the engine's
# error lines. Xvfb sometimes cannot open a display while others start theirs:
# tried again then.
engine_run() {
  local dir=$work/run rc
  rm -rf "$dir" && mkdir -p "$dir"
  cp "$1" "$dir/0.txt"
  cp "$font" "$dir/default.ttf"
  for _ in 1 2 3 4 5; do
    # The time limit is inside the display's run: the engine ignores the
    # signal that ends it, and a limit on xvfb-run would leave it running.
    SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 800x600x24" timeout -k 1 "$2" "$engine" --root "$dir" \
      >"$dir/out" 2>"$dir/err"
    rc=$?
    grep -q "open X11 display" "$dir/err" || break
    sleep 1
  done
  echo "$rc"
  grep -a -E '\*\*\* Error|\*\*\*\* Script error' "$dir/err" | head -3
}

# report <what> <accepted exit codes> <script> <seconds>: 124 and 137 are a
# run that went on until the time limit ended it (137 when it had to be
# killed).
report() {
  local what=$1 accepted=$2 result rc
  result=$(engine_run "$3" "$4")
  rc=${result%%$'\n'*}
  if [[ " $accepted " == *" $rc "* ]] && [[ "$result" != *"*** Error"* ]] && [[ "$result" != *"**** Script error"* ]]; then
    echo "ok      $what"
  else
    echo "REFUSED $what (exit $rc) ${result#*$'\n'}"
    refused=1
  fi
}

# The definition section and "*start" of a written script, the lines after
# them, and its label lines.
split_script() {
  LC_ALL=C awk -v head="$work/head" -v body="$work/body" -v labels="$work/labels" '
    BEGIN { RS = "\r\n"; ORS = "\r\n"; inBody = 0 }
    inBody { print > body; if ($0 ~ /^\*/) print > labels; next }
    { print > head; if ($0 == "*start") inBody = 1 }' "$1"
  touch "$work/body" "$work/labels"
}

check_script() {
  local name=$1 script=$2 piece left
  rm -f "$work"/head "$work"/body "$work"/labels "$work"/piece.* "$work"/left
  report "$name: as written, to its first wait" "0 124 137" "$script" 8
  split_script "$script"
  # Every line once: the lines that jump, choose, ask or wait for a click are
  # left out, the others made quick.
  LC_ALL=C awk -v left="$work/left" '
    BEGIN { RS = "\r\n"; ORS = "\r\n" }
    /^(select|input|lrclick|goto|if|end|movie)( |$)/ { print > left; print ";" $0; next }
    /^wait / { print "wait 1"; next }
    /^(bg|ld|cl) / { sub(/,[0-9]+,[0-9]+$/, ",1") }
    { print }' "$work/body" | split -l 200 - "$work/piece."
  for piece in "$work"/piece.*; do
    [ -e "$piece" ] || continue
    {
      LC_ALL=C awk 'BEGIN { RS = "\r\n"; ORS = "\r\n" } { print } $0 == "*define" { print "defaultspeed 0,0,0" }' \
        "$work/head"
      printf 'autoclick 1\r\n'
      cat "$piece"
      printf 'end\r\n'
    } >"$work/straight.txt"
    report "$name: lines of piece ${piece##*.}, once each" "0" "$work/straight.txt" 60
  done
  [ -e "$work/left" ] || return 0
  LC_ALL=C sort -u "$work/left" >"$work/left.distinct"
  while IFS= read -r line; do
    {
      cat "$work/head"
      printf '%s\r\nend\r\n' "${line%$'\r'}"
      LC_ALL=C awk 'BEGIN { RS = "\r\n"; ORS = "\r\n" } { print; print "end" }' "$work/labels"
    } >"$work/alone.txt"
    report "$name: alone: $(printf '%s' "${line%$'\r'}" | iconv -f CP932 -t UTF-8 2>/dev/null | cut -c1-60)" \
      "0 124 137" "$work/alone.txt" 8
  done <"$work/left.distinct"
}

inputs=("$@")
if [ ${#inputs[@]} -eq 0 ]; then
  inputs=(examples/scenario/00.txt)
  if [ -d ../shared/corpus ]; then
    while IFS= read -r script; do inputs+=("$script"); done < <(find ../shared/corpus -type f -name '*.txt' | sort)
  else
    echo "corpus skipped: ../shared/corpus is not there" >&2
  fi
fi
for input in "${inputs[@]}"; do
  rm -f "$work/default.html"
  for option in "" -k; do
    name="$input${option:+ $option}"
    "$sceneport" "$input" --output="$work/doc.html" $option >/dev/null 2>&1
    rc=$?
    if [ ! -s "$work/doc.html" ] || { [ $rc -ne 0 ] && [ $rc -ne 10 ]; } || { [ $rc -eq 10 ] && [ -z "$option" ]; }; then
      echo "--      $name: does not convert forward (exit $rc)"
      rm -f "$work/doc.html"
      continue
    fi
    if [ -n "$option" ] && cmp -s "$work/doc.html" "$work/default.html"; then
      echo "--      $name: the same document as without $option"
      continue
    fi
    cp "$work/doc.html" "$work/default.html"
    if ! "$sceneport" -x "$work/doc.html" --output="$work/back.txt" >/dev/null 2>&1; then
      echo "REFUSED $name: the document does not convert back"
      refused=1
      rm -f "$work/doc.html"
      continue
    fi
    check_script "$name" "$work/back.txt"
    rm -f "$work/doc.html" "$work/back.txt"
  done
done
exit $refused
