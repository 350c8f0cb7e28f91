#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed program.
# usage: install_test.sh BUILD_DIR
set -eu
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
for f in bin/qorv bin/qorv-print bin/qorv-plot share/man/man1/qorv.1 share/man/man1/qorv-print.1 \
         share/man/man1/qorv-plot.1 share/qorv/zuxsetup.onl; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
"$prefix/bin/qorv" --version | grep -q '^qorv 1.2.1$'
"$prefix/bin/qorv" --help | grep -q '^usage: qorv \[options\] URSI-code'
"$prefix/bin/qorv-plot" --version | grep -q '^qorv-plot 1.2.1$'
# The installed settings template runs as it stands (entry 101 = 0 would skip the pass; here it
# makes one pass over the bundled example).
work=$(mktemp -d)
cp "$prefix/share/qorv/zuxsetup.onl" "$work/"
cp "$source_dir/examples/KR835.SKY" "$work/drift0.sky"
(cd "$work" && "$prefix/bin/qorv" TEST > out.txt)
grep -q ' Finishing processing after' "$work/out.txt"
[ -f "$work/DRIFT.DVL" ]
rm -rf "$work"
