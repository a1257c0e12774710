#!/usr/bin/env bash
# Builds and runs every benchmark program (optimised, no sanitizer).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DZA_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build/release
for b in build/release/bench/bench_*; do
  if [ -x "$b" ] && [ -f "$b" ]; then "$b"; fi
done
