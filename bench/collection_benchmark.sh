#!/bin/sh
# The time d88info takes over a whole collection of dumps beside the time to
# read the collection's bytes: see docs/testing.md, "The collection benchmark".
set -eu

usage() {
  cat <<EOF
Usage: collection_benchmark.sh BUILD_DIR COLLECTION [IMAGES [RUNS]]
Times, over the collection in the folder COLLECTION, the reading of all its
bytes (cat of every file to /dev/null, the cache warm), 'd88info --set --jobs 1'
and 'd88info --set' on every core, each the best of RUNS (3) runs, with each
one's peak memory beside the bound of threads times the largest file.
A COLLECTION that is missing or empty is first made by BUILD_DIR's
make_collection with IMAGES images (2000, about 700 MB); any other is reused.
EOF
}

case "${1:-}" in -h | --help) usage; exit 0 ;; esac
if [ $# -lt 2 ] || [ $# -gt 4 ]; then
  usage >&2
  exit 2
fi
build=$1
collection=$2
images=${3:-2000}
runs=${4:-3}
d88info=$build/d88info
make_collection=$build/make_collection
for program in "$d88info" "$make_collection" /usr/bin/time; do
  if [ ! -x "$program" ]; then
    echo "collection_benchmark: $program is missing" >&2
    exit 2
  fi
done

if [ ! -d "$collection" ] || [ -z "$(ls -A "$collection")" ]; then
  "$make_collection" "$collection" "$images"
  echo
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM

files=$(find "$collection" -type f | wc -l)
bytes=$(find "$collection" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%.0f", s }')
largest=$(find "$collection" -type f -printf '%s\n' | sort -n | tail -n 1)
cores=$(nproc)

# Run through sh -c, the collection as $1.
# shellcheck disable=SC2016
read_all='find "$1" -type f -print0 | xargs -0 cat >/dev/null'

now() { date +%s%N; }

# best_of NAME COMMAND...: runs COMMAND RUNS times, its stdout into
# $scratch/NAME.out; leaves the best wall time in $scratch/NAME.seconds and the
# largest peak RSS (kB) of the runs in $scratch/NAME.rss. A status above 1 (a
# wrong command line, a crash) ends the benchmark.
best_of() {
  name=$1
  shift
  best=
  rss=0
  i=0
  while [ "$i" -lt "$runs" ]; do
    start=$(now)
    status=0
    /usr/bin/time -v -o "$scratch/$name.time" "$@" >"$scratch/$name.out" 2>"$scratch/$name.err" ||
      status=$?
    end=$(now)
    if [ "$status" -gt 1 ]; then
      echo "collection_benchmark: $* ended with status $status:" >&2
      cat "$scratch/$name.err" "$scratch/$name.time" >&2
      exit 1
    fi
    elapsed=$((end - start))
    if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
    peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$scratch/$name.time")
    if [ "${peak:-0}" -gt "$rss" ]; then rss=$peak; fi
    i=$((i + 1))
  done
  echo "$best" >"$scratch/$name.seconds"
  echo "$rss" >"$scratch/$name.rss"
}

sh -c "$read_all" sh "$collection" # the cache warmed: every later run reads from memory
best_of read sh -c "$read_all" sh "$collection"
best_of single "$d88info" --set --jobs 1 "$collection"
best_of all "$d88info" --set "$collection"

awk -v files="$files" -v bytes="$bytes" -v largest="$largest" -v cores="$cores" \
  -v runs="$runs" -v collection="$collection" \
  -v read="$(cat "$scratch/read.seconds")" \
  -v single="$(cat "$scratch/single.seconds")" -v single_rss="$(cat "$scratch/single.rss")" \
  -v all="$(cat "$scratch/all.seconds")" -v all_rss="$(cat "$scratch/all.rss")" '
function mb(b) { return sprintf("%.1f MB", b / 1e6) }
function row(what, ns, rss, threads) {
  printf "%-28s %9.3f s %8.2f %9.0f", what, ns / 1e9, ns / read, bytes / (ns / 1e3)
  if (threads == 0) { printf "%12s   %s\n", "-", "-"; return }
  printf "%12s   %d x %s = %s\n", mb(rss * 1024), threads, mb(largest), mb(threads * largest)
}
BEGIN {
  printf "collection %s: %d files, %s, the largest %s; %d cores\n", collection, files, mb(bytes),
         mb(largest), cores
  printf "%-28s %11s %8s %9s %12s   %s\n", "", "best of " runs, "x read", "MB/s", "peak RSS",
         "bound (threads x largest file)"
  row("read every byte (cat)", read, 0, 0)
  row("d88info --set --jobs 1", single, single_rss, 1)
  row("d88info --set (" cores " threads)", all, all_rss, cores)
}'
echo
echo "d88info --set, its first lines:"
head -n 12 "$scratch/all.out"
if ! cmp -s "$scratch/single.out" "$scratch/all.out"; then
  echo "collection_benchmark: d88info --set printed otherwise on one thread than on all" >&2
  exit 1
fi
