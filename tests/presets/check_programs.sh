#!/usr/bin/env bash
# check_programs.sh RENDER ANALYZE BANK VST2_PRESETS WORK
#   ferrowind-render and ferrowind-analyze --list-presets list the bank's
#   names; --preset NAME (by name or slug, any letter case) renders what
#   --load-preset NAME.fxp renders, bit for bit, for every preset; --save-preset
#   names the program after the preset, or --preset-name; a batch starts
#   from the preset too; an unknown name, or --preset beside --load-preset,
#   is refused with a usage error.
set -euo pipefail
render=$1 analyze=$2 bank=$3 fxp=$4 work=$5
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

mapfile -t names < <(sed -n 's/^\[\(.*\)\]$/\1/p' "$bank")
[ "${#names[@]}" -ge 12 ] || fail "the bank holds ${#names[@]} presets"
for program in "$render" "$analyze"; do
    listing=$("$program" --list-presets)
    [ "$(printf '%s\n' "$listing" | wc -l)" -eq "${#names[@]}" ] ||
        fail "$(basename "$program") --list-presets gives $(printf '%s\n' "$listing" | wc -l) lines for ${#names[@]} presets"
    for name in "${names[@]}"; do
        grep -q "^$name  " <<<"$listing" || fail "$(basename "$program") --list-presets does not list '$name'"
    done
done

for name in "${names[@]}"; do
    "$render" --quiet --preset "$name" --demo "$work/by-name.wav"
    "$render" --quiet --load-preset "$fxp/$name.fxp" --demo "$work/by-file.wav"
    cmp -s "$work/by-name.wav" "$work/by-file.wav" ||
        fail "--preset '$name' renders other samples than --load-preset '$name.fxp'"
done
# The slug, in any letter case, names the same preset.
slug=$(tr 'A-Z ' 'a-z-' <<<"${names[0]}")
"$render" --quiet --preset "${slug^^}" --demo "$work/by-slug.wav"
"$render" --quiet --preset "${names[0]}" --demo "$work/by-name.wav"
cmp -s "$work/by-slug.wav" "$work/by-name.wav" || fail "--preset ${slug^^} is not '${names[0]}'"

# A batch starts every file from the preset, as a lone render does.
"$render" --quiet --demo "$work/input.wav"
"$render" --quiet --preset "${names[2]}" "$work/input.wav" "$work/lone.wav"
mkdir -p "$work/batch"
"$render" --quiet --preset "${names[2]}" --out-dir "$work/batch" "$work/input.wav"
cmp -s "$work/lone.wav" "$work/batch/input.wav" || fail "a batch with --preset '${names[2]}' renders other samples"

# The saved program's name: the preset's, or --preset-name's.
program_name() { dd if="$1" bs=1 skip=28 count=28 status=none | tr -d '\0'; }
"$render" --preset "${names[1]}" --save-preset "$work/named.fxp"
[ "$(program_name "$work/named.fxp")" = "${names[1]}" ] ||
    fail "--save-preset after --preset '${names[1]}' names the program '$(program_name "$work/named.fxp")'"
"$render" --preset "${names[1]}" --preset-name "My Sound" --save-preset "$work/mine.fxp"
[ "$(program_name "$work/mine.fxp")" = "My Sound" ] ||
    fail "--preset-name 'My Sound' saved the program as '$(program_name "$work/mine.fxp")'"
cmp -s <(tail -c 40 "$work/mine.fxp") <(tail -c 40 "$fxp/${names[1]}.fxp") ||
    fail "--preset '${names[1]}' --save-preset does not save the preset's state"
"$render" --set Hell=0.7 --preset-name "Bright" --save-preset "$work/bright.fxp"
[ "$(program_name "$work/bright.fxp")" = "Bright" ] || fail "--preset-name without --preset is not saved"

set +e
"$render" --preset "No Such Preset" --list >/dev/null 2>"$work/error.txt"
code=$?
set -e
[ "$code" -eq 2 ] || fail "an unknown --preset exits with $code, not 2"
grep -q "is no factory preset" "$work/error.txt" || fail "an unknown --preset says: $(cat "$work/error.txt")"
set +e
"$render" --preset "${names[0]}" --load-preset "$fxp/${names[0]}.fxp" --list >/dev/null 2>&1
code=$?
set -e
[ "$code" -eq 2 ] || fail "--preset with --load-preset exits with $code, not 2"
echo "ok: ${#names[@]} presets"
