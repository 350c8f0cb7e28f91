#!/usr/bin/env bash
# The bundled example with screen plots on: the run writes PLOT0001.SVG, a well-formed picture with
# the dial grid (515 segments) and the marks of the plotted bins.
# usage: plots_test.sh QORV
set -eu
qorv=$1
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/examples/KR835.SKY" "$work/"
sed -e 's/^\*134 .*/*134 interval mode <2>/' "$here/examples/example.onl" > "$work/plots.onl"
echo '*103 screen plots                    <1>' >> "$work/plots.onl"
cd "$work"
"$qorv" KR835 KR835.SKY plots.onl > stdout < /dev/null
[ -f PLOT0001.SVG ] || { echo "no PLOT0001.SVG"; ls; exit 1; }
lines=$(grep -o '<line ' PLOT0001.SVG | wc -l)
[ "$lines" -gt 515 ] || { echo "only $lines segments"; exit 1; }
if command -v python3 >/dev/null 2>&1; then
  python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' PLOT0001.SVG
else
  tail -c 10 PLOT0001.SVG | grep -q '</svg>'
fi
