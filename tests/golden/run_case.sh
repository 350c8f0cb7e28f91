#!/usr/bin/env bash
# Runs qorv on one end-to-end case and compares every expected output byte for byte.
# usage: run_case.sh QORV CASE_DIR [--via file|pipe|fifo|slow-pipe] [OPTION...]
# (options go before the case's own arguments). A case holds its inputs (the files named in
# `args`), `args` (the command line after the program name) and expected/ with stdout and the
# output files (DRIFT.DVL, PRN, ...) it must produce, and stderr when it says what it must be.
# --via says how the data file (the second argument) reaches qorv: as the file (the default),
# through a pipe on /dev/stdin, through a FIFO in its place, or through a pipe whose writer sleeps
# between lines; the outputs are the same.
# An expected output may hold @QORV_VERSION@ where the program writes its version: it is compared
# with the version in the environment's QORV_VERSION in its place.
set -u
qorv=$1
case_dir=$2
shift 2
via=file
if [ "${1:-}" = --via ]; then
  via=$2
  shift 2
fi
work=$(mktemp -d)
source_copy=$(mktemp)
writer=
trap '[ -n "$writer" ] && kill "$writer" 2>/dev/null; rm -rf "$work" "$source_copy"' EXIT
for f in "$case_dir"/*; do
  [ "$(basename "$f")" = expected ] || cp -r "$f" "$work/"
done
read -r -a args < "$case_dir/args"
data=${args[1]:-}
if [ "$via" != file ] && [ ! -f "$work/$data" ]; then
  echo "the case has no data file to send through a $via"
  exit 1
fi
# Writes the data file's lines one by one, a millisecond apart.
slow_writer() {
  /usr/bin/python3 -c '
import sys, time
out = sys.stdout.buffer
for line in open(sys.argv[1], "rb"):
    out.write(line)
    out.flush()
    time.sleep(0.001)
' "$1"
}
case $via in
  file)
    (cd "$work" && "$qorv" "$@" "${args[@]}" > stdout.actual 2> stderr.actual < /dev/null)
    status=$? ;;
  pipe | slow-pipe)
    mv "$work/$data" "$source_copy"
    piped=("${args[@]}")
    piped[1]=/dev/stdin
    if [ "$via" = pipe ]; then
      cat "$source_copy" | (cd "$work" && "$qorv" "$@" "${piped[@]}" > stdout.actual 2> stderr.actual)
    else
      slow_writer "$source_copy" | (cd "$work" && "$qorv" "$@" "${piped[@]}" > stdout.actual 2> stderr.actual)
    fi
    status=${PIPESTATUS[1]}
    # The data file's name as the console echoes it (30 columns).
    sed -i "s|$(printf '%-30.30s' /dev/stdin)|$(printf '%-30.30s' "$data")|" "$work/stdout.actual" ;;
  fifo)
    mv "$work/$data" "$source_copy"
    mkfifo "$work/$data"
    cat "$source_copy" > "$work/$data" &
    writer=$!
    (cd "$work" && "$qorv" "$@" "${args[@]}" > stdout.actual 2> stderr.actual < /dev/null)
    status=$?
    # A run that stops before it reads the data leaves the writer waiting for a reader.
    kill "$writer" 2>/dev/null
    wait "$writer" 2>/dev/null
    writer= ;;
  *)
    echo "unknown --via $via"
    exit 1 ;;
esac
expected_status=0
[ -f "$case_dir/status" ] && expected_status=$(cat "$case_dir/status")
fail=0
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"
  fail=1
fi
for e in "$case_dir"/expected/*; do
  name=$(basename "$e")
  actual="$work/$name"
  [ "$name" = stdout ] && actual="$work/stdout.actual"
  [ "$name" = stderr ] && actual="$work/stderr.actual"
  if grep -qF @QORV_VERSION@ "$e"; then
    sed "s/@QORV_VERSION@/${QORV_VERSION:?the version the program writes}/g" "$e" > "$work/$name.expected"
    e=$work/$name.expected
  fi
  if [ ! -f "$actual" ]; then
    echo "missing output: $name"
    fail=1
  elif ! cmp -s "$e" "$actual"; then
    echo "differs: $name"
    diff <(cat -A "$e") <(cat -A "$actual") | head -20
    fail=1
  fi
done
exit $fail
