#!/usr/bin/env bash
# The real station files of one morning, one velocity interval per sounding: every DVL line splits
# into its 24 fields, holds finite numbers and a drift well under 1000 m/s, also for a station west
# of Greenwich.
# usage: plausible_test.sh QORV
set -eu
qorv=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/day.sky" "$here/setup.onl" "$work/"
cd "$work"
"$qorv" --threads 1 KR835 day.sky setup.onl > stdout
grep -q '^  Finishing processing after 768  Subcases.$' stdout || { cat stdout; exit 1; }
lines=$(wc -l < DRIFT.DVL)
[ "$lines" -ge 2 ] || { echo "only $lines DVL lines"; exit 1; }
tr -d '\r' < DRIFT.DVL | awk '
  NF != 24 { print "line " NR ": " NF " fields"; bad = 1 }
  $1 != "DVL" || $2 != "V2" || $4 != "KR835" { print "line " NR ": wrong identification"; bad = 1 }
  {
    for (i = 10; i <= 19; i++) if ($i !~ /^-?[0-9]+\.[0-9][0-9]$/) { print "line " NR ": field " i " is " $i; bad = 1 }
    if ($10 + 0 > 1000 || $10 + 0 < -1000 || $12 + 0 > 1000 || $12 + 0 < -1000) { print "line " NR ": drift " $10 " " $12; bad = 1 }
    if ($16 + 0 < 0 || $16 + 0 >= 1000) { print "line " NR ": horizontal speed " $16; bad = 1 }
    if ($14 + 0 < 0 || $14 + 0 > 360) { print "line " NR ": azimuth " $14; bad = 1 }
  }
  END { exit bad }'

# Worker threads change nothing.
mv DRIFT.DVL one-thread.dvl
"$qorv" --threads 6 KR835 day.sky setup.onl > stdout.threads
cmp one-thread.dvl DRIFT.DVL || { echo "DRIFT.DVL differs with worker threads"; exit 1; }
cmp stdout stdout.threads || { echo "stdout differs with worker threads"; exit 1; }

# A station west of Greenwich (entry 186 = -105.3) is written as east longitude 254.7: every line
# keeps its 24 fields and differs from the others only there.
{ cat setup.onl; echo '*186 station position 2 (west) <-105.3>'; } > west.onl
"$qorv" --threads 1 KR835 day.sky west.onl > stdout.west
tr -d '\r' < DRIFT.DVL | awk 'NF != 24 || $6 != "254.7" { print "west line " NR ": " $0; bad = 1 }
  END { exit bad }'
cmp <(cut -c1-23,29- DRIFT.DVL) <(cut -c1-23,29- one-thread.dvl) ||
  { echo "the west longitude changed more than its field"; exit 1; }
