#!/bin/sh
# Builds the log-file fuzz target with clang (libFuzzer, AddressSanitizer, UBSan) and runs it for
# a bounded time. Usage: run_log_file_fuzz.sh SOURCE_DIR WORK_DIR [SECONDS]. Exits 0 when the
# fuzzer found nothing.
set -e
src=$1
work=$2
seconds=${3:-30}
. "$(dirname "$0")/fuzz_common.sh"
fuzz_build log_file_fuzz "$src/tests/fuzz/log_file_fuzz.cpp" "$src/tvn/tree/log_file.cpp" \
  "$src/tvn/tree/node_name.cpp"

# Seeds: a map of the root alone, and one of the root with A and A\B.TX.
node() {  # name (11 bytes, octal escapes allowed) depth
  printf "$1"; printf '\000\000\000\000'; printf "\\$(printf %03o "$2")"; printf '\000\000\040'
}
{ printf '\000\000\000\000\000\000\000'; node '\\(ROOT)\000   ' 0; } >"$work/seeds/root"
{ printf '\000\000\000\002\000\000\000'; node '\\(ROOT)\000   ' 0; node 'A          ' 1
  node 'B       TX ' 2; } >"$work/seeds/tree"
for s in root tree; do truncate -s 10457 "$work/seeds/$s"; done

fuzz_run log_file_fuzz "$seconds" -max_len=10500
