#!/usr/bin/env bash
# qorv-plot at archive scale: every kind of figure, in every format, of a generated station-year
# (35,040 rows of the velocity table) and ten years (350,400 rows): the median wall time of a
# few runs, the peak RSS and the size of the picture.
# usage: bench/figures.sh
#   QORV_PLOT=path  the binary to time (default build/release/src/app/qorv-plot, built when missing)
#   REPEAT=n        runs of each figure (default 5)
# The tables build/bench/drift-365.csv and drift-3650.csv are generated once (bench/gen_drift.py)
# and reused; the pictures go to build/bench/figures/.
set -euo pipefail

repeat=${REPEAT:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build/bench
work=$out/figures
plot=${QORV_PLOT:-$root/build/release/src/app/qorv-plot}
plot=$(realpath -m "$plot")

if [ ! -x /usr/bin/time ]; then
  echo "bench/figures.sh: /usr/bin/time is missing (Debian package \"time\")" >&2
  exit 1
fi
if [ -z "${QORV_PLOT:-}" ] && [ ! -x "$plot" ]; then
  (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release >/dev/null)
fi
if [ ! -x "$plot" ]; then
  echo "bench/figures.sh: no qorv-plot binary at $plot" >&2
  exit 1
fi

mkdir -p "$out" "$work"
for days in 365 3650; do
  table=$out/drift-$days.csv
  if [ ! -f "$table" ]; then
    echo "generating $table"
    python3 "$root/bench/gen_drift.py" "$table.part" "$days"
    mv "$table.part" "$table"
  fi
done

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

printf '%-10s %-8s %-6s %8s %10s %10s\n' data kind format "s" "peak RSS" "file"
for days in 365 3650; do
  table=$out/drift-$days.csv
  cat "$table" > /dev/null
  label=$([ "$days" = 365 ] && echo "a year" || echo "ten years")
  for kind in series diurnal map; do
    for format in svg png pdf; do
      picture=$work/$kind-$days.$format
      : > "$work/times"
      peak=0
      for ((i = 0; i < repeat; i++)); do
        t0=$(date +%s%N)
        /usr/bin/time -f '%M' -o "$work/rss" "$plot" --kind "$kind" -o "$picture" "$table" \
          > /dev/null < /dev/null
        t1=$(date +%s%N)
        awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.3f\n", (b - a) / 1e9}' >> "$work/times"
        rss=$(cat "$work/rss")
        [ "$rss" -gt "$peak" ] && peak=$rss
      done
      printf '%-10s %-8s %-6s %8.2f %7.0f MB %7.2f MB\n' "$label" "$kind" "$format" \
        "$(median < "$work/times")" "$(awk -v r="$peak" 'BEGIN {print r / 1024}')" \
        "$(stat -c %s "$picture" | awk '{print $1 / 1e6}')"
    done
  done
done
