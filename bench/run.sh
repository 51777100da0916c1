#!/bin/sh
# Runs every benchmark script of bench/ against a Release build: bench/run.sh BUILD_DIR
set -e
build=${1:-build/bench}
for script in "$(dirname "$0")"/*.sh; do
  [ "$(basename "$script")" = run.sh ] && continue
  echo "== $(basename "$script")"
  sh "$script" "$build"
done
