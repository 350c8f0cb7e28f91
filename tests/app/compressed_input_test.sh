#!/usr/bin/env bash
# Compressed files and archives read as they are stored: every format gives byte for byte the
# outputs of the run on the unpacked concatenation, at one and five threads; a folder lists them
# beside plain files; the kind is told by the content; a damaged archive or member is a read
# error (status 7) naming the archive and the member.
# usage: compressed_input_test.sh QORV
set -eu
qorv=$1
here=$(cd "$(dirname "$0")/../.." && pwd)
for tool in tar gzip bzip2 xz zstd zip; do
  command -v $tool >/dev/null || { echo "$tool is missing: run scripts/ensure-tools"; exit 1; }
done
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cd "$work"
cp "$here/examples/example.onl" setup.onl

# A morning of soundings in five station files, cut at arbitrary lines (the stream is their
# concatenation; the last file has no line end at its end).
mkdir day
split -n l/5 -d -a 1 --additional-suffix=.SKY "$here/examples/SYNTH.SKY" day/SYNTH_
last=$(ls day/* | tail -1)
printf '%s' "$(cat "$last")" > "$last.cut" && mv "$last.cut" "$last"
files=$(cd day && ls)
cat day/* > whole.sky

fail() { echo "failed: $*"; exit 1; }

# run NAME THREADS DATA...: qorv with the table into out/NAME; its status in out/NAME/status.
run() {
  local name=$1 threads=$2
  shift 2
  mkdir -p "out/$name"
  set +e
  "$qorv" -j "$threads" -s setup.onl -o "out/$name" --csv table.csv SYNTH "$@" \
    > "out/$name/console" 2> "out/$name/stderr"
  echo $? > "out/$name/status"
  set -e
}

same() {  # same NAME REFERENCE: every output file alike
  diff -r "out/$2" "out/$1" > /dev/null || { diff -r "out/$2" "out/$1" | head -20; fail "$1 differs from $2"; }
}

run whole 1 whole.sky
[ "$(cat out/whole/status)" = 0 ] || fail "the plain run: $(cat out/whole/stderr)"
[ -s out/whole/DRIFT.DVL ] || fail "the plain run wrote no DVL line"

# Every format, made by the tools themselves.
(cd day && zip -q ../day.zip $files && tar cf ../day.tar $files && tar czf ../day.tar.gz $files \
  && tar czf ../day.tgz $files && tar cJf ../day.tar.xz $files && tar cjf ../day.tar.bz2 $files \
  && tar --zstd -cf ../day.tar.zst $files)
for c in gzip bzip2 xz zstd; do
  mkdir "$c"
  for f in $files; do $c -c -q "day/$f" > "$c/$f.$(case $c in gzip) echo gz;; bzip2) echo bz2;; xz) echo xz;; zstd) echo zst;; esac)"; done
done
# A folder of every kind at once, in name order: plain, gzip, bzip2, xz, zstd, and a zip of one.
mkdir mixed
set -- $files
cp "day/$1" mixed/
gzip -c "day/$2" > "mixed/$2.gz"
bzip2 -c "day/$3" > "mixed/$3.bz2"
xz -c "day/$4" > "mixed/$4.xz"
(cd day && zip -q "../mixed/$5.zip" "$5")
zstd -q -c whole.sky > whole.sky.zst

for threads in 1 5; do
  for data in day.zip day.tar day.tar.gz day.tgz day.tar.xz day.tar.bz2 day.tar.zst gzip bzip2 xz \
    zstd mixed whole.sky.zst; do
    run "$data-$threads" $threads "$data"
    [ "$(cat "out/$data-$threads/status")" = 0 ] || fail "$data at $threads: $(cat "out/$data-$threads/stderr")"
    same "$data-$threads" whole
  done
done

# The legacy form reads a compressed data file too.
mkdir legacy && cp setup.onl legacy/ && gzip -c whole.sky > legacy/drift0.sky
(cd legacy && "$qorv" -j 1 SYNTH drift0.sky setup.onl > console)
cmp legacy/DRIFT.DVL out/whole/DRIFT.DVL || fail "a gzipped data file of the legacy form"

# An archive's members in name order whatever their order inside it; members that are no sky
# maps, and folders, are passed over.
mkdir -p other/sub && echo "not a sky map" > other/README.txt && cp day/"$2" other/sub/not-data.dat
(cd day && zip -q ../reversed.zip $(echo $files | tr ' ' '\n' | sort -r))
(cd other && zip -q -r ../reversed.zip README.txt sub)
run reversed 1 reversed.zip
same reversed whole

# The kind is told by the content: a zip named .sky, a gzip named .dat given by name, a plain
# file named .gz, and a tar (its members in name order) compressed under a name that hides it.
cp day.zip named.sky && gzip -c whole.sky > named.dat && cp whole.sky plain.sky.gz
(cd day && tar cf - $(echo $files | tr ' ' '\n' | sort -r) | xz -c > ../hidden.sky.xz)
for data in named.sky named.dat plain.sky.gz hidden.sky.xz; do
  run "$data" 5 "$data"
  same "$data" whole
done

# A damaged member: one line naming archive and member, and no output changed.
cp day.zip damaged.zip
size=$(stat -c %s damaged.zip)
printf 'XXXXXXXXXXXXXXXXXXXXXXXX' | dd of=damaged.zip bs=1 seek=$((size / 2)) conv=notrunc 2>/dev/null
# A truncated compressed tar, and a gzip file cut short.
head -c 30000 day.tar.gz > cut.tar.gz
head -c 20000 gzip/"$1".gz > "$1.gz"
for threads in 1 5; do
  for data in damaged.zip cut.tar.gz "$1.gz"; do
    run "$data-$threads" $threads "$data"
    [ "$(cat "out/$data-$threads/status")" = 7 ] || fail "$data: status $(cat "out/$data-$threads/status")"
    [ "$(wc -l < "out/$data-$threads/stderr")" = 1 ] || fail "$data: $(cat "out/$data-$threads/stderr")"
    grep -q "^qorv: cannot read '$data/\?[^']*': " "out/$data-$threads/stderr" \
      || fail "$data: $(cat "out/$data-$threads/stderr")"
  done
  grep -q "^qorv: cannot read 'damaged.zip/SYNTH_[0-9].SKY': " "out/damaged.zip-$threads/stderr" \
    || fail "the damaged member is not named: $(cat "out/damaged.zip-$threads/stderr")"
  # A run that fails changes no output: there was none.
  [ "$(ls "out/damaged.zip-$threads")" = "$(printf 'console\nstatus\nstderr')" ] \
    || fail "a failed run left: $(ls "out/damaged.zip-$threads")"
done
echo ok
