#!/usr/bin/env bash
# How much faster ferrowind-render renders a batch with several jobs than
# with one: 16 one-minute stereo files (44100 Hz, 16-bit noise) through the
# Ferrowind plug-in at its defaults, 32-bit float output, each count of jobs
# run three times and the middle time kept. The machine's load is printed
# before each run, since other work on it slows the parallel runs most.
#
#   bench/render_batch.sh [BUILD_DIR] [JOBS...]
#
# BUILD_DIR defaults to build/release; JOBS to 1, the number of cores, and
# the number of files.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
shift || true
renderer=$build/bin/ferrowind-render
cores=$(nproc)
files=16
jobs_list=("$@")
[ ${#jobs_list[@]} -gt 0 ] || jobs_list=(1 "$cores" "$files")

work=$(mktemp -d "${TMPDIR:-/tmp}/render-batch-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/in" "$work/raw"

# The inputs: random 16-bit samples, made into WAV files by the renderer
# itself, with nothing of the plug-in's output kept (--mix 0).
for i in $(seq -w 1 "$files"); do
    head -c $((60 * 44100 * 2 * 2)) /dev/urandom >"$work/raw/take$i.raw"
done
"$renderer" --quiet --mix 0 --bits 16 --type wav --rate 44100 --channels 2 --encoding signed-integer \
    --out-dir "$work/in" "$work"/raw/*.raw
rm -r "$work/raw"

seconds_for() {
    local jobs=$1 start end
    rm -rf "$work/out"
    mkdir "$work/out"
    start=$(date +%s.%N)
    "$renderer" --quiet --jobs "$jobs" --out-dir "$work/out" "$work"/in/*.wav
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}

echo "cores: $cores; files: $files of 60 s stereo at 44100 Hz; renderer: $renderer"
declare -A median
for jobs in "${jobs_list[@]}"; do
    times=()
    for run in 1 2 3; do
        load=$(cut -d' ' -f1-3 /proc/loadavg)
        t=$(seconds_for "$jobs")
        printf 'jobs %3d, run %d: %7.2f s (load average before: %s)\n' "$jobs" "$run" "$t" "$load"
        times+=("$t")
    done
    median[$jobs]=$(printf '%s\n' "${times[@]}" | sort -g | sed -n 2p)
done
echo
one=${median[${jobs_list[0]}]}
for jobs in "${jobs_list[@]}"; do
    printf 'jobs %3d: %7.2f s, %5.2fx as fast as jobs %d\n' "$jobs" "${median[$jobs]}" \
        "$(echo "$one / ${median[$jobs]}" | bc -l)" "${jobs_list[0]}"
done
printf 'goal: %.1fx (0.8 x %d cores)\n' "$(echo "0.8 * $cores" | bc -l)" "$cores"
