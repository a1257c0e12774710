#!/usr/bin/env bash
# The main job: builds the library and runs the demo robot program against the simulated devices.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release --target demo_robot
./build/release/examples/demo_robot
