#!/usr/bin/env bash
# bash quick_start_clean_root.sh README SOURCE_DIR WORK_DIR
#
# The README's quick start, as a new user runs it on a fresh Debian 12
# machine: its run-built block, word for word, as root in a clean minbase
# root (tests/support/clean_root.sh) holding a copy of the sources and
# nothing of the build. The block must succeed and render its demo; what it
# installs must hold none of the packages only the tests need (the
# test_packages of tools/install-deps.sh), and the build none of the tests.
#
# Runs when FERROWIND_CLEAN_ROOT=1 is in the environment (tools/test-all.sh
# sets it) and says SKIPPED otherwise: it needs root, the network to
# Debian's mirror for the packages (kept in the root cache after the first
# run) and a few minutes to build. The build takes FERROWIND_JOBS jobs
# (4 by default). FERROWIND_KEEP_ROOT=1 keeps the root for a look inside.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../support/clean_root.sh
. "$here/../support/clean_root.sh"

if [ "${1:-}" = --inside ]; then
  inside=true
  shift
else
  inside=false
fi
readme=$(realpath "$1")
source_dir=$(realpath "$2")
work=$(realpath -m "$3")
root=$work/root
root_env=(CMAKE_BUILD_PARALLEL_LEVEL="${FERROWIND_JOBS:-4}")

# The README's run-built block: the lines between its marker's ```sh and ```.
block=$(awk '/^<!-- readme-test: run-built/ { marked = 1; next }
             marked && $0 == "```sh" { inside = 1; next }
             inside && $0 == "```" { exit }
             inside { print }' "$readme")
[ -n "$block" ] || fail "$readme has no run-built block (the quick start)"

if ! $inside; then
  if [ "${FERROWIND_CLEAN_ROOT:-}" != 1 ]; then
    echo "SKIPPED: the quick start in a clean root runs with FERROWIND_CLEAN_ROOT=1 (as root, with the network)"
    exit 0
  fi
  clean_root_unpack "$work"
  step "copying the sources into /src, without builds or the repository"
  mkdir "$root/src"
  tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$root/src" -xf -
  clean_root_enter "$readme" "$source_dir" "$work" || exit $?
  step "the README's quick start built and ran in a clean root"
  exit 0
fi

# ---- inside the private mount namespace ----
clean_root_mount
in_root dpkg-query -W -f '${Package}\n' | LC_ALL=C sort >"$work/packages-before.txt"

step "the quick start, as the README gives it: $block"
in_root bash -c 'cd /src && bash -euo pipefail -c "$1"' _ "$block" >"$work/quick-start.log" 2>&1 ||
  { tail -40 "$work/quick-start.log"; fail "the README's quick start failed in a clean root (log: $work/quick-start.log)"; }
grep -E '^(Need to get|[0-9]+ upgraded)' "$work/quick-start.log" || true
[ "$(head -c 4 "$root/src/ferrowind-demo.wav" 2>/dev/null)" = RIFF ] ||
  fail "the quick start wrote no ferrowind-demo.wav"

in_root dpkg-query -W -f '${Package}\n' | LC_ALL=C sort >"$work/packages-after.txt"
added=$(comm -13 "$work/packages-before.txt" "$work/packages-after.txt")
echo "the quick start installed $(wc -l <<<"$added") packages"
# The packages only the tests need, as tools/install-deps.sh lists them.
mapfile -t test_only < <(sed -n '/^test_packages=(/,/^)/p' "$source_dir/tools/install-deps.sh" |
  sed '1d;$d' | tr ' ' '\n' | sed -n 's/^\([a-z0-9][a-z0-9.+-]*\)$/\1/p')
[ ${#test_only[@]} -gt 10 ] || fail "read no test_packages list from tools/install-deps.sh"
for package in "${test_only[@]}"; do
  ! grep -qx "$package" <<<"$added" || fail "the quick start installed $package, which only the tests need"
done
tests=$(find "$root/src/build/release/bin" -name '*_tests' 2>/dev/null | head -3)
[ -z "$tests" ] || fail "the quick start built tests: $tests"
