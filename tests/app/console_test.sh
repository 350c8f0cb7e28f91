#!/usr/bin/env bash
# The console lines are output too: a run whose standard output is a full disk ends with one line
# on stderr and status 6, and so does the help text; the same run on a working console ends with 0.
# usage: console_test.sh QORV CASE_DIR   (a golden case whose inputs qorv reads)
set -u
qorv=$1
case_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$case_dir"/. "$work"
read -r -a args < "$work/args"
fail=0

# check NAME EXPECTED_STATUS EXPECTED_STDERR COMMAND...
check() {
  local name=$1 want=$2 want_err=$3
  shift 3
  (cd "$work" && "$@" 2> "$work/err" < /dev/null)
  local got=$?
  if [ "$got" != "$want" ]; then
    echo "$name: exit status $got, expected $want"
    fail=1
  fi
  if [ "$(cat "$work/err")" != "$want_err" ]; then
    echo "$name: stderr is"
    cat "$work/err"
    echo "expected: $want_err"
    fail=1
  fi
}

full() { "$@" > /dev/full; }
null() { "$@" > /dev/null; }
check "run on a full console" 6 "qorv: cannot write the standard output: No space left on device" \
  full "$qorv" "${args[@]}"
# The help is longer than the standard output's buffer: its first write fails inside a print, and
# the reason must still be the one that write met.
check "help on a full console" 6 "qorv: cannot write the standard output: No space left on device" \
  full "$qorv" --help
check "run on a working console" 0 "" null "$qorv" "${args[@]}"
exit $fail
