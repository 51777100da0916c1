#!/bin/sh
# Print of one 64 KB file headless to --printer FILE (read in blocks, sent byte by byte through
# one printer call each), side by side with its peer: cat of the same file to a file. Whole
# processes, with hyperfine. The printer buffers in the device, so the printout costs a few
# writes, not one per byte. The goal: at most 5 x cat.
#   bench/print.sh BUILD_DIR     (BUILD_DIR holds bin/tvn, a release build: make build)
#
# Every byte is followed by a look at the keyboard; a Wait token per look keeps the script from
# running dry before the end (exit status 3 after the last byte, hence --ignore-failure).
. "$(dirname "$0")/tvn_bench.inc"

mkdir "$work/c"
head -c 65536 /dev/urandom >"$work/c/DATA.BIN"
printf '"P" "H" Enter Wait*70000\n' >"$work/keys"

# Once, to show that the printout is the file and its form feed.
"$tvn" --drive "C=$work/c" --printer "$work/lpt1" --keys "$work/keys" --dump "$work/screen" || true
{ cat "$work/c/DATA.BIN"; printf '\f'; } | cmp -s - "$work/lpt1" ||
  { echo "the printout is not the file" >&2; exit 1; }

# Both without a shell: cat's output goes to a file through hyperfine (TVN writes nothing there).
# The names hold no commas, so that the ratio below can read the CSV export's median column.
hyperfine -N --warmup 2 --ignore-failure --output "$work/out2" --export-markdown "$work/print.md" \
  --export-csv "$work/print.csv" \
  -n "TVN Print Highlighted of 64 KB" \
  "$tvn --drive C=$work/c --printer $work/out --keys $work/keys --dump $work/screen" \
  -n "cat of 64 KB" "cat $work/c/DATA.BIN"
cmp -s "$work/c/DATA.BIN" "$work/out2" || { echo "cat's output is not the file" >&2; exit 1; }
cat "$work/print.md"
awk -F, 'NR == 2 { tvn = $4 } NR == 3 { cat = $4 } END { printf "TVN / cat: %.2f\n", tvn / cat }' \
  "$work/print.csv"
