#!/bin/sh
# Builds the help-file fuzz target with clang (libFuzzer, AddressSanitizer, UBSan) and runs it
# for a bounded time, seeded with the built TVN.HLP. Usage: run_help_fuzz.sh SOURCE_DIR WORK_DIR
# HELP_FILE [SECONDS]. Exits 0 when the fuzzer found nothing.
set -e
src=$1
work=$2
help=$3
seconds=${4:-20}
. "$(dirname "$0")/fuzz_common.sh"
fuzz_build help_fuzz "$src/tests/fuzz/help_fuzz.cpp" "$src/tvn/help/help_file.cpp"
cp "$help" "$work/seeds/TVN.HLP"
fuzz_run help_fuzz "$seconds" -max_len=70000
