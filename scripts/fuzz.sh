#!/usr/bin/env bash
# Builds every fuzz target with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer straight
# from its sources, then runs each for a bounded time from its committed seed corpus
# (fuzz/corpus/<target>). Any finding (crash, sanitizer report, failed property, leak, timeout)
# fails the script. Targets run side by side, one per core, each output shown whole only when it
# fails. FUZZ_SECONDS is the time per target; FUZZ_TARGETS picks some of them.
set -euo pipefail
cd "$(dirname "$0")/.."

cxx=${FUZZ_CXX:-$(command -v clang++-14 || command -v clang++)}
seconds=${FUZZ_SECONDS:-20}
out=build/fuzz
mkdir -p "$out/obj"

# Line tables only: a finding's stack keeps file and line, and the objects build faster.
flags=(-std=c++20 -O1 -g1 -Wall -Wextra -Werror -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=all -fno-omit-frame-pointer -I. -Iinclude)

# Each target: its sources besides fuzz/<target>_fuzz.cpp, and the longest input it is given.
declare -A sources max_len
sources[config2]="diagnostics/config2/*.cpp diagnostics/config2/*/*.cpp protocol/unit_names.cpp platform/string_util.cpp"
max_len[config2]=8192
sources[config_schema]="diagnostics/config2/schema/config_schema_codec.cpp diagnostics/config2/schema/configs_match_by_schema.cpp diagnostics/config2/schema/*_config_schema.cpp"
max_len[config_schema]=8192
request_reader="networking/http_request.cpp networking/http_request_reader.cpp networking/body_budget.cpp
  networking/mapped_buffer.cpp"
sources[http_request_reader]="$request_reader"
max_len[http_request_reader]=8192
sources[http_headers]="$request_reader"
max_len[http_headers]=4096
sources[query]="diagnostics/control/query.cpp platform/string_util.cpp"
max_len[query]=2048
sources[multipart]="diagnostics/http/multipart.cpp platform/string_util.cpp"
max_len[multipart]=8192
# The handler runs with scripted devices and without the CAN platform (see json_handler_fuzz.cpp).
sources[json_handler]="networking/*.cpp diagnostics/http/json_server.cpp diagnostics/control/query.cpp diagnostics/http/multipart.cpp
  diagnostics/http/json_server_device_actions.cpp diagnostics/http/json_server_config_actions.cpp diagnostics/http/zorv_file.cpp
  diagnostics/backend/files/trusted_directory.cpp
  diagnostics/http/json_server_self_test.cpp diagnostics/http/json_server_upgrade_actions.cpp diagnostics/http/device_queue.cpp
  diagnostics/config2/*.cpp diagnostics/config2/*/*.cpp protocol/unit_names.cpp
  diagnostics/control/control.cpp diagnostics/control/plotter.cpp diagnostics/control/plot_store.cpp protocol/status_frame_scrambling.cpp
  diagnostics/backend/diag_error_code.cpp diagnostics/backend/diag_log.cpp platform/string_util.cpp platform/console_print.cpp
  platform/clock.cpp platform/worker.cpp"
max_len[json_handler]=8192
sources[device_records]="diagnostics/backend/files/qfw_file.cpp diagnostics/backend/records/device_record.cpp diagnostics/backend/records/device_info.cpp
  diagnostics/backend/records/device_record_reply.cpp diagnostics/backend/diag_error_code.cpp diagnostics/backend/diag_log.cpp platform/console_print.cpp
  networking/*.cpp platform/string_util.cpp platform/clock.cpp platform/worker.cpp"
max_len[device_records]=8192
sources[music_file]="lowlevel/orchestra_music.cpp"
max_len[music_file]=4096
sources[tp_session]="diagnostics/transport/tp_session.cpp"
max_len[tp_session]=4096
all_targets="config2 config_schema http_request_reader http_headers query multipart json_handler device_records
  music_file tp_session"
targets=${FUZZ_TARGETS:-$all_targets}

object_of() { echo "$out/obj/$(echo "$1" | tr '/' '_').o"; }

# Every source once, a few at a time.
echo "== fuzz: building $targets with $cxx"
declare -A wanted
for target in $targets; do
  for src in fuzz/${target}_fuzz.cpp ${sources[$target]}; do wanted[$src]=1; done
done
pids=()
for src in "${!wanted[@]}"; do
  "$cxx" "${flags[@]}" -c "$src" -o "$(object_of "$src")" &
  pids+=($!)
  if (( ${#pids[@]} >= $(nproc) )); then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
done
for pid in "${pids[@]}"; do wait "$pid"; done
for target in $targets; do
  objects=()
  for src in fuzz/${target}_fuzz.cpp ${sources[$target]}; do objects+=("$(object_of "$src")"); done
  "$cxx" "${flags[@]}" "${objects[@]}" -o "$out/${target}_fuzz"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
declare -A running=()
failed=()
reap_one() {  # waits for one running target and reports it
  local pid rc=0
  wait -n -p pid || rc=$?
  local target=${running[$pid]}
  unset "running[$pid]"
  if [ "$rc" -eq 0 ]; then
    echo "== fuzz: ${target}_fuzz passed ($(grep -h -m1 'stat::number_of_executed_units' "$work/$target.log" || echo 'no stats'))"
  else
    echo "== fuzz: ${target}_fuzz FAILED (exit $rc):"
    cat "$work/$target.log"
    failed+=("$target")
  fi
}
echo "== fuzz: running every target for ${seconds}s, $(nproc) at a time"
for target in $targets; do
  mkdir -p "$work/$target"
  "$out/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="${max_len[$target]}" \
    -print_final_stats=1 -artifact_prefix="$out/${target}-" "$work/$target" "fuzz/corpus/$target" \
    >"$work/$target.log" 2>&1 &
  running[$!]=$target
  while (( ${#running[@]} >= $(nproc) )); do reap_one; done
done
while (( ${#running[@]} > 0 )); do reap_one; done
if (( ${#failed[@]} > 0 )); then
  echo "== fuzz: failed: ${failed[*]}"
  exit 1
fi
