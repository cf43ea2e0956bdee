#!/usr/bin/env bash
# Runs d88cut, d88info and d88merge over the demo disks in every format, in
# archives (lzh, 7z, tar.xz, zip) and as a KryoFlux stream set, and d88info
# --set and d88merge over folders holding archives and images, once for each
# of many positions of a read error: the image is seen through
# faulty_fs, which fails any read touching the one chosen byte. Each run is
# compared with the run on the image as it is, and counted as:
#   harm     exit 0, and what it wrote or printed differs from the clean run
#   clean    exit 1, and every file it wrote is as the clean run wrote it (or,
#            for d88cut, as it cuts it from one disk alone: of two copies of a
#            disk, a fault may stop the run before the later replaces a file;
#            or said on stderr to be zero-filled past what could be read)
#   unread   exit 0, all as the clean run (the byte was not needed)
#   other    anything else (another status, or exit 1 with a wrong file)
# Needs root (or FUSE for the user) and a build with faulty_fs.
#   tests/read_fault_sweep.sh BUILD_DIR [POSITIONS]
# SWEEP_ONLY=PATTERN sweeps only the faulty files whose path matches the shell
# pattern (SWEEP_ONLY='set.*' the archives alone).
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
# Archives of the five disks, each alone, and damaged disk A.
mkdir -p "$work/disks" "$work/images/kf" "$work/images/coll" "$work/images/lone"
"$build/make_demo_image" --damaged "$work/disks/damaged-all.d88"
letters=(A B C D E)
for disk in 0 1 2 3 4; do
  dd if="$work/images/demo.d88" of="$work/disks/${letters[disk]}.d88" bs=348848 skip="$disk" \
    count=1 status=none
done
dd if="$work/disks/damaged-all.d88" of="$work/disks/damaged.d88" bs=348848 count=1 status=none
disks=(A.d88 B.d88 C.d88 D.d88 E.d88 damaged.d88)
(cd "$work/disks" && lha aq "$work/images/set.lzh" "${disks[@]}" >/dev/null &&
  7z a -bd -bso0 "$work/images/set.7z" "${disks[@]}" >/dev/null &&
  tar -cJf "$work/images/set.tar.xz" "${disks[@]}" && zip -q "$work/images/set.zip" "${disks[@]}")
"$build/make_capture" --kryoflux "$work/images/kf" A
# A folder walked: the archives, a compressed image and a damaged one; and the
# demo image alone in a folder.
cp "$work/images/set.lzh" "$work/images/set.7z" "$work/disks/damaged.d88" "$work/images/coll/"
gzip -c "$work/disks/A.d88" >"$work/images/coll/A.d88.gz"
cp "$work/images/demo.d88" "$work/images/lone/"

# Each disk cut alone: a file d88cut writes from an archive of several copies
# of a disk is the last copy's in the clean run, and an earlier copy's when a
# fault stops the run before the last; both are files of the images as they are.
for disk in "${disks[@]}"; do
  mkdir -p "$work/cuts/$disk"
  (cd "$work/cuts/$disk" && "$build/d88cut" "$work/disks/$disk" >/dev/null 2>&1) || true
done

# The clean runs: what each program writes and prints.
run() {  # run PROGRAM IMAGE_PATH FOLDER -> FOLDER/{status,stdout}
  local program=$1 image=$2 folder=$3
  rm -rf "$folder" && mkdir -p "$folder/files"
  local status=0
  case $program in
    d88cut) (cd "$folder/files" && "$build/d88cut" "$image" >../stdout 2>../stderr) || status=$? ;;
    d88info) (cd "$folder/files" && "$build/d88info" "$image" >../stdout 2>../stderr) || status=$? ;;
    d88info--set) (cd "$folder/files" && "$build/d88info" --set "$image" >../stdout 2>../stderr) ||
      status=$? ;;
    d88merge) (cd "$folder/files" && "$build/d88merge" -o merged.d88 "$image" >../stdout 2>../stderr) ||
      status=$? ;;
  esac
  echo "$status" >"$folder/status"
}

