#!/bin/sh
# The collection benchmark on a tiny collection: make_collection writes what
# it says it wrote, the same seed gives the same bytes and another seed other
# bytes, and the benchmark runs to its end over the collection.
set -eu
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

checksums() {
  (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
}

"$build/make_collection" "$scratch/one" 30 7 >"$scratch/one.txt"
cat "$scratch/one.txt"
grep -q '^  images: 30 ' "$scratch/one.txt" || fail "not 30 images"
files=$(find "$scratch/one" -type f | wc -l)
bytes=$(find "$scratch/one" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%.0f", s }')
said=$(sed -n 's/^  files: \([0-9]*\), \([0-9,]*\) bytes.*/\1 \2/p' "$scratch/one.txt" | tr -d ,)
[ "$said" = "$files $bytes" ] || fail "it says it wrote $said, the folder holds $files $bytes"
for kind in zip 7z; do
  [ -n "$(find "$scratch/one" -name "*.$kind")" ] || fail "no $kind archive"
done
if command -v jlha >/dev/null; then
  [ -n "$(find "$scratch/one" -name '*.lzh')" ] || fail "no lzh archive"
fi
[ -z "$(find "$scratch/one" -name '.scratch')" ] || fail "the scratch folder was left behind"

"$build/make_collection" "$scratch/again" 30 7 >/dev/null
checksums "$scratch/one" >"$scratch/one.sums"
checksums "$scratch/again" >"$scratch/again.sums"
cmp -s "$scratch/one.sums" "$scratch/again.sums" || fail "the same seed gave other bytes"
"$build/make_collection" "$scratch/other" 30 8 >/dev/null
checksums "$scratch/other" >"$scratch/other.sums"
! cmp -s "$scratch/one.sums" "$scratch/other.sums" || fail "another seed gave the same bytes"

"$build/make_collection" "$scratch/one" 30 7 >/dev/null 2>&1 && fail "a folder not empty was written into"

here=$(dirname "$0")
sh "$here/collection_benchmark.sh" "$build" "$scratch/one" 30 1 >"$scratch/bench.txt"
cat "$scratch/bench.txt"
grep -q '^read every byte (cat) .* 1\.00 ' "$scratch/bench.txt" || fail "no read time"
grep -q '^d88info --set --jobs 1 .* 1 x [0-9.]* MB = ' "$scratch/bench.txt" ||
  fail "no time of d88info on one thread"
grep -q '^d88info --set ([0-9]* threads) .* MB = ' "$scratch/bench.txt" ||
  fail "no time of d88info on every core"
grep -q '^Disk A: found ' "$scratch/bench.txt" || fail "no table of the set"
echo "collection benchmark: all checks passed"
