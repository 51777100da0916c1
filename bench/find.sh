#!/bin/sh
# TVN's Find with no pause over a whole drive, headless, side by side with its peers: find -iname
# on the same tree on the host (TVN in DOS mode) and mdir -/ -b on the same tree in a FAT16 image
# (TVN in direct mode). Whole processes, with hyperfine. The floor of a walk that asks the host
# for each entry's status, as a DOS search must: find -printf %s. The goal on the host: at most
# 2.0 x find -iname.
#   bench/find.sh BUILD_DIR     (BUILD_DIR holds bin/tvn, a release build: make build)
#
# The tree: 550 directories (the root and 549 below it in three levels) holding 20,000 files,
# 36 or 37 each. TVN (log files off, so that start-up leaves the drive alone) is started, F asks
# for the pattern, N searches without pausing; the script runs dry on the closing line (exit
# status 3, hence --ignore-failure). The commands run without a shell (-N).
. "$(dirname "$0")/tvn_bench.inc"
export MTOOLS_SKIP_CHECK=1

make_find_tree "$work/tree"
mkfs.fat -C --invariant -F 16 "$work/disk.img" 65536 >/dev/null
# shellcheck disable=SC2046
mmd -i "$work/disk.img" $(for d in $tree_dirs; do printf '::/%s ' "$d"; done)
mcopy -i "$work/disk.img" "$work"/tree/F*.TXT ::/
for d in $tree_dirs; do mcopy -i "$work/disk.img" "$work/tree/$d"/F*.TXT "::/$d/"; done

tvn_without_log_files "$work/tvn-nolog"
# One match, and the closing line. Find looks at the keyboard at every directory, and headless
# each look finds the script's next step: the Waits after N keep the script from running dry
# (which would end the run) before the walk ends, on any tree; the closing line's wait for a key
# passes them at once.
printf 'F "F0000777" Enter N Wait*100000\n' >"$work/find.keys"

for drive in "$work/tree" "$work/disk.img"; do
  "$work/tvn-nolog" --drive "C=$drive" --keys "$work/find.keys" --dump "$work/screen.txt" || true
  grep -q 'Finished with FIND' "$work/screen.txt" || { echo "Find did not finish" >&2; exit 1; }
  grep -q 'F0000777.TXT' "$work/screen.txt" || { echo "Find missed its file" >&2; exit 1; }
  grep -q 'No matching files' "$work/screen.txt" && { echo "Find reports no match" >&2; exit 1; }
done

hyperfine -N --warmup 2 --ignore-failure --export-markdown "$work/find.md" \
  -n "TVN Find, FAT16 image (direct)" \
  "$work/tvn-nolog --drive C=$work/disk.img --keys $work/find.keys --dump $work/out.txt" \
  -n "mdir -/ -b, FAT16 image" "mdir -/ -b -i $work/disk.img ::/" \
  -n "TVN Find, host directory (DOS)" \
  "$work/tvn-nolog --drive C=$work/tree --keys $work/find.keys --dump $work/out.txt" \
  -n "find -iname, host directory" "find $work/tree -iname F0000777.*" \
  -n "find -printf %s, host directory (the floor: one status per entry)" \
  "find $work/tree -printf %s"
cat "$work/find.md"
