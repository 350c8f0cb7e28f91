#!/usr/bin/env bash
# Throughput benchmark: qorv against `wc -l` on one generated sky-map file, at several thread
# counts, from runs that alternate the two programs (the machine's speed drifts: a ratio is taken
# pair by pair, and the median of the pairs counts).
# usage: bench/run.sh [SIZE_MB]            (default 200)
#   QORV=path      the binary to time (default build/release/src/app/qorv, built when missing)
#   REPEAT=n       pairs of runs at each thread count (default 7)
#   THREADS="..."  the thread counts (default: 1, 4 and the processors)
# The file build/bench/sky-SIZE.sky is generated once (bench/gen_sky.py) and reused. The runs
# write DRIFT.DVL and qorv's stdout into build/bench/run-SIZE/; the DRIFT.DVL of every thread count
# is compared with the first one's.
set -euo pipefail

size=${1:-200}
repeat=${REPEAT:-7}
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build/bench
sky=$out/sky-$size.sky
work=$out/run-$size
qorv=${QORV:-$root/build/release/src/app/qorv}
qorv=$(realpath -m "$qorv")
threads_list=${THREADS:-"1 4 $(nproc)"}

if [ ! -x /usr/bin/time ]; then
  echo "bench/run.sh: /usr/bin/time is missing (Debian package \"time\")" >&2
  exit 1
fi
if [ -z "${QORV:-}" ] && [ ! -x "$qorv" ]; then
  (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release >/dev/null)
fi
if [ ! -x "$qorv" ]; then
  echo "bench/run.sh: no qorv binary at $qorv" >&2
  exit 1
fi

mkdir -p "$out" "$work"
if [ ! -f "$sky" ]; then
  echo "generating $sky ($size MB)"
  python3 "$root/bench/gen_sky.py" "$sky.part" "$size"
  mv "$sky.part" "$sky"
fi

# One pass, list mode, DVL lines into DRIFT.DVL, 0.5 MHz frequency bins, a new velocity interval
# at every gap of more than 59 s (that is at every sounding of the generated file).
cat > "$work/setup.onl" <<'EOF'
qorv benchmark settings
*010 menu check                                 <1>
*012 menu check                                 <1>
*016 menu check m                               <0>
*018 menu check                                 <1>
*026 menu check                                 <1>
*028 menu check k                               <1>
*040 menu check                                 <1>
*101 processing mode                            <2>
*103 screen plots                               <0>
*104 report mode                                <1>
*128 list kind                                  <6>
*130 report file                                <2>
*134 interval mode                              <3>
*138 MinSrc                                     <3>
*152 image correction                           <1>
*166 bin layout                                 <2>
*167 window mode                                <1>
*168 window above, km                           <600>
*169 window below, km                           <60>
*192 coordinate code                            <7>
EOF

# One run of a command: its wall time in seconds with nanosecond resolution, taken around the
# whole process (the 10 ms steps of /usr/bin/time are coarse for `wc -l`), and its peak RSS (kB).
wall=
rss=
timed() {
  local t0 t1
  t0=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$work/time.txt" "$@" > "$work/cmd.out" < /dev/null
  t1=$(date +%s%N)
  wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.4f", (b - a) / 1e9}')
  rss=$(cat "$work/time.txt")
}

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

cat "$sky" > /dev/null   # the same cached file for both programs
bytes=$(stat -c %s "$sky")
lines=$(wc -l < "$sky")
printf 'file %s MB: %d bytes, %d lines; %d alternating pairs of runs per thread count\n' \
  "$size" "$bytes" "$lines" "$repeat"
printf '%-8s %9s %10s %22s %10s  %s\n' threads "qorv, s" "wc -l, s" "ratio (min..max)" "peak RSS" "DRIFT.DVL"

cd "$work"
reference=
for threads in $threads_list; do
  : > qorv.times
  : > wc.times
  : > ratios
  peak=0
  for ((i = 0; i < repeat; i++)); do
    timed wc -l "$sky"
    w=$wall
    rm -f DRIFT.DVL
    timed "$qorv" --threads "$threads" BENCH "$sky" setup.onl
    q=$wall
    [ "$rss" -gt "$peak" ] && peak=$rss
    echo "$w" >> wc.times
    echo "$q" >> qorv.times
    awk -v q="$q" -v w="$w" 'BEGIN {printf "%.2f\n", (w > 0) ? q / w : 0}' >> ratios
  done
  cp cmd.out stdout
  same=same
  if [ -z "$reference" ]; then
    reference=DRIFT.DVL.first
    cp DRIFT.DVL "$reference"
  elif ! cmp -s DRIFT.DVL "$reference"; then
    same=DIFFERS
  fi
  printf '%-8s %9.3f %10.4f %8.1fx (%5.1f..%5.1f) %7.1f MB  %s\n' "$threads" \
    "$(median < qorv.times)" "$(median < wc.times)" "$(median < ratios)" \
    "$(sort -g ratios | head -1)" "$(sort -g ratios | tail -1)" \
    "$(awk -v r="$peak" 'BEGIN {print r / 1024}')" "$same"
done
printf '%s DVL lines; ' "$(wc -l < DRIFT.DVL)"
tail -1 stdout
