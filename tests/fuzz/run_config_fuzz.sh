#!/bin/sh
# Builds the Configuration block's fuzz target with clang (libFuzzer, AddressSanitizer, UBSan)
# and runs it for a bounded time. Usage: run_config_fuzz.sh SOURCE_DIR WORK_DIR [SECONDS]. Exits
# 0 when the fuzzer found nothing.
set -e
src=$1
work=$2
seconds=${3:-15}
. "$(dirname "$0")/fuzz_common.sh"
fuzz_build config_fuzz "$src/tests/fuzz/config_fuzz.cpp" "$src/config/config_file_fields.cpp" \
  "$src/tvn/listing/pattern.cpp"

# Seeds: the default field area, and one whose three text fields hold no NUL.
{ printf '\220*.*\000\000\000\000\000\000\000\000\000\000\000\000\001C'
  printf 'C:\\TARVO\\TVE.EXE'; head -c 45 /dev/zero
  printf 'C:\\TARVO\\TVN.HLP'; head -c 45 /dev/zero; } >"$work/seeds/default"
{ printf '\220'; printf '%013d' 0 | tr 0 '.'; printf '\000\000\001C'
  printf '%061d' 0 | tr 0 'E'; printf '%061d' 0 | tr 0 'H'; } >"$work/seeds/full"

fuzz_run config_fuzz "$seconds" -max_len=200
