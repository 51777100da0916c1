#!/bin/sh
# The F8 sort of an 800-entry window by every method and direction, list redrawn (bench/sort_bench,
# Google Benchmark).
#   bench/sort.sh BUILD_DIR     (BUILD_DIR holds bin/sort_bench, a Release build)
set -e
build=${1:-build/bench}
tool="$build/bin/sort_bench"
[ -x "$tool" ] || { echo "$tool is missing: build with -DTVN_BENCH=ON" >&2; exit 1; }
"$tool" --benchmark_min_time=0.2
