#!/usr/bin/env bash
# Converts scripts forward, back and forward again, and counts the documents
# that come back byte for byte: the example scenario, every script of the
# shared corpus that converts, and generated scripts of several seeds.
# Usage: bench/round_trip.sh [generated scripts (default 300)] [kilobytes each (default 5)]
# SCENEPORT, MAKE_SCRIPT: the programs to use (default: the Release build in
# build/bench, built here). KEEP=<folder>: keeps the files of every round trip
# that differs there.
set -uo pipefail
cd "$(dirname "$0")/.."
count=${1:-300}
kilobytes=${2:-5}
if [ -z "${SCENEPORT:-}" ]; then
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSCENEPORT_TESTS=OFF -DSCENEPORT_BENCH=ON >/dev/null
  cmake --build build/bench -j2 >/dev/null || exit 1
  SCENEPORT=$PWD/build/bench/sceneport
  MAKE_SCRIPT=$PWD/build/bench/bench/make_script
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# round_trip <group> <script>: prints "<group> same|differs|not-converted|not-back|not-again <script>".
round_trip() {
  local group=$1 script=$2 result
  rm -f "$work/first.html" "$work/back.txt" "$work/again.html"
  if ! "$SCENEPORT" "$script" --output="$work/first.html" >/dev/null 2>&1; then
    result=not-converted
  elif ! "$SCENEPORT" -x "$work/first.html" --output="$work/back.txt" >/dev/null 2>&1; then
    result=not-back
  elif ! "$SCENEPORT" "$work/back.txt" --output="$work/again.html" >/dev/null 2>&1; then
    result=not-again
  elif cmp -s "$work/first.html" "$work/again.html"; then
    result=same
  else
    result=differs
  fi
  if [ "$result" != same ] && [ "$result" != not-converted ] && [ -n "${KEEP:-}" ]; then
    local name
    name=$KEEP/$group.$(basename "$(dirname "$script")").$(basename "$script")
    mkdir -p "$KEEP"
    cp "$work/first.html" "$name.first.html" 2>/dev/null
    cp "$work/back.txt" "$name.back.txt" 2>/dev/null
    cp "$work/again.html" "$name.again.html" 2>/dev/null
  fi
  echo "$group $result $script"
}

{
  round_trip example examples/scenario/00.txt
  if [ -d ../shared/corpus ]; then
    find ../shared/corpus -type f -name '*.txt' | sort | while read -r script; do round_trip corpus "$script"; done
  else
    echo "corpus skipped: ../shared/corpus is not there" >&2
  fi
  megabytes=$(awk "BEGIN { print $kilobytes / 1000 }")
  for seed in $(seq 1 "$count"); do
    "$MAKE_SCRIPT" "$megabytes" "$work/generated$seed.txt" "$seed"
    round_trip generated "$work/generated$seed.txt"
    rm -f "$work/generated$seed.txt"
  done
} | tee "$work/results" | { [ -n "${VERBOSE:-}" ] && cat || cat >/dev/null; }

echo "group      scripts converted same differs not-back not-again"
for group in example corpus generated; do
  awk -v g="$group" '$1 == g { n++; if ($2 != "not-converted") c++; s += $2 == "same"; d += $2 == "differs";
                                b += $2 == "not-back"; a += $2 == "not-again" }
       END { printf "%-10s %7d %9d %4d %7d %8d %9d\n", g, n, c, s, d, b, a }' "$work/results"
done
