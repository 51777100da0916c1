#!/bin/sh
# Copy Tagged of 100 MB (four files of 22.5 MB and 1,000 of 10 KB) in whole TVN processes, side
# by side with its peers: host directory to host directory against cp, host directory to a
# FAT16 image against mcopy, and the image back to a host directory against mcopy.
#   bench/copy.sh BUILD_DIR     (BUILD_DIR holds bin/tvn, a release build: make build)
#
# A directory window holds 800 entries, so the files lie in two directories A and B of 502 (two
# large files and 500 small ones each). Each command copies both into one directory, TVN in one
# run as a user would: F5 enters A, T A tags all, C T and the drive letter copy the tagged
# files, RETURN starts and Y overwrites without asking; "." goes back up, Down and F5 enter B,
# and the same keys copy it. The Waits keep the keys after a copy from arriving while it runs
# (keys typed during a copy are thrown away): waiting for a key ends them at once. The script
# then runs dry (exit status 3, hence --ignore-failure). Each run starts on an empty
# destination (--prepare) after the writes of the run before it reached the disk (sync), so
# that no run pays for another's write-back; two warm-up runs and RUNS (default 10) measured
# ones per command. The ratios are throughputs from the medians: peer time / TVN time (the
# goal: at least 0.9 of cp's, at least mcopy's).
. "$(dirname "$0")/tvn_bench.inc"
export MTOOLS_SKIP_CHECK=1

for part in A B; do make_copy_files "$work/src/$part" "$part"; done
copy_keys='"T" "A" "C" "T" "D" Enter "Y" Wait*2000'
printf 'F5 %s "." Down F5 %s\n' "$copy_keys" "$copy_keys" >"$work/keys"
new_image() {
  rm -f "$1"
  mkfs.fat -C --invariant -F 16 -r 2048 "$1" 262144 >/dev/null
}
# The image to copy back from holds the same two directories.
new_image "$work/full.img"
mmd -i "$work/full.img" ::/A ::/B
mcopy -i "$work/full.img" "$work"/src/A/* ::/A/
mcopy -i "$work/full.img" "$work"/src/B/* ::/B/
mkdir "$work/fromimage"

tvn_run() {  # source drive C (a directory or image holding A and B), destination D
  echo "$tvn --drive C=$1 --drive D=$2 --keys $work/keys --dump $work/out.txt"
}
# Every source file in the destination directory, byte for byte (TVN's start-up also writes the
# directory map's log file there, and files copied from the image have lower-case host names).
check() {
  [ "$(ls "$1" | grep -c -i -E '\.(BIN|DAT)$')" -eq 1004 ] || { echo "$2: not all files copied" >&2; exit 1; }
  for f in "$work"/src/A/* "$work"/src/B/*; do
    name=$(basename "$f")
    copy=$(ls "$1" | grep -i -x -F "$name" | head -1)
    [ -n "$copy" ] && cmp -s "$f" "$1/$copy" || { echo "$2: $name differs" >&2; exit 1; }
  done
}

# Once each, to show that the copies are whole: every file compared, the image's by taking them
# out again with mcopy (and the image checked by fsck.fat).
rm -rf "$work/dst" && mkdir "$work/dst"
$(tvn_run "$work/src" "$work/dst") || true
check "$work/dst" "TVN host to host"
new_image "$work/dst.img"
$(tvn_run "$work/src" "$work/dst.img") || true
fsck.fat -n "$work/dst.img" >/dev/null || { echo "TVN host to FAT16 image: fsck.fat fails" >&2; exit 1; }
mkdir "$work/out"
mcopy -n -i "$work/dst.img" "::/*" "$work/out/"
check "$work/out" "TVN host to FAT16 image"
$(tvn_run "$work/full.img" "$work/fromimage") || true
check "$work/fromimage" "TVN FAT16 image to host"
rm -rf "$work/fromimage" && mkdir "$work/fromimage"

empty_dir() { echo "rm -rf $1 && mkdir $1 && sync"; }
empty_image() { echo "rm -f $1 && mkfs.fat -C --invariant -F 16 -r 2048 $1 262144 && sync"; }
# One --prepare for each command, in their order.
hyperfine --warmup 2 --runs "${RUNS:-10}" --ignore-failure --export-markdown "$work/copy.md" \
  --export-csv "$work/copy.csv" \
  --prepare "$(empty_dir "$work/dst")" --prepare "$(empty_dir "$work/dst")" \
  --prepare "$(empty_image "$work/dst.img")" --prepare "$(empty_image "$work/dst.img")" \
  --prepare "$(empty_dir "$work/fromimage")" --prepare "$(empty_dir "$work/fromimage")" \
  -n "TVN: host to host" \
  "$(tvn_run "$work/src" "$work/dst")" \
  -n "cp: host to host" "cp -r $work/src/A/. $work/src/B/. $work/dst/" \
  -n "TVN: host to FAT16 image" \
  "$(tvn_run "$work/src" "$work/dst.img")" \
  -n "mcopy: host to FAT16 image" "mcopy -i $work/dst.img $work/src/A/* $work/src/B/* ::/" \
  -n "TVN: FAT16 image to host" \
  "$(tvn_run "$work/full.img" "$work/fromimage")" \
  -n "mcopy: FAT16 image to host" "mcopy -n -i $work/full.img ::/A/* ::/B/* $work/fromimage/"
cat "$work/copy.md"
# The CSV's rows follow the commands: TVN, then its peer, for each of the three copies.
awk -F, 'NR > 1 { median[NR - 1] = $4; name[NR - 1] = $1 }
  END {
    for (i = 1; i <= 5; i += 2)
      printf "%s: %.0f ms, %s: %.0f ms, TVN throughput / peer: %.2f\n", name[i], median[i] * 1000,
             name[i + 1], median[i + 1] * 1000, median[i + 1] / median[i]
  }' "$work/copy.csv"
