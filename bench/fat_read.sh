#!/bin/sh
# Reading every file of a full 1.44 MB floppy image and of a 32 MB FAT16 partition through DOS's
# services and our FAT driver (bench/fat_cat), side by side with mcopy of the same files.
#   bench/fat_read.sh BUILD_DIR     (BUILD_DIR holds bin/fat_cat, a Release build)
set -e
build=${1:-build/bench}
cat_tool="$build/bin/fat_cat"
PATH="$PATH:/usr/sbin:/sbin"
command -v hyperfine >/dev/null || { echo "hyperfine is not installed" >&2; exit 1; }
[ -x "$cat_tool" ] || { echo "$cat_tool is missing: build with -DTVN_BENCH=ON" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# fill IMAGE COUNT SIZE: files of SIZE bytes in a few directories until COUNT or the disk is full.
fill() {
  mkdir -p "$work/src"
  MTOOLS_SKIP_CHECK=1 mmd -i "$1" ::/D1 ::/D2 ::/D2/D3
  i=0
  while [ $i -lt "$2" ]; do
    head -c "$3" /dev/urandom >"$work/src/f$i.bin"
    dir=$(printf 'D1\nD2\nD2/D3\n.' | sed -n "$((i % 4 + 1))p")
    MTOOLS_SKIP_CHECK=1 mcopy -i "$1" "$work/src/f$i.bin" "::/$dir/F$i.BIN" 2>/dev/null || break
    i=$((i + 1))
  done
  rm -rf "$work/src"
}

mkfs.fat -C --invariant -F 12 "$work/floppy.img" 1440 >/dev/null
fill "$work/floppy.img" 1000 37000
mkfs.fat -C --invariant -F 16 "$work/part.img" 32768 >/dev/null
fill "$work/part.img" 1000 160000

for img in floppy part; do
  "$cat_tool" "$work/$img.img"
  "$cat_tool" --dos "$work/$img.img"
  hyperfine --warmup 3 --export-markdown "$work/$img.md" \
    -n "driver read $img" "$cat_tool $work/$img.img" \
    -n "DOS read $img" "$cat_tool --dos $work/$img.img" \
    -n "DOS copy $img" "rm -rf $work/out && $cat_tool --dos $work/$img.img $work/out" \
    -n "mcopy copy $img" "rm -rf $work/out && mkdir $work/out && MTOOLS_SKIP_CHECK=1 mcopy -s -n -i $work/$img.img ::/ $work/out"
  cat "$work/$img.md"
done
