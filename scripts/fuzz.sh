#!/usr/bin/env bash
# Builds the configuration-model fuzz target with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer straight from its sources, then runs it for a bounded time from the
# committed seed corpus. Any finding (crash, sanitizer report, leak, timeout) fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

cxx=${FUZZ_CXX:-$(command -v clang++-14 || command -v clang++)}
seconds=${FUZZ_SECONDS:-30}
out=build/fuzz
mkdir -p "$out/obj"

flags=(-std=c++20 -O1 -g -Wall -Wextra -Werror -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=all -fno-omit-frame-pointer -I. -Iinclude)
sources=(fuzz/config2_fuzz.cpp diagnostics/config2/*.cpp platform/string_util.cpp)

echo "== fuzz: building config2_fuzz with $cxx"
pids=()
objects=()
for src in "${sources[@]}"; do
  obj="$out/obj/$(echo "$src" | tr '/' '_').o"
  objects+=("$obj")
  "$cxx" "${flags[@]}" -c "$src" -o "$obj" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
"$cxx" "${flags[@]}" "${objects[@]}" -o "$out/config2_fuzz"

echo "== fuzz: running config2_fuzz for ${seconds}s"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$out/config2_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
  -print_final_stats=1 -artifact_prefix="$out/" "$work" fuzz/corpus/config2
