#!/bin/sh
# Checks the tool's Japanese console texts against iconv's Shift_JIS encoding of
# their readable form. Usage: shift_jis_messages_test.sh D88CUT MAKE_DEMO_IMAGE
set -eu
tool=$1
make_demo=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

encode() { printf '%s\n' "$1" | iconv -f UTF-8 -t SHIFT_JIS; }

"$make_demo" "$dir/demo.d88"
mkdir "$dir/work"
(cd "$dir/work" && "$tool" ../demo.d88) | grep -av '^cutting \.\.\. ' >"$dir/got"
{
  encode 'Disk A (オープニングディスク)を認識しました.'
  encode 'Disk B (シナリオディスク1)を認識しました.'
  encode 'Disk C (シナリオディスク2)を認識しました.'
  encode 'Disk D (メイキングディスク)を認識しました.'
  encode 'Disk E (ユーザーディスク)を認識しました.'
} >"$dir/want"
cmp "$dir/got" "$dir/want"

status=0
"$tool" "$dir/missing.d88" 2>"$dir/got" || status=$?
[ "$status" -eq 1 ]
encode 'ファイルをオープンできません.' >"$dir/want"
cmp "$dir/got" "$dir/want"
echo "Shift_JIS messages match"
