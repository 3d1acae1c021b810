#!/usr/bin/env bash
# Runs a stereo 32-bit float WAV through one plug-in in a headless Ardour
# session (session.lua, with Ardour 7's ardour7-lua) and writes the export.
#
#   run_session.sh --type TYPE --id ID --input IN.wav --output OUT.wav --work DIR
#                  [--plugin-path DIR] [--fades keep|off] [--preset NAME] [--home-dir SRC=DEST]...
#                  [--param INDEX=VALUE]...
#
# TYPE is Ardour's plug-in type (LV2, VST3, LXVST, ...), ID the plug-in's
# unique id (an LV2 URI, for instance) or its name. --plugin-path puts DIR
# first in the type's search path (LV2_PATH, VST3_PATH, or LXVST_PATH and
# VST_PATH). --fades keep (the default) leaves the region's fades as Ardour
# makes them; off turns them off. --param sets Ardour's parameter INDEX of the
# plug-in, in Ardour's own order (for LV2 the control ports' order), after
# --preset has loaded the plug-in's preset of that name (Ardour's label for it).
# --home-dir copies the folder SRC to DEST in the session's home, where
# Ardour looks for a user's files (VST 3 presets in .vst3/presets/...).
#
# DIR is emptied and then holds the session, the export and a home of its own:
# Ardour reads and writes its configuration and caches there, never in the
# user's. Exits non-zero, saying why, when any step fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

type="" id="" input="" output="" work="" path="" fades=keep preset="" params=() homes=()
while [ $# -gt 0 ]; do
  case $1 in
    --type) type=$2; shift 2 ;;
    --id) id=$2; shift 2 ;;
    --input) input=$2; shift 2 ;;
    --output) output=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --plugin-path) path=$2; shift 2 ;;
    --fades) fades=$2; shift 2 ;;
    --param) params+=("$2"); shift 2 ;;
    --preset) preset=$2; shift 2 ;;
    --home-dir) homes+=("$2"); shift 2 ;;
    *) echo "run_session.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
if [ -z "$type" ] || [ -z "$id" ] || [ -z "$input" ] || [ -z "$output" ] || [ -z "$work" ]; then
  echo "run_session.sh: --type, --id, --input, --output and --work are needed" >&2
  exit 2
fi
ardour=${ARDOUR_LUA:-/usr/bin/ardour7-lua}
[ -x "$ardour" ] || { echo "run_session.sh: $ardour is missing (Debian: ardour)" >&2; exit 1; }
input=$(realpath "$input")
mkdir -p "$(dirname "$output")"
output=$(realpath "$(dirname "$output")")/$(basename "$output")

rm -rf "$work"
mkdir -p "$work/home/.config/ardour7/export"
work=$(realpath "$work")
cp "$here/wav-float32.format" "$here/wav-float32.preset" "$work/home/.config/ardour7/export/"
for home in ${homes[@]+"${homes[@]}"}; do
  mkdir -p "$work/home/${home#*=}"
  cp -r "${home%%=*}"/. "$work/home/${home#*=}/"
done
[ -n "$preset" ] && params=("preset=$preset" ${params[@]+"${params[@]}"})
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
export XDG_DATA_HOME=$work/home/.local/share
if [ -n "$path" ]; then
  path=$(realpath "$path")
  case $type in
    LV2) export LV2_PATH=$path:${LV2_PATH:-/usr/lib/lv2} ;;
    VST3) export VST3_PATH=$path${VST3_PATH:+:$VST3_PATH} ;;
    LXVST) export LXVST_PATH=$path${LXVST_PATH:+:$LXVST_PATH} VST_PATH=$path${VST_PATH:+:$VST_PATH} ;;
    *) echo "run_session.sh: --plugin-path is not known for type $type" >&2; exit 2 ;;
  esac
fi

# Ardour finds VST plug-ins only in its scanners' cache: scan them first, as
# its plug-in manager would, into the work directory's cache.
scan() {
  local scanner=$1 file
  shift
  for file in "$@"; do
    LD_LIBRARY_PATH=/usr/lib/ardour7${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} "$scanner" --force "$file" \
      >> "$work/scan.log" 2>&1 || { echo "run_session.sh: $scanner failed on $file:" >&2; cat "$work/scan.log" >&2; exit 1; }
  done
}
if [ -n "$path" ]; then
  shopt -s nullglob
  case $type in
    LXVST) scan /usr/lib/ardour7/ardour-vst-scanner "$path"/*.so ;;
    VST3) scan /usr/lib/ardour7/ardour-vst3-scanner "$path"/*.vst3 ;;
  esac
  shopt -u nullglob
fi

rm -f "$output"
# Ardour 7.3 now and then corrupts its heap while it exports headless and
# dies of it (an abort from malloc or a segmentation fault), mostly while
# tearing down after the export, with no plug-in or any plug-in on the track.
# A run that dies of a signal is therefore tried again, up to
# ARDOUR_SESSION_ATTEMPTS times (8); each death is reported. A run that fails
# on its own terms (a Lua error: no such plug-in, no export) is not repeated.
attempts=${ARDOUR_SESSION_ATTEMPTS:-8}
for attempt in $(seq 1 "$attempts"); do
  rm -rf "$work/session" "$work/export"
  mkdir -p "$work/export"
  status=0
  # Ardour runs in the work directory, so whatever it leaves behind stays there.
  (cd "$work" && exec "$ardour" "$here/session.lua" "$work/session" "$input" "$type" "$id" "$work/export" "$fades" \
     ${params[@]+"${params[@]}"}) > "$work/ardour.log" 2>&1 || status=$?
  [ "$status" -eq 0 ] && break
  if [ "$status" -le 128 ] || [ "$attempt" -eq "$attempts" ]; then
    echo "run_session.sh: ardour7-lua failed (exit $status, attempt $attempt of $attempts); its output" \
         "($work/ardour.log) ends with:" >&2
    tail -n 20 "$work/ardour.log" >&2
    exit 1
  fi
  echo "run_session.sh: ardour7-lua died of signal $((status - 128)) (attempt $attempt of $attempts):" \
       "$(grep -v '^\[' "$work/ardour.log" | tail -n 1)" >&2
done
shopt -s nullglob
exported=("$work"/export/*.wav)
if [ ${#exported[@]} -ne 1 ]; then
  echo "run_session.sh: expected one exported WAV in $work/export, found ${#exported[@]}" >&2
  tail -n 20 "$work/ardour.log" >&2
  exit 1
fi
mv "${exported[0]}" "$output"
grep '^session.lua:' "$work/ardour.log" || true
