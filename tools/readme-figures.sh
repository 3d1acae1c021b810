#!/usr/bin/env bash
# Makes the README's pictures and measured tables from the code as it is:
# builds the release preset's analyser and plug-in, measures with
# ferrowind-analyze, writes docs/images/*.png and rewrites each of the
# README's blocks between "<!-- readme-figures: begin NAME -->" and
# "<!-- readme-figures: end NAME -->".
# Run it after any change to the signal core or the analyser, from anywhere:
#   bash tools/readme-figures.sh
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release -j 4 --target ferrowind-analyze ferrowind_vst >/dev/null
analyze=build/release/bin/ferrowind-analyze
images=docs/images
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$images"
notice="<!-- Made by tools/readme-figures.sh; edit that script, not these lines. -->"

# The time --response takes at its defaults, the figure the README gives:
# the best of three runs, the one least disturbed by whatever else runs.
best=
for run in 1 2 3; do
    start=$(date +%s%N)
    "$analyze" --quiet "$work/timed.png"
    end=$(date +%s%N)
    if [ -z "$best" ] || [ $((end - start)) -lt "$best" ]; then best=$((end - start)); fi
done
seconds=$(awk -v ns="$best" 'BEGIN { printf "%.1f", ns / 1e9 }')

"$analyze" --quiet "$images/response-default.png"
"$analyze" --quiet --set Satan=0.59 "$images/response-satan.png"
"$analyze" --quiet --set Rarely=0.7 "$images/response-rarely.png"
"$analyze" --quiet --set Hell=0.35 "$images/response-hell.png"
"$analyze" --quiet --harmonics --set Satan=0.59 --level -20 "$images/harmonics-satan.png"
# The tone, level and setting of the aliasing figure and its sentence.
alias_args=(--harmonics --freq 5000 --level -12 --set Fizz=0.75)
"$analyze" "${alias_args[@]}" "$images/harmonics-fizz.png" >"$work/alias.txt"
# The band map's table comes on standard output, one Markdown row a curve:
# | name | value | peak Hz | gain at the peak | broadband gain | band lift |
"$analyze" --bands "$images/band-map.png" | grep '^| ' | grep -v '^| Parameter |' >"$work/map.md"
"$analyze" --bands --value 0.51 --value 0.55 --value 0.59 "$work/passing.csv" | grep '^| ' |
    grep -v '^| Parameter |' >"$work/passing.md"
for rate in 44100 96000; do
    "$analyze" --bands --rate "$rate" --value 0.6 "$work/rate.csv" | grep '^| ' | grep -v '^| Parameter |' >"$work/map-$rate.md"
done
grep '| 0.6 |' "$work/map.md" >"$work/map-48000.md"
"$analyze" --quiet "$work/tones.csv"
tones=$(($(wc -l <"$work/tones.csv") - 1))
# A 1 kHz tone at the default setting, -60 to 0 dBFS: input, output, gain, THD (dB).
"$analyze" --quiet --transfer "$work/transfer.csv"

# Per parameter: where its band peaks and by how much it stands above the
# broadband gain, at each value.
band_table() {
    awk -F' *\\| *' '
        { name = $2; if (!(name in seen)) { seen[name] = 1; order[++n] = name }
          peak[name] = peak[name] (peak[name] == "" ? "" : ", ") $4
          lift[name] = lift[name] (lift[name] == "" ? "" : ", ") $7 }
        END {
            print "| Parameter | Band peak at 0.6, 0.75, 1 (Hz) | Band above the broadband gain at 0.6, 0.75, 1 (dB) |"
            print "|---|---|---|"
            for (i = 1; i <= n; ++i) print "| " order[i] " | " peak[order[i]] " | " lift[order[i]] " |"
        }' "$work/map.md"
}

# Per parameter at 0.6: where its band peaks at each sample rate.
rate_table() {
    awk -F' *\\| *' '
        FNR == 1 { ++file }
        { name = $2; if (file == 1) order[++n] = name; peak[name, file] = $4 }
        END {
            print "| Parameter | Band peak at 0.6, 44.1 kHz (Hz) | at 48 kHz (Hz) | at 96 kHz (Hz) |"
            print "|---|---|---|---|"
            for (i = 1; i <= n; ++i)
                print "| " order[i] " | " peak[order[i], 1] " | " peak[order[i], 2] " | " peak[order[i], 3] " |"
        }' "$work/map-44100.md" "$work/map-48000.md" "$work/map-96000.md"
}

