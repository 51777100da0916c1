# Sourced by the fuzz test scripts, with $src (the source folder) and $work (the work folder)
# set: builds a fuzz target with clang (libFuzzer, AddressSanitizer, UBSan) and runs it for a
# bounded time on its corpus and seeds. The scripts exit 0 when the fuzzer found nothing.
mkdir -p "$work/seeds" "$work/corpus"

fuzz_build() {  # target source...
  target=$1
  shift
  ${FUZZ_CXX:-clang++} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined \
    -fno-sanitize-recover=undefined -I"$src" "$@" -o "$work/$target"
}

fuzz_run() {  # target seconds [libFuzzer option...]
  target=$1
  seconds=$2
  shift 2
  "$work/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "$@" \
    -print_final_stats=1 "$work/corpus" "$work/seeds"
}
