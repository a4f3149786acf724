#!/usr/bin/env bash
# Runs one end-to-end case against the built program.
#
# A case folder holds:
#   args        the arguments, one per line (may be empty)
#   input/      files (or symlinks to files) copied beside the program before the run (relative input
#               paths and the default output resolve against the program's folder)
#   cwd/        files copied into the working directory before the run (a relative input that names
#               nothing beside the program is looked up there)
#   env         the environment variables of the run, NAME=VALUE one per line (absent: LC_ALL=C,
#               so that console text is in Shift_JIS whatever the locale of the machine)
#   stdin       what the program reads on standard input (absent: nothing, /dev/null)
#   rc          the expected exit code
#   stdout      the expected standard output, byte for byte (absent: not checked);
#               @APP@ stands for the program's folder, here and in args
#   stderr      the expected standard error, likewise (absent: not checked)
#   stdout-to   where standard output goes instead of a file: "full" (/dev/full),
#               "closed", or "gone" (a pipe whose reader has already ended)
#   files/      files expected beside the program after the run, byte for byte
#   absent      names that must not exist beside the program after the run
# Every .html file the run wrote (new, or changed from input/) must be
# well-formed XML by xmllint, a parser nobody on the project wrote.
# The program runs from a different working directory, so that a path taken
# relative to the working directory would fail.
set -u
program=$1
case_dir=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app" "$work/cwd"
cp "$program" "$work/app/sceneport"
if [ -d "$case_dir/input" ]; then cp -RL "$case_dir/input/." "$work/app/"; fi
if [ -d "$case_dir/cwd" ]; then cp -RL "$case_dir/cwd/." "$work/cwd/"; fi
args=()
if [ -f "$case_dir/args" ]; then
  while IFS= read -r line || [ -n "$line" ]; do args+=("${line//@APP@/$work/app}"); done < "$case_dir/args"
fi
run_env=(LC_ALL=C)
if [ -f "$case_dir/env" ]; then
  run_env=()
  while IFS= read -r line || [ -n "$line" ]; do [ -n "$line" ] && run_env+=("$line"); done < "$case_dir/env"
fi
stdin_from=/dev/null
if [ -f "$case_dir/stdin" ]; then stdin_from=$case_dir/stdin; fi
stdout_to=$(cat "$case_dir/stdout-to" 2>/dev/null || echo file)
case $stdout_to in
  file) (cd "$work/cwd" && env "${run_env[@]}" "$work/app/sceneport" "${args[@]}" < "$stdin_from" > "$work/stdout" 2> "$work/stderr") ;;
  full) (cd "$work/cwd" && env "${run_env[@]}" "$work/app/sceneport" "${args[@]}" < "$stdin_from" > /dev/full 2> "$work/stderr") ;;
  closed) (cd "$work/cwd" && env "${run_env[@]}" "$work/app/sceneport" "${args[@]}" < "$stdin_from" >&- 2> "$work/stderr") ;;
  gone)
    exec 5> >(:)
    wait $!  # the reader has ended: every write to the pipe fails
    (cd "$work/cwd" && env "${run_env[@]}" "$work/app/sceneport" "${args[@]}" < "$stdin_from" >&5 2> "$work/stderr") ;;
  *) echo "unknown stdout-to $stdout_to"; exit 1 ;;
esac
rc=$?
[ "$stdout_to" = gone ] && exec 5>&-
status=0
expected_rc=$(cat "$case_dir/rc")
if [ "$rc" != "$expected_rc" ]; then
  echo "exit code $rc, expected $expected_rc"; status=1
fi
if [ -f "$case_dir/stdout" ]; then
  LC_ALL=C sed "s|@APP@|$work/app|g" "$case_dir/stdout" > "$work/expected-stdout"
  if ! cmp -s "$work/expected-stdout" "$work/stdout"; then
    echo "standard output differs:"; diff <(od -c "$work/expected-stdout") <(od -c "$work/stdout") | head -40; status=1
  fi
fi
if [ -f "$case_dir/stderr" ]; then
  LC_ALL=C sed "s|@APP@|$work/app|g" "$case_dir/stderr" > "$work/expected-stderr"
  if ! cmp -s "$work/expected-stderr" "$work/stderr"; then
    echo "standard error differs:"; diff <(od -c "$work/expected-stderr") <(od -c "$work/stderr") | head -40; status=1
  fi
fi
while IFS= read -r -d '' written; do
  name=${written#"$work/app/"}
  if [ -f "$case_dir/input/$name" ] && cmp -s "$case_dir/input/$name" "$written"; then continue; fi
  if ! xmllint --noout --nonet "$written" 2> "$work/xmllint"; then
    echo "$name is not well-formed XML:"; head -20 "$work/xmllint"; status=1
  fi
done < <(find "$work/app" -name '*.html' -type f -print0)
if [ -d "$case_dir/files" ]; then
  while IFS= read -r -d '' expected; do
    name=${expected#"$case_dir/files/"}
    if [ ! -f "$work/app/$name" ]; then
      echo "missing output file $name"; status=1
    elif ! cmp -s "$expected" "$work/app/$name"; then
      echo "output file $name differs:"; diff <(od -c "$expected") <(od -c "$work/app/$name") | head -40; status=1
    fi
  done < <(find -L "$case_dir/files" -type f -print0)
fi
if [ -f "$case_dir/absent" ]; then
  while IFS= read -r name; do
    [ -z "$name" ] && continue
    if [ -e "$work/app/$name" ]; then echo "unexpected output file $name"; status=1; fi
  done < "$case_dir/absent"
fi
if [ "$status" != 0 ]; then
  echo "--- stdout ---"; head -c 2000 "$work/stdout"
  echo "--- stderr ---"; head -c 2000 "$work/stderr"
fi
exit $status
