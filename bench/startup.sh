#!/bin/sh
# TVN's start on an empty host directory, headless, up to its first key wait, side by side with
# ls of the same directory; and the resident memory of TVN waiting at a key on an 800-file
# directory in a real terminal (tmux), read from /proc.
#   bench/startup.sh BUILD_DIR     (BUILD_DIR holds bin/tvn, a release build: make build)
set -e
build=${1:-build}
tvn="$build/bin/tvn"
command -v hyperfine >/dev/null || { echo "hyperfine is not installed" >&2; exit 1; }
command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 1; }
[ -x "$tvn" ] || { echo "$tvn is missing: run make build" >&2; exit 1; }
tvn=$(cd "$(dirname "$tvn")" && pwd)/$(basename "$tvn")
work=$(mktemp -d)
session="tvn-bench-$$"
trap 'tmux kill-session -t "$session" 2>/dev/null; rm -rf "$work"' EXIT

mkdir "$work/empty" "$work/files"
i=1
while [ $i -le 800 ]; do
  : >"$work/files/F$(printf '%03d' $i).DAT"
  i=$((i + 1))
done
: >"$work/keys"

hyperfine -N --warmup 10 --ignore-failure --export-markdown "$work/startup.md" \
  -n "TVN, empty host directory" \
  "$tvn --drive C=$work/empty --keys $work/keys --dump $work/out.txt" \
  -n "ls, empty host directory" "ls $work/empty"
cat "$work/startup.md"

tmux new-session -d -s "$session" -x 80 -y 25 "$tvn --drive C=$work/files"
sleep 2
pid=$(tmux list-panes -t "$session" -F '#{pane_pid}')
echo "TVN waiting at a key on 800 files in tmux: $(grep VmRSS /proc/"$pid"/status)"
