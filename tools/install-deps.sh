#!/usr/bin/env bash
# Installs, on Debian 12 as root, the packages the build and the tests need;
# packages already present are left alone.
#
#   bash tools/install-deps.sh               everything: the build, the tests,
#                                            the other configurations and the hosts
#   bash tools/install-deps.sh --build-only  only what building the release
#                                            preset with FERROWIND_TESTS,
#                                            FERROWIND_BENCH and FERROWIND_PYTHON
#                                            OFF and running the plug-ins and
#                                            programs need
set -euo pipefail

build_only=false
case ${1:-} in
  "") ;;
  --build-only) build_only=true ;;
  *) echo "usage: bash tools/install-deps.sh [--build-only]" >&2; exit 2 ;;
esac

# The compilers and CMake, the libraries the plug-ins and the programs link
# (libsndfile, libebur128, FFTW, cairo, which brings Xlib's headers for the
# editor), the LV2 headers, and the font the analyser and the editor write
# their text with.
build_packages=(
  build-essential cmake ninja-build pkg-config
  libsndfile1-dev libebur128-dev libfftw3-dev libcairo2-dev fonts-dejavu-core
  lv2-dev
)

# The tests, the benchmarks, the other presets (32-bit, sanitizers, fuzzers,
# the Windows cross builds), the hosts and tools the tests drive, and the web
# page's compiler (emscripten), node and the browser its tests run.
test_packages=(
  git
  googletest libgtest-dev libbenchmark-dev
  g++-multilib
  clang libclang-rt-14-dev
  llvm-14
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
  wine64 ardour
  dpf-plugins-vst
  qtractor
  libxml2-utils poppler-utils
  man-db bash-completion
  sordi liblilv-dev lilv-utils lv2file
  ffmpeg gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad ecasound
  lintian debootstrap strace
  nsis
  libxtst-dev xvfb xauth x11-apps jalv jackd2
  pybind11-dev python3-dev python3-numpy python3-pytest python3-dask python3-distributed
  python3-pip python3-setuptools python3-wheel
  emscripten nodejs chromium
)

# Packages of the i386 architecture (added to dpkg when one is missing).
i386_packages=(
  wine32:i386
)

packages=("${build_packages[@]}")
if $build_only; then
  i386_packages=()
else
  packages+=("${test_packages[@]}")
fi

need_i386=false
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
for p in "${i386_packages[@]:-}"; do
  [ -n "$p" ] || continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || { missing+=("$p"); need_i386=true; }
done

if [ ${#missing[@]} -eq 0 ]; then
  if $build_only; then echo "install-deps: everything the build needs is installed"
  else echo "install-deps: everything is installed"; fi
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
if $need_i386 && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
