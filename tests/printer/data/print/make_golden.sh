#!/usr/bin/env bash
# Regenerates the golden page of the printer viewer test from its input; review the diff after.
# usage: make_golden.sh QORV_PRINT_EXECUTABLE
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/setup_graph_line.PRN" "$work/"
"$1" "$work/setup_graph_line.PRN" >/dev/null
cp "$work/setup_graph_line.PRN-001.svg" "$here/setup_graph_line.svg"
