#!/usr/bin/env bash
# Memory running out ends every command with one line on stderr and status 70: under a small
# address-space limit qorv cannot start 64 threads (their stacks do not fit), qorv-print cannot
# draw a page that needs more, and qorv-plot's plotting library (and the font and drawing
# libraries under it) cannot load or draw, wherever in them the memory runs out.
# usage: internal_error_test.sh QORV QORV_PRINT QORV_PLOT CASE_DIR DVL
#   (CASE_DIR: a golden case whose inputs qorv reads; DVL: DVL lines qorv-plot draws)
set -u
qorv=$1
print=$2
plot=$3
case_dir=$4
dvl=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$case_dir"/. "$work"
read -r -a args < "$work/args"
fail=0

# expect NAME STATUS ERR_FILE LINE...: the status is 70 and stderr is one of the lines.
expect() {
  local name=$1 status=$2 err=$3
  shift 3
  if [ "$status" != 70 ]; then
    echo "$name: exit status $status, expected 70"
    fail=1
  fi
  local line
  for line in "$@"; do
    [ "$(cat "$err")" = "$line" ] && [ "$(wc -l < "$err")" = 1 ] && return
  done
  echo "$name: stderr is not one of the lines '$*':"
  cat "$err"
  fail=1
}

# The threads started before the one that failed are ended, and the failure is named (memory, or
# no room for a thread's stack), not a bare termination.
(cd "$work" && ulimit -s 8192 && ulimit -v 200000 &&
  exec "$qorv" --threads 64 "${args[@]}" > qorv.out 2> qorv.err < /dev/null)
expect qorv $? "$work/qorv.err" "qorv: internal error: std::bad_alloc" \
  "qorv: internal error: Resource temporarily unavailable"

# qorv-print holds one page at a time: a report of 64 MB (16 pages of 66 lines of 60,000 carriage
# returns and 138 characters) is drawn within 30 MB. One page that needs more than the limit (every
# cell a user-defined character of 88 dots, 10 MB of SVG) ends with status 70, and the earlier
# picture of that page stays as it was.
python3 -c '
import sys
sys.stdout.buffer.write((b"\r" * 60000 + b"x" * 138 + b"\r\n") * 66 * 16)' > "$work/BIG"
(ulimit -v 30000 && exec "$print" "$work/BIG" > "$work/print.out" 2> "$work/print.err" < /dev/null)
status=$?
if [ $status != 0 ] || [ -s "$work/print.err" ] || [ "$(wc -l < "$work/print.out")" != 16 ]; then
  echo "qorv-print of a 64 MB report in 30 MB: exit status $status, stderr:"
  cat "$work/print.err"
  fail=1
fi
python3 -c '
import sys
sys.stdout.buffer.write(b"\x1b%A\xb0" + b"\xff" * 11 + (b"\xb0" * 400 + b"\r\n") * 66)' > "$work/DENSE"
printf 'earlier page' > "$work/DENSE-001.svg"
(ulimit -v 12000 && exec "$print" "$work/DENSE" > "$work/print.out" 2> "$work/print.err" < /dev/null)
expect qorv-print $? "$work/print.err" "qorv-print: internal error: std::bad_alloc"
[ "$(cat "$work/DENSE-001.svg")" = "earlier page" ] || { echo "qorv-print: the earlier page changed"; fail=1; }
[ -z "$(ls -A "$work" | grep '\.tmp-')" ] || { echo "qorv-print: temporary files left"; fail=1; }

# qorv-plot under limits from too small to load the plotting library up to enough to draw: status
# 0 with the picture, or 70 with one line and the earlier picture as it was; never a signal.
cp "$dvl" "$work/DRIFT.DVL"
failed=0
for limit in 20000 30000 40000 50000 60000 70000 80000; do
  for format in svg png pdf; do
    name="plot $format at $limit KB"
    printf 'earlier picture' > "$work/drift.$format"
    (cd "$work" && ulimit -v $limit &&
      exec "$plot" -o "drift.$format" DRIFT.DVL > plot.out 2> plot.err < /dev/null)
    status=$?
    if [ $status = 0 ]; then
      [ "$(cat "$work/plot.out")" = "drift.$format" ] || { echo "$name: stdout $(cat "$work/plot.out")"; fail=1; }
      continue
    fi
    failed=$((failed + 1))
    # Warnings about the input may come first; the failure is the last line, and the only one.
    if [ $status != 70 ] || [ "$(grep -c 'internal error' "$work/plot.err")" != 1 ] ||
      ! tail -n 1 "$work/plot.err" | grep -q '^qorv-plot: internal error: '; then
      echo "$name: exit status $status, stderr:"
      cat "$work/plot.err"
      fail=1
    fi
    [ -s "$work/plot.out" ] && { echo "$name: stdout $(cat "$work/plot.out")"; fail=1; }
    [ "$(cat "$work/drift.$format")" = "earlier picture" ] || { echo "$name: the earlier picture changed"; fail=1; }
  done
done
[ $failed -gt 0 ] || { echo "qorv-plot: no limit was small enough to fail"; fail=1; }
exit $fail
