#!/usr/bin/env bash
# Measures the peak resident memory of the Release program on inputs of one
# long line or one long paragraph (the shapes where memory per input byte is
# largest), forward and reverse, and prints a table: case, input bytes, peak
# resident memory, peak over input, and whether it stays within 8 times the
# input plus 4 MB. Measured, never asserted: the exit code is 0 whatever the
# figures (it is 1 only when a run fails to convert, which makes its figure
# meaningless).
# A forward case named with "_k" at its end converts its case's input with
# --keep-going; the "fwd_kept_" cases are long lines that cannot be converted,
# kept as a tb_nop (always with --keep-going, exit 10). A case named with
# "_out" at its end writes its result to standard output (--output=-).
# Usage: bench/memory.sh [megabytes per input (default 9)] [case name pattern]
# SCENEPORT_BIN names another program to measure (an earlier build, say)
# instead of building the Release program.
# The inputs are kept in build/memory (made again when the size changes).
set -euo pipefail
cd "$(dirname "$0")/.."
mb=${1:-9}
pattern=${2:-.}
command -v /usr/bin/time >/dev/null 2>&1 || { echo "missing /usr/bin/time (apt-get install time)"; exit 1; }
command -v perl >/dev/null 2>&1 || { echo "missing perl"; exit 1; }

if [ -n "${SCENEPORT_BIN:-}" ]; then
  bin=$(realpath "$SCENEPORT_BIN")
else
  cmake --preset release >/dev/null
  cmake --build build/release -j2 --target sceneport >/dev/null
  bin=$PWD/build/release/sceneport
fi
data=$PWD/build/memory/$mb
mkdir -p "$data"
bytes=$((mb * 1048576))

# --- Inputs. Each generator prints UTF-8 text of about $bytes bytes; scripts
# are then converted to Shift_JIS. $1 is the byte count.
head_script() { printf '*define\r\ngame\r\n*start\r\n*a\r\n'; }
# repeat <unit> <bytes>: the unit as many times as fit in the bytes.
repeat() { perl -e 'my ($u, $n) = @ARGV; print $u x int($n / length($u))' "$1" "$2"; }

fwd_tablegoto() { head_script; printf 'tablegoto %%0'; repeat ',*a' "$1"; printf '\r\nend\r\n'; }
fwd_variables() { head_script; printf 'あ'; repeat '%0' "$1"; printf '\r\nend\r\n'; }
fwd_text() { head_script; repeat '本文' "$1"; printf '\r\nend\r\n'; }
fwd_text_ascii() { head_script; printf 'あ'; repeat 'a' "$1"; printf '\r\nend\r\n'; }
fwd_mov() { head_script; printf 'mov %%1,%%0'; repeat '+%0' "$1"; printf '\r\nend\r\n'; }
fwd_ruby() { head_script; repeat '(漢字/かんじ)' "$1"; printf '\r\nend\r\n'; }
fwd_statements() { head_script; printf 'wait 1'; repeat ':wait 1' "$1"; printf '\r\nend\r\n'; }
fwd_select() { head_script; printf 'select "a",*a'; repeat ',"選択",*a' "$1"; printf '\r\nend\r\n'; }
fwd_attribute() { head_script; printf 'bg "'; repeat 'x' "$1"; printf '.png",1\r\nend\r\n'; }
fwd_lines() { head_script; repeat $'本文\r\n' "$1"; printf 'end\r\n'; }
# Long lines of text that a choice block takes as its heading (of many
# commands, and of one long text), and a long comment.
fwd_heading() { head_script; printf 'あ'; repeat '%0' "$1"; printf '\r\nselect "a",*a\r\nend\r\n'; }
fwd_heading_text() { head_script; repeat '本文' "$1"; printf '\r\nselect "a",*a\r\nend\r\n'; }
fwd_comment() { head_script; printf ';'; repeat 'x' "$1"; printf '\r\nend\r\n'; }
# Long lines that cannot be converted: a statement, text, a choice block that
# fail at their end, and a line the tokenizer refuses.
fwd_kept_statements() { head_script; printf 'wait 1'; repeat ':wait 1' "$1"; printf ':wait\r\nend\r\n'; }
fwd_kept_text() { head_script; printf 'あ'; repeat '%0' "$1"; printf ':wait\r\nend\r\n'; }
fwd_kept_select() { head_script; printf 'select "a",*a'; repeat ',"選択",*a' "$1"; printf ',"b"\r\nend\r\n'; }
fwd_kept_tokens() { head_script; repeat '本文' "$1"; printf '(あい\r\nend\r\n'; }

