#!/bin/sh
# TVN in a real terminal (tmux), timed from the key that starts the work to the screen that shows
# its end, side by side with the same work headless and with a peer:
#   - Copy Tagged of 502 files / 52 MB (two of 22.5 MB, 500 of 10 KB) host to host, against the
#     other file manager's own copy in tmux (mc: select all, F5, RETURN) and TVN headless;
#   - Find with no pause over 550 directories / 20,000 files of a host tree, against headless;
#   - Print of a 1 MB file to --printer FILE;
#   - the CPU TVN uses while it waits at the main screen and at the status screen (its clock
#     running), over 10 s each.
#   bench/terminal.sh BUILD_DIR     (BUILD_DIR holds bin/tvn, a release build: make build)
#
# Each timed run gets a tmux server of its own (80 x 25) and a fresh destination after the writes
# of the run before reached the disk (sync). The end is seen by polling the pane (a few ms a
# look). The headless span is the whole run less a run that stops right before the starting key,
# so that both sides leave out the start-up; the pane's own round trip for a key that only shows
# a new screen is measured too (the floor of a timing in tmux). Every result is checked: each
# copied file against its source, Find's report, the printout byte for byte. RUNS (default 5)
# runs each; medians.
# Needs tmux and mc (apt-get install tmux mc); TVN keeps its state under a scratch directory.
. "$(dirname "$0")/tvn_bench.inc"
command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 1; }
command -v mc >/dev/null || { echo "mc is not installed (apt-get install mc)" >&2; exit 1; }
runs=${RUNS:-5}
server="tvn-bench-$$"
T="tmux -L $server -f /dev/null"
trap '$T kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/state"
# What TVN and mc keep for themselves goes below the scratch directory.
envs="HOME=$work/home XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/home/.config"
envs="$envs XDG_DATA_HOME=$work/home/.local/share XDG_CACHE_HOME=$work/home/.cache"
tvn_without_log_files "$work/tvn"
tvn="$work/tvn"

