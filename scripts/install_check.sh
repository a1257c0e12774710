#!/usr/bin/env bash
# Installs the library into a temporary prefix and uses it as a robot programmer would: builds and
# runs examples/installed through the CMake package (find_package), then builds the same program with
# the flags pkg-config gives, and runs a Java program over the installed jar. Fails on the first error.
#
# Usage: install_check.sh [--build-only] [build dir]   (default build/install; a plain build, no sanitizer)
# --build-only builds the library and stops: scripts/test.sh builds it ahead, while other phases run.
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=false
if [ "${1:-}" = --build-only ]; then build_only=true; shift; fi
build=${1:-build/install}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'echo "install check: FAILED (exit $?) at line $LINENO: $BASH_COMMAND" >&2' ERR
prefix=$work/prefix

fail() { echo "install check: FAILED: $*" >&2; exit 1; }

echo "== install check: building $build and installing into a temporary prefix"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZA_SANITIZER= -DBUILD_TESTING=OFF \
      -DZA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build"
if $build_only; then exit 0; fi
cmake --install "$build" --prefix "$prefix" >/dev/null

# GNUInstallDirs picks the library directory (lib, lib64 or lib/<multiarch>): find it by the .pc file.
pcfile=$(find "$prefix" -name zorv_aldrith.pc -path '*/pkgconfig/*')
[ -n "$pcfile" ] || fail "no zorv_aldrith.pc installed"
libdir=$(dirname "$(dirname "$pcfile")")

# The project's version names the files and the SONAME; pkg-config and the library report it too.
version=$(sed -n 's/^project(zorv_aldrith VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
major=${version%%.*}
[ -n "$version" ] || fail "no project version in CMakeLists.txt"

# The simulation libraries are those the families table names (protocol/device_families.h).
sim_libraries=$(python3 scripts/protocol_tables.py sim-libraries) || fail "the families table was not read"
[ -n "$sim_libraries" ] || fail "the families table names no simulation library"

echo "== install check: installed files (version $version)"
# shellcheck disable=SC2086  # the library files are a list of words
for f in libzorv_aldrith.so "libzorv_aldrith.so.$major" "libzorv_aldrith.so.$version" $sim_libraries; do
  [ -e "$libdir/$f" ] || fail "$libdir/$f missing"
done
[ -f "$prefix/include/zorv_aldrith/mot_controller.h" ] || fail "public headers missing"
jar=$prefix/share/java/zorv_aldrith.jar
[ -f "$jar" ] || fail "$jar missing"
readelf -d "$libdir/libzorv_aldrith.so.$version" | grep -qF "Library soname: [libzorv_aldrith.so.$major]" \
  || fail "SONAME is not libzorv_aldrith.so.$major"
# The product finds the simulation libraries beside it, without LD_LIBRARY_PATH.
deps=$(env -u LD_LIBRARY_PATH ldd "$libdir/libzorv_aldrith.so.$major")
if grep -q 'not found' <<<"$deps"; then fail "unresolved dependencies:"$'\n'"$deps"; fi
# shellcheck disable=SC2086  # the library files are a list of words
for f in $sim_libraries; do
  grep -qF "$f => $libdir/$f " <<<"$deps" || fail "$f does not resolve inside the prefix:"$'\n'"$deps"
done
echo "ok"

echo "== install check: examples/installed through find_package(zorv_aldrith)"
cmake -S examples/installed -B "$work/example" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
grep -q "^zorv_aldrith_DIR:PATH=$prefix/" "$work/example/CMakeCache.txt" \
  || fail "find_package did not take the package from the temporary prefix"
cmake --build "$work/example" >/dev/null
out=$(env -u LD_LIBRARY_PATH "$work/example/drive_motor") || fail "drive_motor failed:"$'\n'"$out"
echo "$out"
grep -qx "zorv_aldrith $version" <<<"$out" || fail "the library does not report version $version"

echo "== install check: the same program with pkg-config's flags"
export PKG_CONFIG_PATH=$libdir/pkgconfig
flags=$(pkg-config --cflags --libs zorv_aldrith)
echo "pkg-config --cflags --libs zorv_aldrith: $flags"
[ "$(pkg-config --modversion zorv_aldrith)" = "$version" ] || fail "pkg-config does not say version $version"
# shellcheck disable=SC2086  # the flags are a list of words
cc -std=c11 -Wall -Wextra -Wpedantic -Werror examples/installed/drive_motor.c $flags \
   -Wl,-rpath,"$(pkg-config --variable=libdir zorv_aldrith)" -o "$work/drive_motor_pkgconfig"
env -u LD_LIBRARY_PATH "$work/drive_motor_pkgconfig"

echo "== install check: the README's C program, as a reader copies it"
# The program between the README's markers, fences left out: the README cannot drift from what works.
sed -n '/<!-- readme-c-program begin -->/,/<!-- readme-c-program end -->/p' README.md \
  | sed '/^<!--/d; /^```/d' >"$work/readme_program.c"
[ -s "$work/readme_program.c" ] || fail "no C program between the README's markers"
# shellcheck disable=SC2086  # the flags are a list of words
cc -std=c11 -Wall -Wextra -Wpedantic -Werror "$work/readme_program.c" $flags \
   -Wl,-rpath,"$(pkg-config --variable=libdir zorv_aldrith)" -o "$work/readme_program"
env -u LD_LIBRARY_PATH "$work/readme_program"

echo "== install check: Java over the installed jar"
# -Xcheck:jni reports what it finds as warnings: any such line fails the check.
out=$(env -u LD_LIBRARY_PATH java -Xcheck:jni -Djava.library.path="$libdir" -cp "$jar" \
      examples/installed/ReadVersion.java 2>&1) || fail "the Java program failed:"$'\n'"$out"
echo "$out"
if grep -q WARNING <<<"$out"; then fail "the JVM warned"; fi

echo "== install check: the installed device server, until it lists its devices, then SIGTERM"
serve=$prefix/bin/zorv_aldrith_serve
[ -x "$serve" ] || fail "$serve missing"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
env -u LD_LIBRARY_PATH "$serve" "$port" >"$work/serve.log" 2>&1 &
serve_pid=$!
for _ in $(seq 600); do  # a minute at most
  if grep -q '"getdevices" lists all' "$work/serve.log" || ! kill -0 "$serve_pid" 2>/dev/null; then break; fi
  sleep 0.1
done
if ! grep -q '"getdevices" lists all' "$work/serve.log"; then
  kill "$serve_pid" 2>/dev/null || true
  fail "the device server did not list its devices:"$'\n'"$(cat "$work/serve.log")"
fi
kill -TERM "$serve_pid"
wait "$serve_pid" || fail "the device server did not end with 0 on SIGTERM:"$'\n'"$(cat "$work/serve.log")"
grep '^\[zorv_aldrith_serve\]' "$work/serve.log"

echo "== install check: memory that request bodies held comes back"
# The one place a server runs without a sanitizer, whose allocator would hide what this checks.
# shellcheck disable=SC2086  # the flags are a list of words
c++ -std=c++17 -Wall -Wextra -Werror -Itests/e2e tests/e2e/diag_host.cpp $flags \
    -Wl,-rpath,"$(pkg-config --variable=libdir zorv_aldrith)" -o "$work/diag_host"
env -u LD_LIBRARY_PATH DIAG_HOST="$work/diag_host" python3 tests/e2e/check_memory_comes_back.py \
  || fail "an idle server kept the memory of the bodies it had served"

echo "== install check: passed"
