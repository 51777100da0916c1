#!/bin/sh
# TVN started headless on a directory of 800 files, listing it and dumping the screen, side by side
# with its peers: mdir of the same directory on a FAT16 image (TVN in direct mode, reading the FAT
# and the directory sectors itself) and ls -l of the same directory on the host (TVN in DOS mode,
# through find first and find next). Whole processes, with hyperfine.
#   bench/listing.sh BUILD_DIR     (BUILD_DIR holds bin/tvn, a release build: make build)
#
# 800 entries fill the entry pool, so TVN ends on its "Not enough space" message: the reading
# is whole, and the script runs dry at that message (exit status 3, hence --ignore-failure).
# The commands run without a shell (-N); the image is one mdir reads without MTOOLS_SKIP_CHECK.
. "$(dirname "$0")/tvn_bench.inc"

mkdir "$work/files"
i=1
while [ $i -le 800 ]; do
  printf '%*s' $((i * 37 % 5000)) '' >"$work/files/F$(printf '%03d' $i).DAT"
  i=$((i + 1))
done
mkfs.fat -C --invariant -F 16 -r 1024 "$work/disk.img" 32768 >/dev/null
MTOOLS_SKIP_CHECK=1 mcopy -m -i "$work/disk.img" "$work"/files/* ::/
: >"$work/keys"

# Both listings once, to show what is measured.
"$tvn" --drive "C=$work/disk.img" --keys "$work/keys" --dump "$work/screen.txt" || true
grep -q 'Not enough space' "$work/screen.txt" || { echo "TVN did not read the image" >&2; exit 1; }

hyperfine -N --warmup 5 --ignore-failure --export-markdown "$work/listing.md" \
  -n "TVN, FAT16 image (direct)" \
  "$tvn --drive C=$work/disk.img --keys $work/keys --dump $work/out.txt" \
  -n "mdir, FAT16 image" "mdir -i $work/disk.img ::/" \
  -n "TVN, host directory (DOS)" \
  "$tvn --drive C=$work/files --keys $work/keys --dump $work/out.txt" \
  -n "ls -l, host directory" "ls -l $work/files"
cat "$work/listing.md"
