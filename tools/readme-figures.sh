#!/usr/bin/env bash
# Makes the README's pictures and band table from the code as it is: builds
# the release preset's analyser and plug-in, measures with ferrowind-analyze,
# writes docs/images/*.png and rewrites the README between the lines
# "<!-- readme-figures: begin -->" and "<!-- readme-figures: end -->".
# Run it after any change to the signal core or the analyser, from anywhere:
#   bash tools/readme-figures.sh
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release -j 6 --target ferrowind-analyze ferrowind_vst >/dev/null
analyze=build/release/bin/ferrowind-analyze
images=docs/images
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$images"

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
"$analyze" --quiet --set Rarely=0.7 --set Hell=0.35 "$images/response-rarely-hell.png"
"$analyze" --quiet --harmonics --set Satan=0.59 --level -20 "$images/harmonics-satan.png"
# The band map's table comes on standard output, one Markdown row a curve:
# | name | value | peak Hz | gain at the peak | broadband gain | band lift |
"$analyze" --bands "$images/band-map.png" | grep '^| ' | grep -v '^| Parameter |' >"$work/map.md"
"$analyze" --bands --value 0.51 --value 0.55 --value 0.59 "$work/passing.csv" | grep '^| ' |
    grep -v '^| Parameter |' >"$work/passing.md"
"$analyze" --quiet "$work/tones.csv"
tones=$(($(wc -l <"$work/tones.csv") - 1))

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

{
    echo "<!-- readme-figures: begin -->"
    echo "<!-- Made by tools/readme-figures.sh; edit that script, not these lines. -->"
    echo
    band_table
    echo
    echo "The broadband gain when one parameter (any of the ten) rises past 0.5, the others at 0.5:"
    echo
    broadband_table
    echo
    echo "\`ferrowind-analyze --response\` at its defaults ($tones tones at each of two levels, with the plot)"
    echo "took ${seconds} s (the best of three runs) on the machine that made these figures."
    echo "<!-- readme-figures: end -->"
} >"$work/block.md"

awk -v block="$work/block.md" '
    /^<!-- readme-figures: begin -->$/ { while ((getline line < block) > 0) print line; skipping = 1; next }
    /^<!-- readme-figures: end -->$/ { skipping = 0; next }
    !skipping { print }' README.md >"$work/README.md"
grep -q '^<!-- readme-figures: begin -->$' README.md || { echo "readme-figures: README.md has no readme-figures markers" >&2; exit 1; }
cp "$work/README.md" README.md
echo "readme-figures: wrote $images/*.png and the README's band table; --response took ${seconds} s"
