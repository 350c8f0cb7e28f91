#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed program.
# usage: install_test.sh BUILD_DIR VERSION
set -eu
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
for f in bin/qorv bin/qorv-print bin/qorv-plot share/man/man1/qorv.1 share/man/man1/qorv-print.1 \
         share/man/man1/qorv-plot.1 share/qorv/zuxsetup.onl share/doc/qorv/docs/architecture.md share/doc/qorv/docs/qorv-plot-map.png \
         share/doc/qorv/README.md share/doc/qorv/LICENSE; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
version=$2
[ "$("$prefix/bin/qorv" --version)" = "qorv $version" ] || { echo "qorv --version"; exit 1; }
"$prefix/bin/qorv" --help | grep -q '^usage: qorv \[options\] URSI-code'
[ "$("$prefix/bin/qorv-plot" --version)" = "qorv-plot $version" ] || { echo "qorv-plot --version"; exit 1; }
[ "$("$prefix/bin/qorv-print" --version)" = "qorv-print $version" ] || { echo "qorv-print --version"; exit 1; }
# The manual pages carry the version.
for page in qorv qorv-print qorv-plot; do
  grep -q "^\.TH .* \"qorv $version\" " "$prefix/share/man/man1/$page.1" || { echo "$page.1: no version"; exit 1; }
done
# The installed settings template runs as it stands (entry 101 = 0 would skip the pass; here it
# makes one pass over the bundled example).
work=$(mktemp -d)
cp "$prefix/share/qorv/zuxsetup.onl" "$work/"
cp "$source_dir/examples/KR835.SKY" "$work/drift0.sky"
(cd "$work" && "$prefix/bin/qorv" TEST > out.txt)
grep -q ' Finishing processing after' "$work/out.txt"
[ -f "$work/DRIFT.DVL" ]
rm -rf "$work"
