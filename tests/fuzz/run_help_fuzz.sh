#!/bin/sh
# Builds the help-file fuzz target with clang (libFuzzer, AddressSanitizer, UBSan) and runs it
# for a bounded time, seeded with the built TVN.HLP. Usage: run_help_fuzz.sh SOURCE_DIR WORK_DIR
# HELP_FILE [SECONDS]. Exits 0 when the fuzzer found nothing.
set -e
src=$1
work=$2
help=$3
seconds=${4:-20}
mkdir -p "$work/seeds" "$work/corpus"
cxx=${FUZZ_CXX:-clang++}
$cxx -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$src" "$src/tests/fuzz/help_fuzz.cpp" "$src/tvn/help/help_file.cpp" -o "$work/help_fuzz"
cp "$help" "$work/seeds/TVN.HLP"
"$work/help_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=70000 \
  -print_final_stats=1 "$work/corpus" "$work/seeds"
