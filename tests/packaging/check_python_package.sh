#!/usr/bin/env bash
# bash check_python_package.sh UNPACKED_DEB BUILT_PACKAGE_DIR PYTHON WORK_DIR
#
# The unpacked python3-ferrowind: its module lies where Debian's Python 3
# looks (usr/lib/python3/dist-packages), imports from there with the type
# hints beside it, and, stripped as packed, processes an array and renders
# a file to the same bytes as the module this build made.
set -euo pipefail
unpacked=$(realpath "$1")
built=$(realpath "$2")
python=$3
work=$(realpath -m "$4")
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
site=$unpacked/usr/lib/python3/dist-packages
for file in __init__.py __main__.py dask.py _ferrowind.pyi py.typed; do
  [ -f "$site/ferrowind/$file" ] || fail "the package has no usr/lib/python3/dist-packages/ferrowind/$file"
done
ls "$site"/ferrowind/_ferrowind.cpython-*.so >/dev/null || fail "the package holds no compiled module"
rm -rf "$work"
mkdir -p "$work"
cat >"$work/check.py" <<'PY'
import sys, wave, numpy as np, ferrowind
where, expected = sys.argv[1], sys.argv[2]
assert ferrowind.__file__.startswith(expected), f"ferrowind imported from {ferrowind.__file__}"
x = np.sin(np.arange(40000) / 9.0).reshape(2, -1)
with open(f"{where}/array.bin", "wb") as out:
    for dtype in (np.float32, np.float64):
        out.write(ferrowind.Ferrowind(44100, satan=0.8).process(x.astype(dtype)).tobytes())
with wave.open(f"{where}/in.wav", "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
    w.writeframes((x.T * 20000).astype("<i2").tobytes())
ferrowind.render_file(f"{where}/in.wav", f"{where}/out.flac", hell=0.6)
PY
mkdir -p "$work/packed" "$work/built"
(cd "$work" && PYTHONPATH=$site "$python" check.py "$work/packed" "$site/ferrowind") ||
  fail "the packed module did not import and render"
(cd "$work" && PYTHONPATH=$built "$python" check.py "$work/built" "$built/ferrowind") ||
  fail "the built module did not import and render"
for file in array.bin out.flac; do
  cmp "$work/packed/$file" "$work/built/$file" || fail "the packed module's $file differs from the built one's"
done
echo "the packed module gives the built module's bytes"