# True when FILE is as d88cut cuts it from one of the disks alone.
cut_from_one_disk() {
  local disk
  for disk in "${disks[@]}"; do
    cmp -s "$1" "$work/cuts/$disk/$(basename "$1")" && return 0
  done
  return 1
}

# harm / clean / unread / other for a faulty run against the clean one.
judge() {  # judge PROGRAM CLEAN FAULTY
  local program=$1 clean=$2 faulty=$3 status
  status=$(cat "$faulty/status")
  local same=yes
  if [ "${program%--set}" = d88info ]; then
    cmp -s "$clean/stdout" "$faulty/stdout" || same=no
  else
    diff -rq "$clean/files" "$faulty/files" >/dev/null 2>&1 || same=no
  fi
  if [ "$status" = 0 ]; then
    [ "$same" = yes ] && echo unread || echo harm
  elif [ "$status" = 1 ]; then
    # Every file written must be the clean run's; fewer files are no harm. The
    # merged image is written from what was read, so it may rightly differ.
    local file name wrong=no
    for file in "$faulty/files"/*; do
      [ -e "$file" ] || continue
      name=$(basename "$file")
      [ "$program" = d88merge ] && [ "$name" = merged.d88 ] && continue
      cmp -s "$file" "$clean/files/$name" && continue
      [ "$program" = d88cut ] && cut_from_one_disk "$file" && continue
      # A file cut short of a track lost to the fault, and said so.
      [ "$program" = d88cut ] && grep -qF "d88cut: $name: only " "$faulty/stderr" && continue
      wrong=yes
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

# sweep FAULTY_FILE OPERAND POSITIONS PROGRAM...: the faulty file (a path under
# the images) failing at each of POSITIONS bytes, the programs run on OPERAND
# (a path under the mount).
sweep() {
  local faulty=$1 operand=$2 tries=$3
  shift 3
  # shellcheck disable=SC2053
  [[ $faulty == ${SWEEP_ONLY:-*} ]] || return 0
  local size program outcome i at
  size=$(stat -c %s "$work/images/$faulty")
  # The clean runs read through the mount too, so that they name the image alike.
  mount_failing "$faulty" "$((1 << 50))"
  for program in "$@"; do
    run "$program" "$work/mnt/$operand" "$work/clean-$program"
  done
  unmount
  declare -A count=()
  for program in "$@"; do
    for outcome in harm clean unread other; do count[$program.$outcome]=0; done
  done
  for ((i = 0; i < tries; i++)); do
    at=$((size * i / tries))
    mount_failing "$faulty" "$at"
    for program in "$@"; do
      run "$program" "$work/mnt/$operand" "$work/faulty"
      outcome=$(judge "$program" "$work/clean-$program" "$work/faulty")
      count[$program.$outcome]=$((count[$program.$outcome] + 1))
      if [ "$outcome" = harm ] || [ "$outcome" = other ]; then
        echo "  $faulty $program at $at: $outcome (status $(cat "$work/faulty/status"))" >&2
      fi
    done
    unmount
  done
  for program in "$@"; do
    printf '%-24s %-13s %6d %6d %6d %6d\n' "$faulty" "$program" "${count[$program.harm]}" \
      "${count[$program.clean]}" "${count[$program.unread]}" "${count[$program.other]}"
  done
}

printf '%-24s %-13s %6s %6s %6s %6s\n' file program harm clean unread other
for image in demo.d88 demo.2d demo.imd demo.td0 demo.scp demo.hfe set.lzh set.7z set.tar.xz \
  set.zip; do
  sweep "$image" "$image" "$positions" d88cut d88info d88merge
done
# A stream set: its first track's file, and one in the middle.
for stream in kf/track00.0.raw kf/track20.0.raw; do
  sweep "$stream" kf "$positions" d88cut d88info d88merge
done
for member in coll/set.lzh coll/set.7z coll/A.d88.gz coll/damaged.d88; do
  sweep "$member" coll "$positions" d88info--set d88merge
done
sweep lone/demo.d88 lone "$positions" d88info--set d88merge
