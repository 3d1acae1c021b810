#!/usr/bin/env bash
# bash clean_root_test.sh DEB WORK_DIR [PYTHON_DEB]
#
# Installs the Debian package the way a user does, in a clean Debian 12 root
# (debootstrap, minbase) that holds nothing of the build or the sources:
#   - `apt-get install ./ferrowind_<version>_amd64.deb` must pull what the
#     package needs and succeed, and every program and plug-in in it must
#     find its libraries;
#   - `ferrowind-render --demo` must render through the installed plug-in,
#     and `ferrowind-analyze` draw a plot with its text;
#   - `apt-get remove` must take every file of the package away, and
#     `apt-get purge --autoremove` must leave the root as it was before;
#   - with Ardour installed in the root, Ardour must list /usr/lib/vst/Ferrowind.so
#     from its own default search path once its scanner has read the file (as
#     its plug-in scan does), and likewise the VST 3 bundle; lilv's lv2info must
#     show the LV2 plug-in without LV2_PATH. Each host check runs when the
#     package holds the plug-in it reads;
#   - with PYTHON_DEB (python3-ferrowind), `apt-get install` of it must pull
#     Python and numpy, Debian's python3 must import the module, process an
#     array and render a file with `python3 -m ferrowind`, and remove and
#     purge must again leave the root as it was (the byte-compiled files too).
#
# Runs when FERROWIND_CLEAN_ROOT=1 is in the environment (tools/test-all.sh
# sets it) and says SKIPPED otherwise: it needs root, the network to Debian's
# mirror (FERROWIND_DEBIAN_MIRROR, http://deb.debian.org/debian by default)
# and about a minute. The debootstrapped root and the downloaded packages are
# kept in FERROWIND_ROOT_CACHE (/var/cache/ferrowind where it can be written,
# else WORK_DIR/cache), so only the first run downloads them; the root is made
# again when it is older than 30 days. FERROWIND_KEEP_ROOT=1 keeps the root
# after the test, for a look inside.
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
deb=$(realpath "$1")
work=$(realpath -m "$2")
python_deb=""
[ -z "${3:-}" ] || python_deb=$(realpath "$3")
root=$work/root
mirror=${FERROWIND_DEBIAN_MIRROR:-http://deb.debian.org/debian}
suite=bookworm

# Every path in the root but the package managers' own state, caches and logs
# and the kernel's file systems: what a package leaves behind shows here.
snapshot() {
  (cd "$root" && find . -xdev \
    \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./tmp -o -path ./run \
       -o -path ./var/cache -o -path ./var/lib/apt -o -path ./var/lib/dpkg -o -path ./var/log \
       -o -path ./etc/ld.so.cache \) -prune -o -print) | LC_ALL=C sort
}

if ! $inside; then
  if [ "${FERROWIND_CLEAN_ROOT:-}" != 1 ]; then
    echo "SKIPPED: the clean-root install test runs with FERROWIND_CLEAN_ROOT=1 (as root, with the network to $mirror)"
    exit 0
  fi
  [ -f "$deb" ] || fail "$deb is missing: the packaging_make_linux test makes it"
  [ -z "$python_deb" ] || [ -f "$python_deb" ] || fail "$python_deb is missing: the packaging_make_python test makes it"
  clean_root_unpack "$work"
  cp "$deb" "$root/tmp/"
  [ -z "$python_deb" ] || cp "$python_deb" "$root/tmp/"
  clean_root_enter "$deb" "$work" $python_deb || exit $?
  step "the clean-root install test passed"
  exit 0
fi

