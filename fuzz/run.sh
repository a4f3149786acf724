#!/usr/bin/env bash
# Builds the fuzz harnesses and runs each for the given number of seconds
# (default 60) on its seed corpus. Usage: fuzz/run.sh [seconds] [harness...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(fuzz_tokenizer fuzz_charset fuzz_reader fuzz_forward fuzz_reverse)
shared=../shared/corpus

cmake --workflow --preset fuzz >/dev/null

work=build/fuzz/corpora
mkdir -p "$work"
seed() {  # seed <harness> <dictionary> <files...>
  local dir="$work/$1"
  mkdir -p "$dir"
  shift 2
  for f in "$@"; do [ -f "$f" ] && cp -f "$f" "$dir/seed-$(basename "$(dirname "$f")")-$(basename "$f")"; done
  return 0
}
scripts=( $(find tests/e2e/cases examples fuzz/regressions -name '*.txt' 2>/dev/null) )
[ -d "$shared" ] && scripts+=( $(find "$shared" -name '*.txt' ! -name 'SOURCES*') )
documents=( $(find tests/e2e/cases examples fuzz/regressions -name '*.html' 2>/dev/null) )

rm -f build/fuzz/fuzz_*-* 2>/dev/null || true
status=0
for h in "${harnesses[@]}"; do
  case $h in
    fuzz_reader|fuzz_reverse) seed "$h" markup "${documents[@]}"; dict=fuzz/dict/markup.dict ;;
    *) seed "$h" script "${scripts[@]}"; dict=fuzz/dict/script.dict ;;
  esac
  echo "== $h: ${seconds}s"
  if ! build/fuzz/fuzz/$h "$work/$h" -dict="$dict" -max_total_time="$seconds" -timeout=1 \
       -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 -artifact_prefix="build/fuzz/$h-" 2>&1 \
       | grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|==[0-9]+==|SUMMARY|artifact_prefix|Test unit written)' ; then
    :
  fi
  if ls build/fuzz/$h-* >/dev/null 2>&1; then echo "$h found a failing input"; status=1; fi
done
exit $status
