#!/usr/bin/env bash
# Serves the simulated devices that the README's requests address (examples/serve_devices.cpp): the
# library's diagnostics server on port 1250, or the port given, until Ctrl-C or SIGTERM. Builds the
# program in the release build first, as scripts/demo.sh builds the demo.
#
# Usage: serve.sh [port]
# With ZA_SERVE_BUILD=<build folder> it builds nothing and runs the program already built in that
# folder: the README-requests test runs this command so, against the build under test.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ZA_SERVE_BUILD:-}
if [ -z "$build" ]; then
  build=build/release
  bash scripts/release_build.sh zorv_aldrith_serve
fi
exec "$build/examples/zorv_aldrith_serve" "$@"