# ---- inside the private mount namespace ----
clean_root_mount
name=$(basename "$deb")
package=$(dpkg-deb --field "$deb" Package)
# The package's own paths, from the package itself.
mapfile -t files < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./|/|; /[^/]$/p')
holds() {
  local path
  for path in "${files[@]}"; do
    case $path in "$1" | "$1"/*) return 0 ;; esac
  done
  return 1
}

step "apt-get update in the root"
in_root apt-get update -q >/dev/null || fail "apt-get update failed in the root (network to $mirror?)"
before=$work/before.txt
snapshot >"$before"
in_root dpkg-query -W -f '${Package}\n' | LC_ALL=C sort >"$work/packages-before.txt"

step "apt-get install ./$name"
in_root bash -c 'cd /tmp && apt-get install -y -q "./$1"' _ "$name" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "apt-get install ./$name failed in the clean root"; }
grep -E '^(Need to get|[0-9]+ upgraded)' "$work/install.log" || true
in_root dpkg-query -W -f '${Package}\n' | LC_ALL=C sort >"$work/packages-after.txt"
echo "pulled in: $(comm -13 "$work/packages-before.txt" "$work/packages-after.txt" | tr '\n' ' ')"
[ "$(in_root dpkg-query -W -f '${Status}' "$package")" = "install ok installed" ] ||
  fail "$package is not installed after apt-get install"
# Each program and plug-in finds every library it links.
for path in "${files[@]}"; do
  if [ -f "$root$path" ] && [ "$(head -c 4 "$root$path" | od -An -c | tr -d ' ')" = 177ELF ]; then
    missing=$(in_root ldd "$path" 2>&1 | grep 'not found' || true)
    [ -z "$missing" ] || fail "$path cannot find its libraries in the root:"$'\n'"$missing"
  fi
done

step "ferrowind-render --demo, without the sources"
in_root bash -c 'cd / && ferrowind-render --demo /tmp/demo.wav' || fail "ferrowind-render --demo failed in the root"
[ "$(head -c 4 "$root/tmp/demo.wav")" = RIFF ] && [ "$(head -c 12 "$root/tmp/demo.wav" | tail -c 4)" = WAVE ] ||
  fail "ferrowind-render --demo wrote no WAV file to /tmp/demo.wav"
bytes=$(stat -c %s "$root/tmp/demo.wav")
# Four seconds of 44.1 kHz stereo 32-bit float.
[ "$bytes" -ge $((4 * 44100 * 2 * 4)) ] || fail "the demo is $bytes bytes, short of four seconds of stereo float"
rm -f "$root/tmp/demo.wav"

if holds /usr/bin/ferrowind-analyze; then
  # Its plots draw their text in a font no library names; without it cairo
  # draws the lines and no glyph.
  step "ferrowind-analyze --harmonics, a plot with its text"
  in_root bash -c 'cd / && ferrowind-analyze --quiet --harmonics /tmp/harmonics.svg' ||
    fail "ferrowind-analyze --harmonics failed in the root"
  grep -q '<symbol[^>]*id="glyph' "$root/tmp/harmonics.svg" ||
    fail "the analyser's plot has no text: the root has no font for it (is a dependency missing?)"
  rm -f "$root/tmp/harmonics.svg"
fi

step "apt-get remove $package"
in_root apt-get remove -y -q "$package" >"$work/remove.log" 2>&1 ||
  { cat "$work/remove.log"; fail "apt-get remove $package failed"; }
left=""
for path in "${files[@]}"; do
  [ ! -e "$root$path" ] && [ ! -L "$root$path" ] || left+="  $path"$'\n'
done
[ -z "$left" ] || fail "apt-get remove left files of the package behind:"$'\n'"$left"

step "apt-get purge --autoremove $package"
in_root apt-get purge -y -q --autoremove "$package" >"$work/purge.log" 2>&1 ||
  { cat "$work/purge.log"; fail "apt-get purge --autoremove $package failed"; }
in_root dpkg-query -W -f '${Status}' "$package" >/dev/null 2>&1 &&
  fail "dpkg still knows $package after the purge: $(in_root dpkg-query -W -f '${Status}' "$package")"
after=$work/after.txt
snapshot >"$after"
if ! diff -u "$before" "$after" >"$work/left-behind.diff"; then
  cat "$work/left-behind.diff"
  fail "the root differs from before the install (- gone, + left behind)"
fi
in_root dpkg-query -W -f '${Package}\n' | LC_ALL=C sort >"$work/packages-purged.txt"
cmp -s "$work/packages-before.txt" "$work/packages-purged.txt" ||
  fail "packages differ from before the install: $(diff "$work/packages-before.txt" "$work/packages-purged.txt" | tr '\n' ' ')"

# ---- the Python package ----
if [ -n "$python_deb" ]; then
  python_name=$(basename "$python_deb")
  python_package=$(dpkg-deb --field "$python_deb" Package)
  mapfile -t python_files < <(dpkg-deb --fsys-tarfile "$python_deb" | tar -t | sed -n 's|^\./|/|; /[^/]$/p')
  step "apt-get install ./$python_name"
  in_root bash -c 'cd /tmp && apt-get install -y -q "./$1"' _ "$python_name" >"$work/python-install.log" 2>&1 ||
    { cat "$work/python-install.log"; fail "apt-get install ./$python_name failed in the clean root"; }
  grep -E '^(Need to get|[0-9]+ upgraded)' "$work/python-install.log" || true

  step "python3 imports ferrowind, processes an array and renders a file"
  cat >"$root/tmp/use-ferrowind.py" <<'PY'
import wave, numpy as np, ferrowind, ferrowind.dask
assert ferrowind.__file__.startswith("/usr/lib/python3/dist-packages/"), ferrowind.__file__
x = np.sin(np.arange(88200) / 9.0).reshape(2, -1)
wet = ferrowind.Ferrowind(44100, hell=0.7).process(x.astype(np.float32))
assert wet.shape == (2, 44100) and np.isfinite(wet).all() and wet.any()
with wave.open("/tmp/in.wav", "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
    w.writeframes((x.T * 20000).astype("<i2").tobytes())
print("ferrowind", ferrowind.__version__, "imported from", ferrowind.__file__)
PY
  in_root bash -c 'cd / && python3 /tmp/use-ferrowind.py && python3 -m ferrowind --quiet --set hell=0.7 /tmp/in.wav /tmp/out.wav' ||
    fail "Debian's python3 could not use the installed module"
  [ "$(head -c 4 "$root/tmp/out.wav")" = RIFF ] || fail "python3 -m ferrowind wrote no WAV file to /tmp/out.wav"
  rm -f "$root/tmp/use-ferrowind.py" "$root/tmp/in.wav" "$root/tmp/out.wav"

  step "apt-get remove $python_package, then purge what it pulled in"
  in_root apt-get remove -y -q "$python_package" >"$work/python-remove.log" 2>&1 ||
    { cat "$work/python-remove.log"; fail "apt-get remove $python_package failed"; }
  left=""
  for path in "${python_files[@]}"; do
    [ ! -e "$root$path" ] && [ ! -L "$root$path" ] || left+="  $path"$'\n'
  done
  [ ! -e "$root/usr/lib/python3/dist-packages/ferrowind" ] || left+="  /usr/lib/python3/dist-packages/ferrowind/"$'\n'
  [ -z "$left" ] || fail "apt-get remove left files of $python_package behind:"$'\n'"$left"
  # No maintainer script is left to run on a purge, so dpkg has forgotten
  # the package already; what it pulled in (recommended packages that
  # autoremove keeps among them) is purged by name.
  in_root dpkg-query -W -f '${Package}\n' | LC_ALL=C sort >"$work/packages-python.txt"
  mapfile -t pulled < <(comm -13 "$work/packages-before.txt" "$work/packages-python.txt")
  if [ ${#pulled[@]} -gt 0 ]; then
    in_root apt-get purge -y -q "${pulled[@]}" >"$work/python-purge.log" 2>&1 ||
      { cat "$work/python-purge.log"; fail "purging what $python_package pulled in failed"; }
  fi
  snapshot >"$after"
  if ! diff -u "$before" "$after" >"$work/python-left-behind.diff"; then
    cat "$work/python-left-behind.diff"
    fail "the root differs from before $python_package was installed (- gone, + left behind)"
  fi
fi

# ---- the hosts ----
hosts=(ardour)
if holds /usr/lib/lv2/ferrowind.lv2; then
  hosts+=(lilv-utils)
fi
step "apt-get install ./$name ${hosts[*]} (the hosts' own packages, without recommends)"
in_root bash -c 'cd /tmp && apt-get install -y -q --no-install-recommends "./$1" "${@:2}"' _ "$name" "${hosts[@]}" \
  >"$work/hosts.log" 2>&1 || { tail -30 "$work/hosts.log"; fail "installing the hosts failed"; }

# Ardour's plug-in manager lists what its caches hold for the plug-ins it
# finds on its search paths; its scanners write those caches, one plug-in at
# a time, as Ardour's own scan runs them.
cp "$here/ardour_list_plugins.lua" "$root/tmp/list-plugins.lua"
# What Ardour's list must then show: a pattern for each scanned plug-in.
expected=()
if holds /usr/lib/vst/Ferrowind.so; then
  step "ardour-vst-scanner /usr/lib/vst/Ferrowind.so"
  in_root env LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst-scanner --force /usr/lib/vst/Ferrowind.so ||
    fail "Ardour's VST scanner could not read /usr/lib/vst/Ferrowind.so"
  expected+=('^plugin[|]LXVST[|]/usr/lib/vst/Ferrowind[.]so[|][^|]*[|]Ferrowind$')
fi
if holds /usr/lib/vst3/Ferrowind.vst3; then
  step "ardour-vst3-scanner /usr/lib/vst3/Ferrowind.vst3"
  in_root env LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner --force /usr/lib/vst3/Ferrowind.vst3 ||
    fail "Ardour's VST 3 scanner could not read /usr/lib/vst3/Ferrowind.vst3"
  expected+=('^plugin[|]VST3[|]/usr/lib/vst3/Ferrowind[.]vst3[^|]*[|][^|]*[|]Ferrowind$')
fi
if holds /usr/lib/lv2/ferrowind.lv2; then
  step "lv2info urn:mossbridge:ferrowind, without LV2_PATH"
  info=$(in_root lv2info urn:mossbridge:ferrowind) || fail "lv2info does not find urn:mossbridge:ferrowind"
  grep -q '/usr/lib/lv2/ferrowind.lv2/' <<<"$info" ||
    fail "lv2info shows no bundle in /usr/lib/lv2/ferrowind.lv2/:"$'\n'"$info"
  expected+=('^plugin[|]LV2[|][^|]*[|]urn:mossbridge:ferrowind[|]')
fi

step "Ardour's plug-in list, from its default paths (LXVST_PATH, VST3_PATH and LV2_PATH unset)"
listed=$(in_root ardour7-lua /tmp/list-plugins.lua 2>&1) || fail "ardour7-lua failed:"$'\n'"$listed"
grep '^plugin|' <<<"$listed" || true
for pattern in "${expected[@]}"; do
  grep -q "$pattern" <<<"$listed" || fail "Ardour lists no plug-in matching $pattern from its default paths"
done
step "the hosts found every plug-in the package holds"
