#!/usr/bin/env bash
# bash pip_install_test.sh SOURCE_DIR WORK_DIR BUILT_PACKAGE_DIR PYTHON
#
# Installs the package as the README says, with pip from the source tree and
# no network: a copy of SOURCE_DIR (without its builds and repository), a
# virtual environment that sees Debian's packages (numpy, setuptools), then
# `pip install --no-build-isolation .`. The installed module must import
# from the environment, not from the tree, and process to the bits of the
# module this build made (BUILT_PACKAGE_DIR).
set -euo pipefail
source=$(realpath "$1")
work=$(realpath -m "$2")
built=$(realpath "$3")
python=$4

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work/tree"
tar -C "$source" --exclude=./build --exclude=./.git --exclude='*.egg-info' -cf - . | tar -C "$work/tree" -xf -
"$python" -m venv --system-site-packages "$work/env"
(cd "$work/tree" && PIP_NO_INDEX=1 CMAKE_BUILD_PARALLEL_LEVEL=4 \
  "$work/env/bin/pip" install --no-build-isolation --no-cache-dir . >"$work/pip.log" 2>&1) ||
  { tail -30 "$work/pip.log" >&2; fail "pip install --no-build-isolation . failed (log: $work/pip.log)"; }

cat >"$work/check.py" <<'PY'
import sys, numpy as np, ferrowind
if sys.argv[1] == "installed" and not ferrowind.__file__.startswith(sys.prefix):
    sys.exit(f"ferrowind imported from {ferrowind.__file__}, not from the environment {sys.prefix}")
x = np.sin(np.arange(20000) / 7.0).reshape(2, -1)
for dtype in (np.float32, np.float64):
    sys.stdout.buffer.write(ferrowind.Ferrowind(48000, hell=0.7).process(x.astype(dtype)).tobytes())
PY
(cd "$work" && env -u PYTHONPATH "$work/env/bin/python" check.py installed >installed.bin) ||
  fail "the installed module did not import or process"
(cd "$work" && PYTHONPATH=$built "$python" check.py built >built.bin) || fail "the built module did not process"
cmp -s "$work/installed.bin" "$work/built.bin" || fail "the installed module's samples differ from the built one's"
echo "pip installed ferrowind $("$work/env/bin/python" -c 'import ferrowind; print(ferrowind.__version__)') into $work/env"
