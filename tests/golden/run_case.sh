#!/usr/bin/env bash
# Runs qorv on one end-to-end case and compares every expected output byte for byte.
# usage: run_case.sh QORV CASE_DIR [OPTION...]   (options go before the case's own arguments)
# A case holds its inputs (the files named in `args`), `args` (the command line after the program
# name) and expected/ with stdout and the output files (DRIFT.DVL, PRN, ...) it must produce.
set -u
qorv=$1
case_dir=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for f in "$case_dir"/*; do
  [ "$(basename "$f")" = expected ] || cp -r "$f" "$work/"
done
read -r -a args < "$case_dir/args"
(cd "$work" && "$qorv" "$@" "${args[@]}" > stdout.actual < /dev/null)
status=$?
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
