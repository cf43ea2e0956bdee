#!/usr/bin/env bash
# Writes the same two files into a zip (by zip), an lzh (by jlha), a 7z (by 7z)
# and three tars compressed with gzip, bzip2 and xz, then checks that
# archive_link_test, built for the target and run as the arguments say (under
# wine, or under node), lists each archive with the names and bytes of those
# files: libarchive and its zlib, bzip2 and liblzma work there. With --module,
# the page's second wasm module lists them under node instead, through the
# archive reader, which names the formats its own way: only the entries count.
# Usage: archive_link_check.sh [RUNNER...] PROGRAM
#        archive_link_check.sh --module build-web/archive-module/d88cut-archive.js
set -euo pipefail
[ $# -ge 1 ] || { echo "Usage: archive_link_check.sh [RUNNER...] PROGRAM | --module MODULE" >&2; exit 2; }
entries_only=no
if [ "$1" = --module ]; then
  [ $# -eq 2 ] || { echo "Usage: archive_link_check.sh --module MODULE" >&2; exit 2; }
  set -- node "$(cd "$(dirname "$0")" && pwd)/archive_module_check.js" "$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
  entries_only=yes
fi
# The program is run from a folder of its own: its path made absolute.
program=${!#}
[[ "$program" == /* ]] || set -- "${@:1:$#-1}" "$(pwd)/$program"
for tool in zip jlha 7z tar gzip bzip2 xz od; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing: install the Debian packages zip, jlha-utils, p7zip-full, xz-utils and bzip2"
    echo "[  SKIPPED ] archive_link (0 ms)"
    exit 0
  fi
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/files" "$dir/files/DISK"
# Every byte value, repeated so that each compressor has something to compress.
for ((round = 0; round < 40; round++)); do
  for ((byte = 0; byte < 256; byte++)); do printf "\\$(printf %03o "$byte")"; done
done >"$dir/files/DISK/ALLBYTES.BIN"
printf 'The first disk of the set\r\n' >"$dir/files/README.TXT"

(
  cd "$dir/files"
  zip -q -9 ../set.zip README.TXT DISK/ALLBYTES.BIN
  jlha -aq ../set.lzh README.TXT DISK/ALLBYTES.BIN >/dev/null
  7z a -bd -bso0 ../set.7z README.TXT DISK/ALLBYTES.BIN >/dev/null
  tar -czf ../set.tar.gz README.TXT DISK/ALLBYTES.BIN
  tar -cjf ../set.tar.bz2 README.TXT DISK/ALLBYTES.BIN
  tar -cJf ../set.tar.xz README.TXT DISK/ALLBYTES.BIN
)

hex() { od -An -v -tx1 "$1" | tr -d ' \n'; }
# The listing expected: the format as libarchive names it for each entry (the
# small text is stored, the larger file compressed), the name, the size, the bytes.
entries() {
  printf '%s README.TXT %s %s\n' "$1" "$(wc -c <"$dir/files/README.TXT")" "$(hex "$dir/files/README.TXT")"
  printf '%s DISK/ALLBYTES.BIN %s %s\n' "$2" "$(wc -c <"$dir/files/DISK/ALLBYTES.BIN")" \
    "$(hex "$dir/files/DISK/ALLBYTES.BIN")"
}

without_format() { sed -E 's/^.* (README\.TXT|DISK\/ALLBYTES\.BIN) ([0-9]+ [0-9a-f]*)$/\1 \2/'; }

failed=0
check() {
  local archive=$1 text_format=$2 file_format=$3 got
  got=$(cd "$dir" && "${runner[@]}" "$archive" 2>"$dir/stderr" | tr -d '\r') || {
    echo "$archive: the program failed: $(tail -n 4 "$dir/stderr" | cut -c1-300)"
    failed=1
    return
  }
  local expected
  expected=$(entries "$text_format" "$file_format")
  if [ "$entries_only" = yes ]; then
    got=$(without_format <<<"$got")
    expected=$(without_format <<<"$expected")
  fi
  # 7z and jlha store the files in an order of their own: compare as sets.
  if [ "$(sort <<<"$got")" != "$(sort <<<"$expected")" ]; then
    echo "$archive: listed"
    cut -c1-120 <<<"$got"
    echo "expected"
    cut -c1-120 <<<"$expected"
    failed=1
    return
  fi
  echo "$archive: $file_format, both entries with their bytes"
}
runner=("$@")
check set.zip "ZIP 1.0 (uncompressed)" "ZIP 2.0 (deflation)"
check set.lzh "lha -lh0-" "lha -lh5-"
check set.7z "7-Zip" "7-Zip"
check set.tar.gz "GNU tar format" "GNU tar format"
check set.tar.bz2 "GNU tar format" "GNU tar format"
check set.tar.xz "GNU tar format" "GNU tar format"
exit "$failed"
