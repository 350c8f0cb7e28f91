#!/usr/bin/env bash
# Throughput benchmark: qorv against `wc -l` on one generated sky-map file.
# usage: bench/run.sh [SIZE_MB]            (default 200)
#   QORV=path      the binary to time (default build/release/src/app/qorv, built when missing)
#   REPEAT=n       runs of each program; the best wall time counts (default 3)
#   THREADS=n      qorv's --threads (default: qorv's own, the processors, at most 4)
# The file build/bench/sky-SIZE.sky is generated once (bench/gen_sky.py) and reused. The run
# writes DRIFT.DVL and qorv's stdout into build/bench/run-SIZE/.
set -euo pipefail

size=${1:-200}
repeat=${REPEAT:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build/bench
sky=$out/sky-$size.sky
work=$out/run-$size
qorv=${QORV:-$root/build/release/src/app/qorv}
qorv=$(realpath -m "$qorv")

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

# Best wall time (seconds) and largest peak RSS (kB) of REPEAT runs of a command, both from
# /usr/bin/time; the wall time is also taken with nanosecond resolution around the whole process
# (the 10 ms steps of /usr/bin/time are coarse for `wc -l`).
best_wall=
best_ns_wall=
peak_rss=0
measure() {
  best_wall=
  best_ns_wall=
  peak_rss=0
  local i wall ns_wall rss t0 t1
  for ((i = 0; i < repeat; i++)); do
    t0=$(date +%s%N)
    /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" > "$work/cmd.out" < /dev/null
    t1=$(date +%s%N)
    read -r wall rss < "$work/time.txt"
    ns_wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.4f", (b - a) / 1e9}')
    if [ -z "$best_ns_wall" ] || awk -v a="$ns_wall" -v b="$best_ns_wall" 'BEGIN {exit !(a < b)}'; then
      best_ns_wall=$ns_wall
      best_wall=$wall
    fi
    if [ "$rss" -gt "$peak_rss" ]; then peak_rss=$rss; fi
  done
}

cat "$sky" > /dev/null   # the same cached file for both programs
bytes=$(stat -c %s "$sky")

measure wc -l "$sky"
wc_wall=$best_wall
wc_ns=$best_ns_wall
wc_rss=$peak_rss
lines=$(awk '{print $1}' "$work/cmd.out")

cd "$work"
rm -f DRIFT.DVL
threads_option=()
[ -n "${THREADS:-}" ] && threads_option=(--threads "$THREADS")
measure "$qorv" "${threads_option[@]}" BENCH "$sky" setup.onl
qorv_wall=$best_wall
qorv_ns=$best_ns_wall
qorv_rss=$peak_rss
cp cmd.out stdout

awk -v size="$size" -v bytes="$bytes" -v lines="$lines" -v q="$qorv_wall" -v w="$wc_wall" \
    -v qn="$qorv_ns" -v wn="$wc_ns" -v qr="$qorv_rss" -v wr="$wc_rss" -v n="$repeat" \
    -v dvl="$(wc -l < DRIFT.DVL)" -v threads="${THREADS:-default}" 'BEGIN {
  printf "file       %s MB: %d bytes, %d lines (best of %d runs each)\n", size, bytes, lines, n
  printf "wc -l      %8.2f s (%.4f s)   peak RSS %6d kB\n", w, wn, wr
  printf "qorv       %8.2f s (%.4f s)   peak RSS %6d kB   %.0f MB/s, %d DVL lines, threads %s\n",
         q, qn, qr, bytes / 1048576 / qn, dvl, threads
  printf "ratio      %8.1f x wc -l   (target at most 25)\n", (wn > 0) ? qn / wn : 0
  printf "peak RSS   %8.1f MB of qorv   (target at most 16)\n", qr / 1024
}'
tail -1 stdout
