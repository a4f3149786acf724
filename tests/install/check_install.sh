#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a user gets:
# the program under bin/ and a manual page under share/man/man1/ that the
# manual formatters read without a warning.
set -euo pipefail
cmake_command=$1
build_dir=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

"$cmake_command" --install "$build_dir" --prefix "$prefix" > /dev/null

program="$prefix/bin/sceneport"
page="$prefix/share/man/man1/sceneport.1"
[ -x "$program" ] || { echo "not installed: bin/sceneport"; exit 1; }
[ -f "$page" ] || { echo "not installed: share/man/man1/sceneport.1"; exit 1; }

"$program" --version > /dev/null || { echo "the installed program does not run"; exit 1; }

# Every option of the usage text has its entry in the manual page.
# A hyphen inside a name is written \- in the page, as the leading ones are.
for option in output print nonop caption underline version tb2ns help keep-going; do
  grep -q -- "\\\\-\\\\-${option//-/\\\\-}" "$page" || { echo "manual page lacks --$option"; exit 1; }
done

warnings=$(groff -ww -t -man -Tutf8 "$page" 2>&1 > /dev/null)
[ -z "$warnings" ] || { echo "groff warns:"; echo "$warnings"; exit 1; }
if command -v mandoc > /dev/null; then
  mandoc -T lint -W warning "$page" || { echo "mandoc lint fails"; exit 1; }
fi
echo "installed and linted"
