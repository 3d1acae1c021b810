#!/usr/bin/env bash
# check_jalv.sh BANK LV2_FOLDER PRESET_NAME...
#   jalv.gtk3 --preset URI, on a JACK dummy server and an Xvfb display of its
#   own, starts the plug-in with every control at the preset's value: the ten
#   values jalv prints at its start are the bank's (jalv prints six
#   decimals). Each service is stopped by its process id.
#   JACK names a client's socket after the client alone, not its server
#   (/dev/shm/jack_<client>_<uid>_0), so that two clients of one name opening
#   at once on two servers fail: every client here has a name of this run's.
set -euo pipefail
bank=$1 folder=$2
shift 2
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in ${pids[@]+"${pids[@]}"}; do kill "$pid" 2>/dev/null || true; done
    for pid in ${pids[@]+"${pids[@]}"}; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for program in jalv.gtk3 jackd jack_wait Xvfb; do
    command -v "$program" >/dev/null || fail "$program is missing (tools/install-deps.sh installs it)"
done

Xvfb -displayfd 3 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
# Up to half a minute for the server to say its display.
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$(cat "$work/display")
export JACK_DEFAULT_SERVER=ferrowind-presets-$$ JACK_NO_AUDIO_RESERVATION=1
jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024 >"$work/jack.log" 2>&1 &
pids+=($!)
# jalv connects once, at its start: the server must be up by then, and jalv
# must not start another of its own.
jack_wait -n "jack_wait-$$" -s "$JACK_DEFAULT_SERVER" -w -t 60 >"$work/jack_wait.log" 2>&1 ||
    fail "the JACK server did not start: $(cat "$work/jack.log" "$work/jack_wait.log")"
export JACK_NO_START_SERVER=1
export LV2_PATH=$folder:/usr/lib/lv2

# The bank's ten values of a preset, in port order, as jalv prints them.
symbols=(hell fizz pick satan danger crtical h_meat l_meat swing rarely)
names=("Hell" "Fizz" "Pick" "Satan" "Danger" "Crtical" "H Meat" "L Meat" "Swing" "Rarely")
expected() {
    local preset=$1 i value
    for i in "${!symbols[@]}"; do
        value=$(awk -v want="[$preset]" -v key="${names[i]}" '
            $0 == want { inside = 1; next }
            /^\[/ { inside = 0 }
            inside { split($0, kv, "="); k = kv[1]; gsub(/^ +| +$/, "", k); if (k == key) { v = kv[2]; gsub(/ /, "", v); print v } }' "$bank")
        printf '%s = %.6f\n' "${symbols[i]}" "${value:-0.5}"
    done
}

for preset in "$@"; do
    slug=$(tr 'A-Z ' 'a-z-' <<<"$preset")
    log=$work/$slug.log
    # Line-buffered, so that the values show as soon as jalv prints them.
    stdbuf -oL jalv.gtk3 --jack-name="Ferrowind-$$" --preset "urn:mossbridge:ferrowind:preset:$slug" \
        urn:mossbridge:ferrowind >"$log" 2>&1 &
    jalv=$!
    # Until it has printed the ten, for at most a minute.
    for _ in $(seq 600); do
        [ "$(grep -c -E '^[a-z_]+ = ' "$log" || true)" -ge 10 ] && break
        kill -0 "$jalv" 2>/dev/null || break
        sleep 0.1
    done
    kill "$jalv" 2>/dev/null || true
    wait "$jalv" 2>/dev/null || true
    got=$(grep -E '^[a-z_]+ = ' "$log" | head -n 10)
    want=$(expected "$preset")
    [ "$got" = "$want" ] || fail "jalv.gtk3 --preset for '$preset' starts with
$got
instead of
$want
(its output: $(cat "$log"))"
    echo "ok: jalv.gtk3 applies '$preset'"
done
