#!/usr/bin/env bash
# Builds the fuzz harnesses and runs each, one after the other, for the given
# number of seconds (default 60) on its seed corpus. With 0 seconds each
# harness only runs every input of its corpus once (a quick regression check).
# Usage: fuzz/run.sh [seconds] [harness...]
# Environment: FUZZ_MAX_LEN (the longest input in bytes; by default 131072 for
# the document harnesses and 65536 for the script ones: a document takes about
# twice the bytes of the script it comes from, and the seeds of both reach tens
# of KB), FUZZ_JOBS (build jobs, default 2), FUZZ_ARGS (more libFuzzer flags).
# The corpus of a harness is seeded from the end-to-end cases, the examples,
# fuzz/seeds, the shared script corpus and the regressions of its input kind
# (fuzz/regressions/<harness>/). A failing input is left as
# build/fuzz/<harness>-<kind>-<hash>; the whole fuzzer output is kept in
# build/fuzz/logs/<harness>.log. Exits 1 when any harness failed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(fuzz_tokenizer fuzz_charset fuzz_reader fuzz_forward fuzz_reverse)
shared=../shared/corpus

# The build's output is shown only when it fails, so that a log says why.
build_log=$(mktemp)
trap 'rm -f "$build_log"' EXIT
if ! { cmake --preset fuzz && cmake --build --preset fuzz -j "${FUZZ_JOBS:-2}"; } >"$build_log" 2>&1; then
  cat "$build_log"
  exit 1
fi

work=build/fuzz/corpora
logs=build/fuzz/logs
mkdir -p "$work" "$logs"

# files <name pattern> <dir...>: the matching files below the existing dirs,
# NUL-separated (names may hold spaces).
files() {
  local pattern=$1 dirs=() d
  shift
  for d in "$@"; do [ -d "$d" ] && dirs+=("$d"); done
  [ ${#dirs[@]} -gt 0 ] || return 0
  find "${dirs[@]}" -type f -name "$pattern" ! -name 'SOURCES*' -print0
}

# seed <harness> <file...>: copies each file into the corpus under its content
# hash, as the fuzzer names its own units, so reseeding adds no duplicates.
seed() {
  local dir="$work/$1" f
  mkdir -p "$dir"
  shift
  for f in "$@"; do cp -f "$f" "$dir/$(sha1sum < "$f" | cut -c1-40)"; done
}

mapfile -d '' scripts < <(files '*.txt' tests/e2e/cases examples fuzz/seeds "$shared")
mapfile -d '' documents < <(files '*.html' tests/e2e/cases examples fuzz/seeds)
mapfile -d '' script_regressions < <(files '*' fuzz/regressions/fuzz_tokenizer \
  fuzz/regressions/fuzz_charset fuzz/regressions/fuzz_forward)
mapfile -d '' document_regressions < <(files '*' fuzz/regressions/fuzz_reader fuzz/regressions/fuzz_reverse)

rm -f build/fuzz/fuzz_*-* 2>/dev/null || true
status=0
for h in "${harnesses[@]}"; do
  case $h in
    fuzz_reader|fuzz_reverse)
      seed "$h" "${documents[@]}" "${document_regressions[@]}"; dict=fuzz/dict/markup.dict
      max_len=${FUZZ_MAX_LEN:-131072} ;;
    fuzz_tokenizer|fuzz_charset|fuzz_forward)
      seed "$h" "${scripts[@]}" "${script_regressions[@]}"; dict=fuzz/dict/script.dict
      max_len=${FUZZ_MAX_LEN:-65536} ;;
    *) echo "unknown harness: $h" >&2; exit 2 ;;
  esac
  echo "== $h: ${seconds}s, max_len $max_len"
  if [ "$seconds" -eq 0 ]; then limit=(-runs=0); else limit=(-max_total_time="$seconds"); fi
  rc=0
  # shellcheck disable=SC2086  # FUZZ_ARGS is a list of flags
  build/fuzz/fuzz/$h "$work/$h" -dict="$dict" "${limit[@]}" -timeout=1 \
    -rss_limit_mb=2048 -max_len="$max_len" -print_final_stats=1 \
    -artifact_prefix="build/fuzz/$h-" ${FUZZ_ARGS:-} > "$logs/$h.log" 2>&1 || rc=$?
  grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|==[0-9]+==|SUMMARY|Test unit written)' \
    "$logs/$h.log" || true
  if [ "$rc" -ne 0 ] || ls build/fuzz/$h-* >/dev/null 2>&1; then
    echo "$h failed (exit $rc); see $logs/$h.log"
    status=1
  fi
done
exit $status
