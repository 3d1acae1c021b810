#!/usr/bin/env bash
# Builds every configuration and runs every test: the release build, the
# AddressSanitizer and UndefinedBehaviorSanitizer build, the 32-bit x86
# build whose results must equal the 64-bit ones bit for bit, the thread
# tests under ThreadSanitizer, and each fuzzer for a bounded time
# (FERROWIND_FUZZ_SECONDS, 60 by default).
set -euo pipefail
cd "$(dirname "$0")/.."

# What the tests and the other configurations need beyond the build: on a
# machine set up for the build alone (the README's quick start), the rest.
bash tools/install-deps.sh

# FERROWIND_JOBS caps the parallel jobs on a shared machine.
jobs=${FERROWIND_JOBS:-$(nproc)}
run_preset() {
  local preset=$1
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
}

# The Windows DLLs and their block hosts; the release tests check them
# (exports, imports, blocks under wine) and must not skip that here.
build_preset() {
  echo "== $1"
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
}
build_preset win64
build_preset win32
export FERROWIND_REQUIRE_WINDOWS=1
# install-deps installs emscripten, node and chromium: the web page's tests
# must not skip either.
export FERROWIND_REQUIRE_WEB=1
# The release tests make and check the packages and archives, and install the
# Debian package in a clean Debian 12 root (debootstrap: root and the network,
# cached in /var/cache/ferrowind).
export FERROWIND_CLEAN_ROOT=1

run_preset release
run_preset asan
run_preset m32

echo "== tsan"
# The thread tests of the plug-ins, and the Python module's, which its thread
# tests import from this build.
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs" --target thread_tests ferrowind_python ferrowind_python_files
ctest --preset tsan

echo "== fuzz"
cmake --preset fuzz -DFERROWIND_FUZZ_SECONDS="${FERROWIND_FUZZ_SECONDS:-60}" >/dev/null
cmake --build --preset fuzz -j "$jobs"
# The fuzzers run side by side, as many at a time as there are processors
# (each is one thread), so the stage takes about one fuzzer's time while
# there are no more fuzzers than processors; each stops after its time.
ctest --preset fuzz -j "$jobs"
echo "== all tests passed"
