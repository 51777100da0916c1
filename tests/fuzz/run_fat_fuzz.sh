#!/bin/sh
# Builds the FAT fuzz target with clang (libFuzzer, AddressSanitizer, UBSan) and runs it for a
# bounded time on seeds made by mkfs.fat and mtools. Usage: run_fat_fuzz.sh SOURCE_DIR WORK_DIR
# SECONDS SOURCE... (the target's sources, as tests/fuzz/CMakeLists.txt lists them). Exits 0 when
# the fuzzer found nothing.
set -e
src=$1
work=$2
seconds=$3
shift 3
PATH="$PATH:/usr/sbin:/sbin"
. "$(dirname "$0")/fuzz_common.sh"
fuzz_build fat_fuzz "$@"

# Seeds: the system area and first clusters of populated images, behind their selector byte.
seed() {  # selector image name
  { printf "\\$(printf %03o "$1")"; head -c 40000 "$2"; } >"$work/seeds/$3"
}
t="$work/img"
mkdir -p "$t"
printf 'hello\r\n' >"$t/a.txt"
head -c 9000 /dev/zero | tr '\0' 'z' >"$t/Long Name File.txt"
make_image() {  # name selector mkfs-options kilobytes
  rm -f "$t/$1"
  mkfs.fat -C --invariant $3 "$t/$1" "$4" >/dev/null
  MTOOLS_SKIP_CHECK=1 mmd -i "$t/$1" ::/DOS ::/DOS/UTIL
  MTOOLS_SKIP_CHECK=1 mcopy -i "$t/$1" "$t/a.txt" "$t/Long Name File.txt" ::/DOS/
  MTOOLS_SKIP_CHECK=1 mcopy -i "$t/$1" "$t/a.txt" ::/DOS/UTIL/lower.txt
  seed "$2" "$t/$1" "$1"
}
make_image f160 0 "-F 12" 160
make_image f360 1 "-F 12 -r 16" 360
make_image f1440 2 "-F 12" 1440
make_image f16 3 "-F 16 -s 1" 2170
make_image p16 7 "-F 16 -s 1" 2160

fuzz_run fat_fuzz "$seconds"
