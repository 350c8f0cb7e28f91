#!/usr/bin/env bash
# Memory running out ends every command with one line on stderr and status 70: under a small
# address-space limit qorv cannot start 64 threads (their stacks do not fit), qorv-print cannot
# hold a 64 MB report in memory, and qorv-plot's plotting library (and the font and drawing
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

truncate -s 64M "$work/BIG"
(ulimit -v 50000 && exec "$print" "$work/BIG" > "$work/print.out" 2> "$work/print.err" < /dev/null)
expect qorv-print $? "$work/print.err" "qorv-print: internal error: std::bad_alloc"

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