doc_head() { printf '<html><head><title>T</title></head><body><div id="contents">\n'; }
doc_tail() { printf '\n</div></body></html>\n'; }
rev_breaks() { doc_head; printf '<p>'; repeat '<br/>x' "$1"; printf '</p>'; doc_tail; }
rev_text() { doc_head; printf '<p>'; repeat '本文' "$1"; printf '</p>'; doc_tail; }
rev_text_top() { doc_head; repeat '本文' "$1"; doc_tail; }
rev_ruby() { doc_head; repeat '<ruby><rb>漢字</rb><rp>(</rp><rt>かんじ</rt><rp>)</rp></ruby>' "$1"; doc_tail; }
# Paragraphs 1000 deep, again and again; and one nesting as deep as the
# reading allows (100000 levels), whatever the size asked for.
rev_nested() {
  doc_head
  local block
  block=$(repeat '<p>' 3000)x$(repeat '</p>' 4000)
  repeat "$block" "$1"
  doc_tail
}
rev_deep() { doc_head; repeat '<p>' $((99990 * 3)); printf 'x'; repeat '</p>' $((99990 * 4)); doc_tail; }
rev_attribute() { doc_head; printf '<img id="bg" src="'; repeat 'x' "$1"; printf '.png" />'; doc_tail; }
rev_cond() { doc_head; printf '<a href="#a" cond="save:i0'; repeat ' + save:i0' "$1"; printf ' == 1" />'; doc_tail; }
rev_elements() { doc_head; repeat '<tb_wait time="1" />' "$1"; doc_tail; }
rev_choices() { doc_head; printf '<nav><h1>Q</h1>'; repeat '<a href="#a">選択</a>' "$1"; printf '</nav>'; doc_tail; }
rev_comment() { doc_head; printf '<tb_nop>'; repeat 'x' "$1"; printf '</tb_nop>'; doc_tail; }

cases=(fwd_tablegoto fwd_variables fwd_text fwd_text_ascii fwd_mov fwd_ruby fwd_statements fwd_select fwd_attribute
  fwd_lines fwd_heading fwd_heading_text fwd_comment
  fwd_tablegoto_k fwd_variables_k fwd_text_k fwd_text_ascii_k fwd_mov_k fwd_ruby_k fwd_statements_k fwd_select_k
  fwd_attribute_k fwd_lines_k fwd_heading_k fwd_heading_text_k fwd_comment_k
  fwd_kept_statements fwd_kept_text fwd_kept_select fwd_kept_tokens
  fwd_variables_out fwd_ruby_out fwd_heading_out rev_breaks_out rev_ruby_out rev_elements_out
  rev_breaks rev_text rev_text_top rev_ruby rev_nested rev_deep rev_attribute rev_cond rev_elements rev_choices
  rev_comment)

# UTF-8 text takes 3 bytes for a kana where Shift_JIS takes 2: scripts are
# generated 1.5 times as long so that both directions get inputs of about
# the same size.
make_input() {
  local name=${1%_k} file
  name=${name%_out}
  case $name in
    fwd_*) file=$data/$name.txt
      [ -f "$file" ] || "$name" $((bytes * 3 / 2)) | iconv -f UTF-8 -t CP932 > "$file" ;;
    rev_*) file=$data/$name.html
      [ -f "$file" ] || "$name" "$bytes" > "$file" ;;
  esac
  echo "$file"
}

printf '%-16s %12s %12s %8s %s\n' case "input B" "peak KB" "x input" "within 8x + 4 MB"
status=0
for name in "${cases[@]}"; do
  [[ $name =~ $pattern ]] || continue
  input=$(make_input "$name")
  case $name in
    fwd_*_out) args=("$input" --output=-) ;;
    rev_*_out) args=(-x "$input" --output=-) ;;
    fwd_kept_*|fwd_*_k) args=(--keep-going "$input" --output="$data/out.html") ;;
    fwd_*) args=("$input" --output="$data/out.html") ;;
    rev_*) args=(-x "$input" --output="$data/out.txt") ;;
  esac
  # A kept line is a conversion too (exit 10).
  converted=0
  [[ $name == fwd_kept_* ]] && converted=10
  rc=0
  peak=$(/usr/bin/time -f '%M' "$bin" "${args[@]}" 2>&1 >/dev/null | tail -1) || rc=$?
  size=$(stat -c %s "$input")
  if [ "$rc" -ne "$converted" ]; then
    printf '%-16s %12s %12s %8s %s\n' "$name" "$size" "$peak" - "did not convert (exit $rc)"
    status=1
    continue
  fi
  awk -v n="$name" -v s="$size" -v p="$peak" 'BEGIN {
    ok = p * 1024 <= 8 * s + 4 * 1048576 ? "yes" : "NO"
    printf "%-16s %12d %12d %8.2f %s\n", n, s, p, p * 1024 / s, ok }'
done
rm -f "$data/out.html" "$data/out.txt"
exit $status
