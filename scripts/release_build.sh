#!/usr/bin/env bash
# Builds the given targets in the release build (build/release: optimised, no tests, no benchmarks),
# after installing what a fresh Debian machine lacks. The demo and the device server build through it.
#
# Usage: release_build.sh <target>...
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DZA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target "$@"
