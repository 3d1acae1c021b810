#!/usr/bin/env bash
# bash run_example.sh EXAMPLE RENDERER WORK_DIR
#
# Runs the example script as its documentation says, on a LocalCluster of two
# workers: two files the renderer makes (its demo signal, processed and
# unprocessed) and one that is not audio. The table must list all three, the
# broken one with its error, the two others written, and the chunked stream
# must agree with the whole.
set -euo pipefail
example=$1 renderer=$2 work=$(realpath -m "$3")
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
rm -rf "$work"
mkdir -p "$work/in" "$work/out"
"$renderer" --quiet --demo "$work/in/wet.wav" --dry "$work/in/dry.wav"
echo "not audio" >"$work/in/broken.wav"
status=0
/usr/bin/python3 "$example" "$work/in/*.wav" "$work/out" --set hell=0.7 --workers 2 >"$work/table.txt" || status=$?
cat "$work/table.txt"
[ "$status" -eq 1 ] || fail "exit status $status with a broken file, expected 1"
grep -q "broken.wav .*broken.wav" "$work/table.txt" || fail "the table does not report broken.wav's error"
for name in wet dry; do
  [ -s "$work/out/$name.wav" ] || fail "out/$name.wav was not written"
done
grep -qx "chunks and whole agree: True" "$work/table.txt" || fail "the chunked stream differs from the whole"
