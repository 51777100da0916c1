#!/bin/sh
# Copy of one file to a drive whose directory-map log file is valid, headless, against the same
# copy to an empty drive: host trees of 500 and of 5,000 directories (the second more than a map
# holds, so its file holds the first 550). The copy loads the destination drive's map; a trusted
# log file means no scan, no rewrite and no "Too many directories" to answer. Whole processes,
# with hyperfine (-N, no shell). The goal: at most 1.5 x the copy to the empty drive.
#   bench/logged_copy.sh BUILD_DIR     (BUILD_DIR holds bin/tvn, a release build: make build)
#
# C holds ONE.TXT; C H copies the highlighted file, D names the destination drive, RETURN starts
# and Y overwrites the copy the run before made. The script then runs dry (exit status 3, hence
# --ignore-failure).
. "$(dirname "$0")/tvn_bench.inc"
export XDG_STATE_HOME="$work/state" HOME="$work"
mkdir -p "$work/c" "$work/empty" "$work/state"
printf 'one file\n' >"$work/c/ONE.TXT"
# A tree of `top` directories with `below` subdirectories each.
tree() {
  mkdir "$work/$1"
  t=1
  while [ $t -le "$2" ]; do
    m=1
    while [ $m -le "$3" ]; do
      mkdir -p "$work/$1/T$t/M$m"
      m=$((m + 1))
    done
    t=$((t + 1))
  done
}
tree d500 20 24     # 20 + 480 = 500
tree d5000 200 24   # 200 + 4,800 = 5,000
printf '"C" "H" "D" Enter "Y"\n' >"$work/keys"
run() { echo "$tvn --drive C=$work/c --drive D=$work/$1 --keys $work/keys --dump $work/out.txt"; }

# A start on each tree scans it and writes its log file (RETURN answers "Too many directories"
# on the larger one). After that every copy to it must leave the file as it is, ask nothing, and
# copy the file.
echo 'Enter Enter' >"$work/enter.keys"
$(run empty) || true
cmp -s "$work/c/ONE.TXT" "$work/empty/ONE.TXT" || { echo "empty: the file was not copied" >&2; exit 1; }
for d in d500 d5000; do
  "$tvn" --drive "C=$work/$d" --keys "$work/enter.keys" --dump "$work/out.txt" || true
  logfile=$(find "$work/$d" "$work/state" -maxdepth 4 -iname '*tnet.log' | head -1)
  [ -n "$logfile" ] || { echo "$d: no log file written" >&2; exit 1; }
  cp "$logfile" "$work/$d.log"
  $(run $d) || true
  cmp -s "$work/c/ONE.TXT" "$work/$d/ONE.TXT" || { echo "$d: the file was not copied" >&2; exit 1; }
  cmp -s "$logfile" "$work/$d.log" || { echo "$d: the log file was written again" >&2; exit 1; }
  grep -q 'Too many directories' "$work/out.txt" && { echo "$d: the map was scanned" >&2; exit 1; }
done

hyperfine -N --warmup 3 --ignore-failure --export-markdown "$work/logged.md" \
  --export-csv "$work/logged.csv" \
  -n "TVN copy to an empty drive" "$(run empty)" \
  -n "TVN copy to 500 directories with a valid log file" "$(run d500)" \
  -n "TVN copy to 5000 directories with a valid log file" "$(run d5000)"
cat "$work/logged.md"
awk -F, 'NR == 2 { empty = $4 } NR > 2 { printf "%s / empty drive: %.2f\n", $1, $4 / empty }' \
  "$work/logged.csv"
