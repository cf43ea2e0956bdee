#!/usr/bin/env bash
# Runs d88cut, d88info and d88merge over the demo disks in every format, once
# for each of many positions of a read error: the image is seen through
# faulty_fs, which fails any read touching the one chosen byte. Each run is
# compared with the run on the image as it is, and counted as:
#   harm     exit 0, and what it wrote or printed differs from the clean run
#   clean    exit 1, and every file it wrote is as the clean run wrote it
#   unread   exit 0, all as the clean run (the byte was not needed)
#   other    anything else (another status, or exit 1 with a wrong file)
# Needs root (or FUSE for the user) and a build with faulty_fs.
#   tests/read_fault_sweep.sh BUILD_DIR [POSITIONS]
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR [POSITIONS]}" && pwd)
positions=${2:-435}
work=$(mktemp -d)
trap 'fusermount3 -u "$work/mnt" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/images" "$work/mnt"

"$build/make_demo_image" "$work/images/demo.d88"
"$build/make_dump" 2d "$work/images/demo.2d" A
"$build/make_dump" imd "$work/images/demo.imd" A
"$build/make_dump" td0 "$work/images/demo.td0" A
"$build/make_capture" "$work/images/demo.scp" A
"$build/make_capture" --hfe "$work/images/demo.hfe" A

# The clean runs: what each program writes and prints.
run() {  # run PROGRAM IMAGE_PATH FOLDER -> FOLDER/{status,stdout}
  local program=$1 image=$2 folder=$3
  rm -rf "$folder" && mkdir -p "$folder/files"
  local status=0
  case $program in
    d88cut) (cd "$folder/files" && "$build/d88cut" "$image" >../stdout 2>../stderr) || status=$? ;;
    d88info) (cd "$folder/files" && "$build/d88info" "$image" >../stdout 2>../stderr) || status=$? ;;
    d88merge) (cd "$folder/files" && "$build/d88merge" -o merged.d88 "$image" >../stdout 2>../stderr) ||
      status=$? ;;
  esac
  echo "$status" >"$folder/status"
}

# harm / clean / unread / other for a faulty run against the clean one.
judge() {  # judge PROGRAM CLEAN FAULTY
  local program=$1 clean=$2 faulty=$3 status
  status=$(cat "$faulty/status")
  local same=yes
  if [ "$program" = d88info ]; then
    cmp -s "$clean/stdout" "$faulty/stdout" || same=no
  else
    diff -rq "$clean/files" "$faulty/files" >/dev/null 2>&1 || same=no
  fi
  if [ "$status" = 0 ]; then
    [ "$same" = yes ] && echo unread || echo harm
  elif [ "$status" = 1 ]; then
    # Every file written must be the clean run's; fewer files are no harm. The
    # merged image is written from what was read, so it may rightly differ.
    local file wrong=no
    for file in "$faulty/files"/*; do
      [ -e "$file" ] || continue
      [ "$program" = d88merge ] && [ "$(basename "$file")" = merged.d88 ] && continue
      cmp -s "$file" "$clean/files/$(basename "$file")" || wrong=yes
    done
    [ "$wrong" = no ] && echo clean || echo other
  else
    echo other
  fi
}

# The images seen through faulty_fs, reads touching byte AT failing.
mount_failing() {  # mount_failing IMAGE AT
  "$build/tests/faulty_fs" "$work/images" "$work/mnt" "$1" "$2" "$(($2 + 1))" &
  for _ in $(seq 100); do [ -e "$work/mnt/$1" ] && return; sleep 0.02; done
  echo "faulty_fs did not mount" >&2
  exit 1
}
unmount() {
  fusermount3 -u "$work/mnt"
  wait
}

printf '%-10s %-9s %6s %6s %6s %6s\n' image program harm clean unread other
for image in demo.d88 demo.2d demo.imd demo.td0 demo.scp demo.hfe; do
  size=$(stat -c %s "$work/images/$image")
  # The clean runs read through the mount too, so that they name the image alike.
  mount_failing "$image" "$((1 << 50))"
  for program in d88cut d88info d88merge; do
    run "$program" "$work/mnt/$image" "$work/clean-$program"
  done
  unmount
  declare -A count=()
  for program in d88cut d88info d88merge; do
    for outcome in harm clean unread other; do count[$program.$outcome]=0; done
  done
  for ((i = 0; i < positions; i++)); do
    at=$((size * i / positions))
    mount_failing "$image" "$at"
    for program in d88cut d88info d88merge; do
      run "$program" "$work/mnt/$image" "$work/faulty"
      outcome=$(judge "$program" "$work/clean-$program" "$work/faulty")
      count[$program.$outcome]=$((count[$program.$outcome] + 1))
      if [ "$outcome" = harm ] || [ "$outcome" = other ]; then
        echo "  $image $program at $at: $outcome (status $(cat "$work/faulty/status"))" >&2
      fi
    done
    unmount
  done
  for program in d88cut d88info d88merge; do
    printf '%-10s %-9s %6d %6d %6d %6d\n' "$image" "$program" "${count[$program.harm]}" \
      "${count[$program.clean]}" "${count[$program.unread]}" "${count[$program.other]}"
  done
  unset count
done
