#!/usr/bin/env bash
# A day of gzipped station files against zcat of the same files plus the plain run: a day of
# soundings (bench/gen_sky.py, one every 4 minutes) cut into one file per sounding, each gzipped.
# The three commands run in turn, ROUNDS times (default 21); the medians are printed.
# usage: bench/compressed.sh [ROUNDS]   (after a release build: cmake --build --preset release)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
qorv=${QORV:-$here/build/release/src/app/qorv}
rounds=${1:-21}
work=$here/build/bench/compressed
mkdir -p "$work"
cd "$work"
if [ ! -d plain ]; then
  python3 "$here/bench/gen_sky.py" day.sky 1.85
  mkdir plain gz
  awk 'substr($0, 1, 9) == "  1  5.1 " && substr($0, 10, 5) == "24001" {
         f = sprintf("plain/KR835_20%s%s.SKY", substr($0, 10, 5), substr($0, 15, 6)) }
       substr($0, 10, 5) == "24002" { f = "" }
       f != "" { print > f }' day.sky
  (cd plain && for f in *.SKY; do gzip -c "$f" > "../gz/$f.gz"; done)
fi
cp "$here/examples/example.onl" setup.onl
TIMEFORMAT=%R
seconds() { { time "$@" > /dev/null; } 2>&1; }
: > times
for _ in $(seq "$rounds"); do
  z=$(seconds sh -c 'zcat gz/*.gz')
  p=$(seconds "$qorv" -s setup.onl -o out-plain SYNTH plain)
  g=$(seconds "$qorv" -s setup.onl -o out-gz SYNTH gz)
  echo "$z $p $g" >> times
done
cmp out-plain/DRIFT.DVL out-gz/DRIFT.DVL
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "files: $(ls gz | wc -l), plain $(du -sk plain | cut -f1) KiB, gzipped $(du -sk gz | cut -f1) KiB"
echo "zcat    $(cut -d' ' -f1 times | median) s"
echo "plain   $(cut -d' ' -f2 times | median) s"
echo "gzipped $(cut -d' ' -f3 times | median) s"
echo "gzipped - (zcat + plain), median of the rounds: $(awk '{ printf "%.4f\n", $3 - $1 - $2 }' times | median) s"
