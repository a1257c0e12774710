#!/usr/bin/env bash
# The whole test suite: every test under AddressSanitizer + UndefinedBehaviorSanitizer, then every
# fuzz target for a bounded time, then the threaded tests under ThreadSanitizer, then a plain build
# installed into a temporary prefix and used from outside the tree. Installs what is missing first,
# and closes with how long each phase took.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
phase_report=()
current_phase=
report_phases() {
  local rc=$?
  # A failed run leaves no build of the installed library behind it.
  if [ -n "${install_build:-}" ] && kill -0 "$install_build" 2>/dev/null; then kill -- "-$install_build" 2>/dev/null || true; fi
  [ -n "$current_phase" ] && phase_report+=("$(printf '%-44s FAILED after %ss' "$current_phase" $((SECONDS - phase_start)))")
  echo "== Phase times"
  printf '  %s\n' "${phase_report[@]}"
  printf '  %-44s %ss\n' "total" "$SECONDS"
  exit "$rc"
}
trap report_phases EXIT
phase() {  # <name> <command...>: runs one phase and records its time
  current_phase=$1
  phase_start=$SECONDS
  shift
  echo "== $current_phase"
  "$@"
  phase_report+=("$(printf '%-44s %ss' "$current_phase" $((SECONDS - phase_start)))")
  current_phase=
}

configure() {  # <build dir> <sanitizer>
  # -O1 with line tables: sanitizer reports keep file and line, and the build takes half the time.
  # lld links the test executables in half the time of the default linker; the installed library
  # keeps the default one.
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZA_SANITIZER="$2" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DZA_BUILD_BENCHMARKS=OFF >/dev/null
}
build() { configure "$1" "$2" && cmake --build "$1"; }
run_tests() {  # <build dir> [ctest arguments...]
  local dir=$1
  shift
  # Two cases per core: many wait most of their time for a simulated device's answer or a server's
  # reply in real time (an e2e suite for a minute and more), and one per core leaves the cores idle.
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$((jobs * 2))" "$@"
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:atexit_sleep_ms=0

phase "setup" bash scripts/setup.sh
phase "AddressSanitizer + UBSan: build" build build/asan address

# No optimised build exists otherwise: the installed library is built at the lowest priority while the
# tests and the fuzzers run, on the cores their waits and the single-threaded fuzzers leave idle.
install_log=build/install_build.log
mkdir -p build
setsid nice -n 19 bash scripts/install_check.sh --build-only build/install >"$install_log" 2>&1 &
install_build=$!

phase "AddressSanitizer + UBSan: all tests" run_tests build/asan
# Ten seconds a target: each replays its committed corpus, which holds every finding so far, and then
# explores a while; a longer hunt is `bash scripts/fuzz.sh` by hand (FUZZ_SECONDS).
phase "fuzz: build and run every target" env FUZZ_SECONDS=10 bash scripts/fuzz.sh
phase "ThreadSanitizer: build" build build/tsan thread
phase "ThreadSanitizer: threaded tests" run_tests build/tsan -L threaded
wait_install_build() {
  local rc=0
  wait "$install_build" || rc=$?
  install_build=
  [ "$rc" -eq 0 ] || { cat "$install_log"; return "$rc"; }
}
phase "installed library: waiting for its build" wait_install_build
phase "installed library: CMake package, pkg-config and jar" bash scripts/install_check.sh build/install