# Per value: the broadband gain, the same whichever parameter takes it
# (shown as a range where the parameters differ in the first decimal).
broadband_table() {
    cat "$work/passing.md" "$work/map.md" | awk -F' *\\| *' '
        { v = $3; g = $6 + 0
          if (!(v in low)) { order[++n] = v; low[v] = g; high[v] = g }
          if (g < low[v]) low[v] = g; if (g > high[v]) high[v] = g }
        END {
            head = "| Value of the parameter |"; rule = "|---|"; row = "| Broadband gain (dB) |"
            for (i = 1; i <= n; ++i) {
                v = order[i]; head = head " " v " |"; rule = rule "---|"
                row = row " " (sprintf("%.1f", low[v]) == sprintf("%.1f", high[v]) ? sprintf("%.1f", low[v]) : sprintf("%.1f to %.1f", low[v], high[v])) " |"
            }
            print head; print rule; print row
        }'
}

# The default setting's gain and THD at a few levels.
default_table() {
    awk -F, -v levels="-40 -18 -12 -6 0" '
        BEGIN { n = split(levels, wanted, " ") }
        NR > 1 { gain[$1 + 0] = $3; thd[$1 + 0] = $4 }
        END {
            head = "| Input level (dBFS) |"; rule = "|---|"; g = "| Gain (dB) |"; t = "| THD |"
            for (i = 1; i <= n; ++i) {
                l = wanted[i] + 0; head = head " " l " |"; rule = rule "---|"
                shown = sprintf("%.1f", gain[l]); if (shown == "-0.0") shown = "0.0"
                g = g " " shown " |"
                percent = 100 * 10 ^ (thd[l] / 20)
                t = t " " (percent < 0.01 ? sprintf("%.4f", percent) : percent < 1 ? sprintf("%.2f", percent) : sprintf("%.1f", percent)) " % |"
            }
            print head; print rule; print g; print t
        }' "$work/transfer.csv"
}

# The aliasing figure's numbers, from what the analyser printed.
alias_sentence() {
    local thd thdn folded
    thd=$(sed -n 's/^THD \(.*\), THD+N .*/\1/p' "$work/alias.txt")
    thdn=$(sed -n 's/^THD .*, THD+N \(.*\)$/\1/p' "$work/alias.txt")
    folded=$(sed -n 's/^  at \([0-9.]*\) Hz: \([-0-9.]*\) dB (harmonic \([0-9]*\) folded back.*/harmonic \3 at \1 Hz (\2 dB)/p' \
        "$work/alias.txt" | head -3 | paste -sd';' | sed 's/;/, /g')
    echo "A 5000 Hz tone at -12 dBFS with Fizz at 0.75, at 48 kHz: THD (harmonics 2 to 10, of which only the"
    echo "third lies below the Nyquist frequency) $thd, THD+N $thdn; the largest folded components are"
    echo "$folded."
}

write_block() {  # NAME, then the block's lines on standard input
    { echo "$notice"; echo; cat; echo; } >"$work/block-$1.md"
}
{
    band_table
    echo
    echo "The band peaks move with the sample rate (each parameter at 0.6, the others at 0.5; a peak at the"
    echo "highest tone measured, just below half the sample rate, is a shelf rising to the top):"
    echo
    rate_table
    echo
    echo "The broadband gain when one parameter (any of the ten) rises past 0.5, the others at 0.5:"
    echo
    broadband_table
    echo
    echo "\`ferrowind-analyze --response\` at its defaults ($tones tones at each of two levels, with the plot)"
    echo "took ${seconds} s (the best of three runs) on the machine that made these figures."
} | write_block bands
default_table | write_block default
alias_sentence | write_block aliasing

cp README.md "$work/README.md"
for name in default aliasing bands; do
    grep -qx "<!-- readme-figures: begin $name -->" "$work/README.md" &&
        grep -qx "<!-- readme-figures: end $name -->" "$work/README.md" ||
        { echo "readme-figures: README.md has no readme-figures block $name" >&2; exit 1; }
    awk -v begin="<!-- readme-figures: begin $name -->" -v end="<!-- readme-figures: end $name -->" \
        -v block="$work/block-$name.md" '
        $0 == begin { print; while ((getline line < block) > 0) print line; skipping = 1; next }
        $0 == end { skipping = 0 }
        !skipping { print }' "$work/README.md" >"$work/README.next"
    mv "$work/README.next" "$work/README.md"
done
cp "$work/README.md" README.md
echo "readme-figures: wrote $images/*.png and the README's measured blocks; --response took ${seconds} s"
