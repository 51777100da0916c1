#!/bin/sh
# Builds the undo-journal fuzz target with clang (libFuzzer, AddressSanitizer, UBSan) and runs it
# for a bounded time on a seed of whole records. Usage: run_undo_journal_fuzz.sh SOURCE_DIR
# WORK_DIR SECONDS SOURCE... (the target's sources, as tests/fuzz/CMakeLists.txt lists them).
# Exits 0 when the fuzzer found nothing.
set -e
src=$1
work=$2
seconds=$3
shift 3
. "$(dirname "$0")/fuzz_common.sh"
fuzz_build undo_journal_fuzz "$@"

# Seed: the header of a record of 16 old bytes at offset 512, the bytes and room for the
# checksum (the target puts it right on its second reading).
{ printf '\001\000\000\000\020\000\000\000\000\002\000\000\000\000\000\000'
  printf '\000\000\000\000\000\000\000\000'; head -c 20 /dev/zero; } >"$work/seeds/record"

fuzz_run undo_journal_fuzz "$seconds"
