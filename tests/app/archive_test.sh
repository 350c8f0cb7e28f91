#!/usr/bin/env bash
# A station archive on GNU parallel, run as the README's recipe runs it: three station-days, one
# job a day, each with its own -o folder. Every folder must hold exactly what a single run on that
# day's files writes, and nothing else.
# usage: archive_test.sh QORV
set -eu
qorv=$1
here=$(cd "$(dirname "$0")/../.." && pwd)
command -v parallel >/dev/null || { echo "GNU parallel is missing: run scripts/ensure-tools"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$here/tests/golden/real/setup.onl" .

# The archive, a folder a day: day 099 holds the two real station files, days 100 and 101 the same
# soundings dated one and two days later (the day of the year in the header lines, columns 12-14).
for day in 099 100 101; do
  mkdir -p "archive/KR835/2024$day"
  for f in "$here"/tests/input/data/KR835_2024099*.SKY; do
    name=$(basename "$f" | sed "s/2024099/2024$day/")
    awk -v day="$day" '
      substr($0, 2, 2) ~ /^ [123]$/ && substr($0, 10, 5) == "24099" {
        $0 = substr($0, 1, 11) day substr($0, 15)
      }
      { print }' "$f" > "archive/KR835/2024$day/$name"
  done
done

# The recipe: one job a day, qorv on one thread in each.
parallel --will-cite --joblog jobs.log -j 3 \
  "$qorv" -j 1 -s setup.onl --no-wait -o out/{/} KR835 {} ::: archive/KR835/2024* > parallel.out
[ "$(tail -n +2 jobs.log | awk '$7 == 0' | wc -l)" = 3 ] || { cat jobs.log; exit 1; }

# Each day against a single run on its files, concatenated, in a folder of its own.
for day in 099 100 101; do
  single=$(mktemp -d)
  cat archive/KR835/2024$day/*.SKY > "$single/day.sky"
  cp setup.onl "$single/"
  (cd "$single" && "$qorv" -j 1 KR835 day.sky setup.onl > stdout)
  [ "$(ls out/2024$day)" = DRIFT.DVL ] || { echo "2024$day holds: $(ls out/2024$day)"; exit 1; }
  cmp "$single/DRIFT.DVL" "out/2024$day/DRIFT.DVL" || { echo "2024$day differs"; exit 1; }
  date=$(printf '2024/04/%02d %s' $((8 + 10#$day - 99)) "$day")
  grep -q " $date " "out/2024$day/DRIFT.DVL" ||
    { echo "2024$day: not dated its day"; exit 1; }
  grep -qxF "$(tail -1 "$single/stdout")" parallel.out || { echo "no closing line"; exit 1; }
  rm -rf "$single"
done
# The working folder: the inputs, the outputs folder and the job log.
[ "$(ls | tr '\n' ' ')" = "archive jobs.log out parallel.out setup.onl " ] || { ls; exit 1; }

# The same jobs through an --sshlogin list (":" is this machine, so no ssh is needed here).
parallel --will-cite -S : --workdir . \
  "$qorv" -j 1 -s setup.onl --no-wait -o ssh-out/{/} KR835 {} ::: archive/KR835/2024* > /dev/null
for day in 099 100 101; do
  cmp "out/2024$day/DRIFT.DVL" "ssh-out/2024$day/DRIFT.DVL" || { echo "-S: 2024$day differs"; exit 1; }
done