now_ms() { date +%s%3N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
pane_start() {  # a fresh server running the command (which stays for a while after it ends)
  $T kill-server 2>/dev/null || true
  while $T has-session 2>/dev/null; do sleep 0.05; done
  $T new-session -d -x 80 -y 25 "env $envs $1; sleep 600"
}
screen() { $T capture-pane -p 2>/dev/null; }
# Waits (at most 120 s) until the pane shows the text (a grep -E pattern).
wait_for() {
  deadline=$(($(now_ms) + 120000))
  until screen | grep -qE "$1"; do
    [ "$(now_ms)" -lt "$deadline" ] || { echo "no \"$1\" on the screen:" >&2; screen >&2; exit 1; }
  done
}
# Sends the key and prints the milliseconds until the pane shows the text.
timed() {
  t0=$(now_ms)
  $T send-keys "$1"
  wait_for "$2"
  echo $(($(now_ms) - t0))
}
keys() { for k in "$@"; do $T send-keys "$k"; done; }
pane_pid() {  # the program the pane's shell runs
  cat "/proc/$($T display -p '#{pane_pid}')/task/$($T display -p '#{pane_pid}')/children" | cut -d' ' -f1
}
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
# The median of the first command of hyperfine's last export, in ms.
json_median_ms() {
  awk -F: '/"median"/ { gsub(/[ ,]/, "", $2); printf "%.1f\n", $2 * 1000; exit }' "$work/h.json"
}
# Headless: the median of whole runs, in ms.
headless_ms() { # keys-file drive-arguments...
  k=$1
  shift
  hyperfine -N --runs "$runs" --warmup 1 --ignore-failure --export-json "$work/h.json" \
    "$tvn $* --keys $k --dump $work/out.txt" >/dev/null
  json_median_ms
}

# --- Copy Tagged --------------------------------------------------------------------------------
make_copy_files "$work/src" A
# Every source file in the destination, byte for byte.
same_files() {
  [ "$(ls "$2" | grep -c -E '\.(BIN|DAT)$')" -eq 502 ] || { echo "$3: not every file copied" >&2; exit 1; }
  for f in "$1"/*; do cmp -s "$f" "$2/$(basename "$f")" || { echo "$3: $f differs" >&2; exit 1; }; done
}
fresh() { rm -rf "$1" && mkdir "$1" && sync; }

: >"$work/tvn.ms"
: >"$work/mc.ms"
n=0
while [ $n -lt "$runs" ]; do
  fresh "$work/dst"
  pane_start "$tvn --drive C=$work/src --drive D=$work/dst"
  wait_for 'F6- DOS Cmd'
  keys T A C T D Enter
  wait_for 'Overwrite existing files'
  timed Y 'F6- DOS Cmd' >>"$work/tvn.ms"
  same_files "$work/src" "$work/dst" "TVN in tmux"

  fresh "$work/dst"
  pane_start "mc -u -a $work/src $work/dst"
  wait_for '10Quit'
  $T send-keys +
  wait_for 'Select'
  $T send-keys -l '*'
  $T send-keys Enter
  wait_for 'B in 502 files'
  $T send-keys F5
  wait_for 'Copy 502 files'
  # The end: no progress box, and the destination panel lists the files beside the source's.
  t0=$(now_ms)
  $T send-keys Enter
  deadline=$(($(now_ms) + 120000))
  until screen | grep -qE 'A0001\.DAT.*A0001\.DAT' && ! screen | grep -q 'Files processed'; do
    [ "$(now_ms)" -lt "$deadline" ] || { echo "mc did not end its copy" >&2; screen >&2; exit 1; }
  done
  echo $(($(now_ms) - t0)) >>"$work/mc.ms"
  same_files "$work/src" "$work/dst" "mc in tmux"
  n=$((n + 1))
done
$T kill-server

printf '"T" "A" "C" "T" "D" Enter "Y" Wait*2000\n' >"$work/copy.keys"
printf '"T" "A" "C" "T" "D" Enter\n' >"$work/copy-start.keys"
fresh "$work/dst"
"$tvn" --drive "C=$work/src" --drive "D=$work/dst" --keys "$work/copy.keys" --dump "$work/out.txt" || true
same_files "$work/src" "$work/dst" "TVN headless"
# Each run on an empty destination after the writes of the run before reached the disk (the
# preparation needs a shell, and so the runs go through one too; hyperfine takes its cost off).
hyperfine --runs "$runs" --warmup 1 --ignore-failure \
  --prepare "rm -rf $work/dst && mkdir $work/dst && sync" --export-json "$work/h.json" \
  "$tvn --drive C=$work/src --drive D=$work/dst --keys $work/copy.keys --dump $work/out.txt" >/dev/null
copy_full=$(json_median_ms)
fresh "$work/dst"
copy_start=$(headless_ms "$work/copy-start.keys" --drive "C=$work/src" --drive "D=$work/dst")
copy_headless=$(echo "$copy_full $copy_start" | awk '{ printf "%.1f", $1 - $2 }')
copy_tmux=$(median <"$work/tvn.ms")
copy_mc=$(median <"$work/mc.ms")

# --- Find ---------------------------------------------------------------------------------------
make_find_tree "$work/tree"
found() {  # Find's report: the match in its directory, and the closing line
  grep -q 'Finished with FIND' "$1" && grep -q 'F0000777.TXT' "$1" &&
    grep -q 'Searching: *C:\\TOP' "$1" || { echo "$2: Find's report is not whole" >&2; cat "$1" >&2; exit 1; }
}
: >"$work/find.ms"
n=0
while [ $n -lt "$runs" ]; do
  pane_start "$tvn --drive C=$work/tree"
  wait_for 'F6- DOS Cmd'
  $T send-keys F
  wait_for 'Find File'
  $T send-keys -l F0000777
  $T send-keys Enter
  wait_for 'Pause when a match is found'
  timed N 'Finished with FIND' >>"$work/find.ms"
  screen >"$work/find.txt"
  found "$work/find.txt" "TVN in tmux"
  n=$((n + 1))
done
$T kill-server
# Enough Waits after N that no key can come before the walk ends, whatever the tree.
printf 'F "F0000777" Enter N Wait*100000\n' >"$work/find.keys"
printf 'F "F0000777" Enter\n' >"$work/find-start.keys"
"$tvn" --drive "C=$work/tree" --keys "$work/find.keys" --dump "$work/find.txt" || true
found "$work/find.txt" "TVN headless"
find_full=$(headless_ms "$work/find.keys" --drive "C=$work/tree")
find_start=$(headless_ms "$work/find-start.keys" --drive "C=$work/tree")
find_headless=$(echo "$find_full $find_start" | awk '{ printf "%.1f", $1 - $2 }')
find_tmux=$(median <"$work/find.ms")

# --- Print --------------------------------------------------------------------------------------
mkdir "$work/p"
head -c 1048576 /dev/urandom >"$work/p/DATA.BIN"
{ cat "$work/p/DATA.BIN"; printf '\f'; } >"$work/expected.prn"
: >"$work/print.ms"
n=0
while [ $n -lt "$runs" ]; do
  rm -f "$work/lpt1"
  pane_start "$tvn --drive C=$work/p --printer $work/lpt1"
  wait_for 'F6- DOS Cmd'
  keys P H
  wait_for 'Press RETURN to start printing'
  timed Enter 'F6- DOS Cmd' >>"$work/print.ms"
  $T kill-server
  cmp -s "$work/expected.prn" "$work/lpt1" || { echo "the printout is not the file" >&2; exit 1; }
  n=$((n + 1))
done
print_tmux=$(median <"$work/print.ms")

# --- Waiting ------------------------------------------------------------------------------------
pane_start "$tvn --drive C=$work/p"
wait_for 'F6- DOS Cmd'
# The measuring floor: a key whose work is nothing but a new screen (F2, the status screen) takes
# this long from send-keys to the pane showing it.
: >"$work/floor.ms"
n=0
while [ $n -lt "$runs" ]; do
  timed F2 'Current Startup Drive' >>"$work/floor.ms"
  $T send-keys Escape
  wait_for 'F6- DOS Cmd'
  n=$((n + 1))
done
floor=$(median <"$work/floor.ms")
pid=$(pane_pid)
a=$(cpu_ticks "$pid")
sleep 10
b=$(cpu_ticks "$pid")
$T send-keys F2
wait_for 'Current Startup Drive'
c=$(cpu_ticks "$pid")
sleep 10
d=$(cpu_ticks "$pid")
$T kill-server
hz=$(getconf CLK_TCK)

echo "Copy Tagged 502 files / 52 MB, host to host (ms, medians of $runs):"
echo "  TVN in tmux $copy_tmux, TVN headless $copy_headless (whole run $copy_full), mc's copy in tmux $copy_mc"
echo "$copy_tmux $copy_headless $copy_mc $floor" | awk '{ printf "  tmux / headless %.2f (goal <= 1.2), tmux / mc %.2f (goal <= 1.0); less the measuring floor of %s ms: %.2f\n", $1 / $2, $1 / $3, $4, ($1 - $4) / $2 }'
echo "Find over 550 directories / 20,000 files (ms): TVN in tmux $find_tmux, headless $find_headless (whole run $find_full)"
echo "$find_tmux $find_headless $floor" | awk '{ printf "  tmux / headless %.2f (goal <= 1.2); less the measuring floor: %.2f\n", $1 / $2, ($1 - $3) / $2 }'
echo "Print of 1 MB to a file in tmux: $print_tmux ms (goal <= 2000)"
echo "$a $b $c $d $hz" | awk '{ printf "CPU while waiting, 10 s each: main screen %.1f%%, status screen %.1f%% of a core (goal <= 2%%)\n", ($2 - $1) * 100 / $5 / 10, ($4 - $3) * 100 / $5 / 10 }'
