#!/usr/bin/env bash
# Memory running out ends either command with one line on stderr and status 70: under a small
# address-space limit qorv cannot start 64 threads (their stacks do not fit) and qorv-print cannot
# hold a 64 MB report in memory.
# usage: internal_error_test.sh QORV QORV_PRINT CASE_DIR   (a golden case whose inputs qorv reads)
set -u
qorv=$1
print=$2
case_dir=$3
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
exit $fail
