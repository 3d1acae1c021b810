#!/usr/bin/env bash
# Installs, on Debian 12 as root, every package the build and the tests need;
# packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake ninja-build git pkg-config
  googletest libgtest-dev libbenchmark-dev
  g++-multilib
  clang libclang-rt-14-dev
  llvm-14
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
  wine64 ardour
  libsndfile1-dev dpf-plugins-vst
  qtractor
  libfftw3-dev libcairo2-dev fonts-dejavu-core libxml2-utils poppler-utils
  libebur128-dev man-db bash-completion
  lv2-dev sordi liblilv-dev lilv-utils lv2file
  lintian debootstrap
  pybind11-dev python3-dev python3-numpy python3-pytest python3-dask python3-distributed
  python3-pip python3-setuptools python3-wheel
)

# Packages of the i386 architecture (added to dpkg when one is missing).
i386_packages=(
  wine32:i386
)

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
  echo "install-deps: everything is installed"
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
