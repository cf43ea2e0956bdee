#!/usr/bin/env bash
# Japanese names on Windows, as its users have them: a tree of folders and files
# named in Japanese (a KryoFlux stream set in a folder of its own, a zip and an
# lzh whose entries are Japanese, and beside them an image whose name no ANSI
# code page holds) is run through d88cut.exe, d88info.exe and
# d88merge.exe under wine with the ANSI code page 932 (ja_JP.UTF-8) and 1252
# (en_US.UTF-8), and through the Linux build's programs in the same locales;
# each run's status, output and files must be the Linux run's. The Windows text
# is read in its code page, its CR LF as LF and its folders' separator as '/';
# the d88merge command d88info suggests is quoted for each platform's shell and
# is compared apart. With SHOW=1 both outputs of every run are printed.
# Usage: windows_names_check.sh WINE WINDOWS_BUILD NATIVE_BUILD
set -euo pipefail
[ $# -eq 3 ] || { echo "Usage: windows_names_check.sh WINE WINDOWS_BUILD NATIVE_BUILD" >&2; exit 2; }
wine=$1 windows=$(cd "$2" && pwd) native=$3
skip() {
  echo "windows_names_check.sh: Skipped"
  echo "$1"
  echo "[  SKIPPED ] windows_names (0 ms)"
  exit 0
}
for program in d88cut d88info d88merge make_demo_image make_capture; do
  [ -x "$native/$program" ] || skip "the comparison with the Linux build needs its $program in $native: build the native tree there first (cmake -S . -B build && cmake --build build), or configure with -DD88CUT_NATIVE_BUILD=DIR"
done
native=$(cd "$native" && pwd)
for tool in zip jlha iconv localedef cmp; do
  command -v "$tool" >/dev/null ||
    skip "$tool is missing: install the Debian packages zip, jlha-utils, libc-bin and locales"
done

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# The locales wine takes its code page from, and the Linux programs their text.
mkdir "$dir/locales"
for locale in ja_JP en_US; do
  localedef --no-warnings=ascii -i "$locale" -f UTF-8 "$dir/locales/$locale.UTF-8" >/dev/null 2>&1 ||
    skip "the locale $locale.UTF-8 could not be built with localedef: install the Debian package locales"
done
export LOCPATH=$dir/locales WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=

# The tree: ディスク集/ holds the demo image, its damaged copy, the stream set
# of disk C in ストリーム/, a zip holding the damaged copy under a Japanese
# name, and an lzh holding the demo image under a name in Shift_JIS, as LHA
# for Windows names them (jlha's y: the name turned into Shift_JIS).
tree=$dir/tree
set_folder=$tree/ディスク集
mkdir -p "$set_folder/ストリーム" "$dir/packing"
"$native/make_demo_image" "$set_folder/原本.d88" >/dev/null
"$native/make_demo_image" --damaged "$set_folder/傷あり.d88" >/dev/null
"$native/make_capture" --kryoflux "$set_folder/ストリーム" C >/dev/null
cp "$set_folder/傷あり.d88" "$dir/packing/予備の写し.d88"
(cd "$dir/packing" && zip -q -X "$set_folder/圧縮.zip" 予備の写し.d88)
cp "$set_folder/原本.d88" "$dir/packing/書庫の中.d88"
(cd "$dir/packing" && jlha -aqy "$set_folder/書庫.lzh" 書庫の中.d88 >/dev/null)
# Beside the folder, an image whose name no ANSI code page holds.
cp "$set_folder/原本.d88" "$tree/💾디스크.d88"

# Runs PROGRAM ARGS... from the folder FROM (relative to a fresh copy of the
# tree) on PLATFORM in LOCALE; its outcome in $dir/out/PLATFORM-LOCALE-N.
run() {
  local platform=$1 locale=$2 n=$3 from=$4 program=$5
  shift 5
  local work=$dir/work/$platform-$locale-$n
  rm -rf "$work" && mkdir -p "$work" && cp -a "$tree" "$work/tree"
  local status=0
  if [ "$platform" = windows ]; then
    (cd "$work/tree/$from" && LANG=$locale LC_ALL= "$wine" "$windows/$program.exe" "$@" \
      >"$work.out" 2>"$work.err") || status=$?
  else
    (cd "$work/tree/$from" && LANG=$locale LC_ALL= "$native/$program" "$@" \
      >"$work.out" 2>"$work.err") || status=$?
  fi
  echo "$status" >"$work.status"
}

# The Windows text as the Linux run writes it: from its code page to UTF-8
# (d88cut's recognition lines are Shift_JIS on both), CR LF as LF, and each
# separator that is no \xNN escape as '/'. Code page 932 holds the wave dash
# as the full-width tilde, which iconv reads as such: it stands for the same
# character, and is read back as the wave dash.
as_linux_text() {
  local code_page=$1 file=$2
  if [ -z "$code_page" ]; then
    cat "$file"
  else
    iconv -f "$code_page" -t UTF-8 "$file" 2>/dev/null || echo "(what follows is no text of $code_page)"
  fi |
    tr -d '\r' | sed -E 's/\\(x[0-9A-F]{2})/\x01\1/g; s/\\/\//g; s/\x01/\\/g' |
    if [ "$code_page" = CP932 ]; then sed 's/\xEF\xBD\x9E/\xE3\x80\x9C/g'; else cat; fi
}

# The suggested d88merge command set apart.
without_command() { sed -E 's/^  d88merge -o .*/  (the command)/'; }
suggested_command() { sed -n '/^  d88merge -o /p'; }

failed=0
n=0
check() {
  local from=$1 program=$2
  shift 2
  n=$((n + 1))
  local locale code_page
  for locale in ja_JP.UTF-8 en_US.UTF-8; do
    run linux "$locale" "$n" "$from" "$program" "$@"
    run windows "$locale" "$n" "$from" "$program" "$@"
    local linux=$dir/work/linux-$locale-$n windows_run=$dir/work/windows-$locale-$n
    code_page=CP1252
    [ "$locale" = ja_JP.UTF-8 ] && code_page=CP932
    local out_code_page=$code_page
    [ "$program" = d88cut ] && out_code_page=
    local what="$program $* (from $from, $locale)"
    local problems=()
    [ "$(cat "$linux.status")" = "$(cat "$windows_run.status")" ] ||
      problems+=("status $(cat "$linux.status") on Linux, $(cat "$windows_run.status") on Windows")
    as_linux_text "$out_code_page" "$windows_run.out" >"$windows_run.out.linux"
    as_linux_text "$code_page" "$windows_run.err" >"$windows_run.err.linux"
    cmp -s <(without_command <"$linux.out") <(without_command <"$windows_run.out.linux") ||
      problems+=("stdout differs")
    cmp -s "$linux.err" "$windows_run.err.linux" || problems+=("stderr differs")
    diff -r "$linux/tree" "$windows_run/tree" >/dev/null || problems+=("the files written differ")
    if [ "${SHOW:-0}" = 1 ] || ((${#problems[@]})); then
      echo "---- $what: Linux, status $(cat "$linux.status")"
      cat "$linux.out" "$linux.err"
      echo "---- $what: Windows under wine (code page ${code_page#CP}), status $(cat "$windows_run.status")"
      cat "$windows_run.out.linux" "$windows_run.err.linux"
    fi
    # The command to merge, in each shell's quoting: the same names.
    local linux_command windows_command
    linux_command=$(suggested_command <"$linux.out")
    windows_command=$(suggested_command <"$windows_run.out.linux")
    if [ -n "$linux_command$windows_command" ] &&
      ! LC_ALL=C.UTF-8 bash -c '[[ $1 == $2 ]]' - "$(unquoted "$linux_command")" "$(unquoted "$windows_command")"; then
      problems+=("the suggested commands name other files: '$linux_command' and '$windows_command'")
    fi
    if ((${#problems[@]})); then
      printf '%s: %s\n' "$what" "${problems[@]}"
      diff <(cat "$linux.out" "$linux.err") <(cat "$windows_run.out.linux" "$windows_run.err.linux") | head -n 20 || true
      failed=1
    else
      echo "$what: the same status ($(cat "$linux.status")), output ($(wc -l <"$linux.out") lines) and files"
    fi
  done
}

# A suggested command's names without the quoting: bash's $'...' with \xNN
# escapes on Linux, the command prompt's "..." on Windows (in its code page,
# which may lack the characters: each '?' there stands for any one).
unquoted() { printf '%b' "$(sed -E "s/\\$'([^']*)'/\1/g; s/\"([^\"]*)\"/\1/g" <<<"$1")"; }

check ディスク集 d88cut 原本.d88
check . d88cut 💾디스크.d88
check ディスク集 d88cut ストリーム
check ディスク集 d88info 原本.d88 傷あり.d88
check . d88info --set ディスク集
check ディスク集 d88info ストリーム
check . d88merge -o 統合.d88 ディスク集
check ディスク集 d88merge -o ストリームから.d88 ストリーム
exit "$failed"
