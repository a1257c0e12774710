#!/usr/bin/env bash
# The main job: builds the library and runs the demo robot program against the simulated devices,
# first in C++, then the same program in Java through the native classes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/release_build.sh demo_robot demo_robot_java
build=build/release

echo "== C++ demo"
"./$build/examples/demo_robot"
echo
echo "== Java demo"
java -Xcheck:jni -Djava.library.path="$build" \
  -cp "$build/java/zorv_aldrith.jar:$build/examples/demo_robot.jar" DemoRobot
