#!/bin/sh
# TVN scanning a drive's directory tree into its map, headless, side by side with its peers: find
# -type d on the same tree on the host (TVN in DOS mode, through find first and find next) and
# mdir -/ -b on the same tree in a FAT16 image (TVN in direct mode, reading the FAT and the
# directory sectors itself); and a start that loads the map from its log file against one that
# scans the drive. Whole processes, with hyperfine.
#   bench/dirmap.sh BUILD_DIR     (BUILD_DIR holds bin/tvn, a release build: make build)
#
# The tree: the root and 548 directories in three levels, the most a map holds without "Too many
# directories" (the map and the directories waiting to be read share 550 nodes, so a drive of
# 550 stops there, before its last directories are read). The scan runs as the Directory command
# does: TVN (a copy with log files off, so that start-up leaves the map alone) is started, D
# shows the empty map's Scan Drive prompt, C scans; the script then runs dry on the map (exit
# status 3, hence --ignore-failure). The commands run without a shell (-N).
. "$(dirname "$0")/tvn_bench.inc"
export MTOOLS_SKIP_CHECK=1

# 10 top directories, 6 below each, 8 below each of those, until 548.
mkdir "$work/tree"
count=0
dirs=""
for t in 01 02 03 04 05 06 07 08 09 10; do
  dirs="$dirs TOP$t"
  count=$((count + 1))
  for m in 1 2 3 4 5 6; do
    dirs="$dirs TOP$t/MID$m"
    count=$((count + 1))
    for l in 1 2 3 4 5 6 7 8; do
      [ $count -ge 548 ] && continue
      dirs="$dirs TOP$t/MID$m/LEAF$l"
      count=$((count + 1))
    done
  done
done
mkfs.fat -C --invariant -F 16 "$work/disk.img" 32768 >/dev/null
for d in $dirs; do
  mkdir "$work/tree/$d"
  printf 'x' >"$work/tree/$d/FILE.TXT"
done
# shellcheck disable=SC2046
mmd -i "$work/disk.img" $(for d in $dirs; do printf '::/%s ' "$d"; done)
for d in $dirs; do mcopy -i "$work/disk.img" "$work/tree/$d/FILE.TXT" "::/$d/"; done
mcopy -i "$work/disk.img" "$work/tree/$(echo $dirs | cut -d' ' -f1)/FILE.TXT" ::/

# A copy of TVN with log files off.
tvn_without_log_files "$work/tvn-nolog"
printf 'D C\n' >"$work/scan.keys"
: >"$work/start.keys"

# Each scan once, to show what is measured: the map reaches the last directory.
for drive in "$work/tree" "$work/disk.img"; do
  "$work/tvn-nolog" --drive "C=$drive" --keys "$work/scan.keys" --dump "$work/screen.txt" || true
  grep -q 'TARVO II Directory Map' "$work/screen.txt" || { echo "TVN drew no map" >&2; exit 1; }
  grep -q 'Too many' "$work/screen.txt" && { echo "the tree is too large" >&2; exit 1; }
done
[ "$(find "$work/tree" -type d | wc -l)" -eq 549 ] || { echo "the tree is not 549" >&2; exit 1; }

hyperfine -N --warmup 3 --ignore-failure --export-markdown "$work/scan.md" \
  -n "TVN scan, FAT16 image (direct)" \
  "$work/tvn-nolog --drive C=$work/disk.img --keys $work/scan.keys --dump $work/out.txt" \
  -n "mdir -/ -b, FAT16 image" "mdir -/ -b -i $work/disk.img ::/" \
  -n "TVN scan, host directory (DOS)" \
  "$work/tvn-nolog --drive C=$work/tree --keys $work/scan.keys --dump $work/out.txt" \
  -n "find -type d, host directory" "find $work/tree -type d"
cat "$work/scan.md"

# A start that finds the log file loads the map; one that does not scans the drive (and writes
# the log file). The log file is made once, then removed before each scanning start; it lies in
# the image's root (--map-files root), where mdel can remove it.
"$tvn" --map-files root --drive "C=$work/disk.img" --keys "$work/start.keys" --dump "$work/out.txt" || true
mdir -b -i "$work/disk.img" ::/TARVO.LOG >/dev/null || { echo "no log file written" >&2; exit 1; }
hyperfine --warmup 3 --ignore-failure --export-markdown "$work/start.md" \
  -n "TVN start, map loaded from TARVO.LOG" \
  "$tvn --map-files root --drive C=$work/disk.img --keys $work/start.keys --dump $work/out.txt" \
  --prepare true --prepare "mdel -i $work/disk.img ::/TARVO.LOG" \
  -n "TVN start, map scanned" \
  "$tvn --map-files root --drive C=$work/disk.img --keys $work/start.keys --dump $work/out.txt"
cat "$work/start.md"
