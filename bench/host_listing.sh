#!/bin/sh
# TVN listing host directories headless (DOS mode: find first and find next over the host
# drive), side by side with ls on equal work: 800 files of 8.3 names (TVN's entry pool holds
# 800, each with its status: against ls -l), 20,000 long names sharing a prefix (every one needs
# an alias) and 50,000 files. The larger directories overflow the pool, so TVN lists the first
# 800 and ends on its "Not enough space" message after the host drive has given every name its
# DOS name: names only beyond 800, against ls -f (names, unsorted, no status). The script runs
# dry at the end (exit status 3, hence --ignore-failure).
#   bench/host_listing.sh BUILD_DIR     (BUILD_DIR holds bin/tvn, a release build: make build)
. "$(dirname "$0")/tvn_bench.inc"
# Log files off: start-up writes nothing into the directory listed.
tvn_without_log_files "$work/tvn-nolog"
tvn="$work/tvn-nolog"

mkdir "$work/f800" "$work/long20k" "$work/f50k" "$work/empty"
(cd "$work/f800" && seq -w 1 800 | sed 's/^/F/; s/$/.DAT/' | xargs touch)
(cd "$work/long20k" && seq -w 1 20000 | sed 's/^/a_very_long_shared_prefix_/; s/$/.text/' |
  xargs touch)
(cd "$work/f50k" && seq -w 1 50000 | sed 's/^/F/; s/$/.DAT/' | xargs touch)
echo 'Enter Enter' >"$work/keys"

# What TVN shows: the pool's message (a full pool of 800 gives it too), then, after RETURN, the
# 800 entries it read. The message box flushes the keys typed before it shows, which drops the
# script's first RETURN (every key of a script is typed ahead): hence two.
for d in f800 long20k f50k; do
  "$tvn" --drive "C=$work/$d" --keys /dev/null --dump "$work/out.txt" || true
  grep -q 'Not enough space' "$work/out.txt" || { echo "TVN did not fill its pool on $d" >&2; exit 1; }
  "$tvn" --drive "C=$work/$d" --keys "$work/keys" --dump "$work/out.txt" || true
  grep -q '║ 800║ Files' "$work/out.txt" || { echo "TVN did not list 800 entries of $d" >&2; exit 1; }
done

hyperfine -N --warmup 3 --ignore-failure --export-markdown "$work/host.md" \
  -n "TVN, 800 files" "$tvn --drive C=$work/f800 --keys $work/keys --dump $work/out.txt" \
  -n "ls -l, 800 files" "ls -l $work/f800" \
  -n "TVN, 20,000 long names" "$tvn --drive C=$work/long20k --keys $work/keys --dump $work/out.txt" \
  -n "ls -f, 20,000 long names" "ls -f $work/long20k" \
  -n "TVN, 50,000 files" "$tvn --drive C=$work/f50k --keys $work/keys --dump $work/out.txt" \
  -n "ls -f, 50,000 files" "ls -f $work/f50k"
cat "$work/host.md"

[ -x /usr/bin/time ] || { echo "/usr/bin/time is not installed: no memory figures" >&2; exit 0; }
resident() {
  /usr/bin/time -f %M -o "$work/rss" "$tvn" --drive "C=$1" --keys "$work/keys" --dump "$work/out.txt" \
    >/dev/null 2>&1 || true
  tail -n 1 "$work/rss"
}
empty_kb=$(resident "$work/empty")
full_kb=$(resident "$work/f50k")
echo "Resident: empty directory $empty_kb KB, 50,000 files $full_kb KB," \
  "$(( (full_kb - empty_kb) * 1024 / 50000 )) bytes per entry"
