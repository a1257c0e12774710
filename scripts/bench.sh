#!/usr/bin/env bash
# Builds and runs every benchmark program (optimised, no sanitizer). Each prints the machine's load
# first: the ratios mean something only when the machine is otherwise quiet.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DZA_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build/release
for b in build/release/bench/bench_*; do
  if [ -x "$b" ] && [ -f "$b" ]; then echo "== $(basename "$b") (load: $(cut -d' ' -f1-3 /proc/loadavg))"; "$b"; fi
done
