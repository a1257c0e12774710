#!/usr/bin/env bash
# The whole test suite: every test under AddressSanitizer + UndefinedBehaviorSanitizer, then the
# threaded tests under ThreadSanitizer, then a plain build installed into a temporary prefix and used
# from outside the tree. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
run_suite() {  # <build dir> <sanitizer> [ctest arguments...]
  local dir=$1 sanitizer=$2
  shift 2
  # -O1 with line tables: sanitizer reports keep file and line, and the build takes half the time.
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZA_SANITIZER="$sanitizer" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DZA_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build "$dir"
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" "$@"
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:atexit_sleep_ms=0

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: all tests"
run_suite build/asan address
bash scripts/fuzz.sh
echo "== ThreadSanitizer: threaded tests"
run_suite build/tsan thread -L threaded
echo "== Installed library: CMake package, pkg-config and jar from a temporary prefix"
bash scripts/install_check.sh build/install
