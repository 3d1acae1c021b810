#!/usr/bin/env bash
# bash check_documentation.sh TREE VERSION
#
# Every program in the packed tree TREE (the unpacked Linux archive, which
# holds what the Debian package holds under /usr) comes with its manual page
# and its bash completion, as a user meets them:
#   - share/man/man1/PROGRAM.1.gz renders with man without a warning, holds
#     the usual sections and "Ferrowind VERSION", and names every option
#     that PROGRAM --help lists;
#   - share/bash-completion/completions/PROGRAM, loaded by bash-completion,
#     offers exactly the options --help lists after "--", and the plug-in's
#     parameter names after "--set" where the program has that option;
#   - share/doc/ferrowind/README.md finds every picture it shows beside it.
set -euo pipefail
tree=$(realpath "$1")
version=$2
bash_completion=/usr/share/bash-completion/bash_completion

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
[ -f "$bash_completion" ] || fail "$bash_completion is missing (Debian: bash-completion)"
command -v man >/dev/null || fail "man is missing (Debian: man-db)"

# What the completion of PROGRAM offers for the words after it, one a line.
complete_words() {
  local program=$1
  shift
  bash -c '
    source "$1"
    source "$2"
    program=$3
    shift 3
    COMP_WORDS=("$program" "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    function=$(complete -p "${program##*/}" | sed -n "s/.* -F \([^ ]*\) .*/\1/p")
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}"' _ \
    "$bash_completion" "$tree/share/bash-completion/completions/${program##*/}" "$program" "$@"
}

names=$'Hell=\nFizz=\nPick=\nSatan=\nDanger=\nCrtical=\nH\\ Meat=\nL\\ Meat=\nSwing=\nRarely='
programs=("$tree"/bin/*)
[ -e "${programs[0]}" ] || fail "$tree/bin holds no program"
failed=""
for program in "${programs[@]}"; do
  name=${program##*/}
  help=$("$program" --help) || fail "$name --help failed"
  # The options --help lists: the first word of each option line.
  options=$(sed -n 's/^  \(--[a-z][a-z-]*\).*/\1/p' <<<"$help" | LC_ALL=C sort -u)
  [ -n "$options" ] || fail "$name --help lists no option"

  page=$tree/share/man/man1/$name.1.gz
  if [ ! -f "$page" ]; then
    failed+="  $name has no manual page ($page)"$'\n'
  else
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || true
    [ -z "$warnings" ] || failed+="  man warns about $name.1.gz:"$'\n'"$warnings"$'\n'
    text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS"; do
      grep -qx "$section" <<<"$text" || failed+="  $name.1 has no section $section"$'\n'
    done
    grep -qF "Ferrowind $version" <<<"$text" || failed+="  $name.1 does not say \"Ferrowind $version\""$'\n'
    # man may break a line after a hyphen; join such breaks first.
    joined=$(sed -e ':a' -e '/-$/{N;s/-\n *\([a-z]\)/-\1/;ba' -e '}' <<<"$text")
    for option in $options; do
      grep -qE -- "(^|[^a-z-])$option([^a-z-]|\$)" <<<"$joined" || failed+="  $name.1 does not name $option"$'\n'
    done
  fi

  completion=$tree/share/bash-completion/completions/$name
  if [ ! -f "$completion" ]; then
    failed+="  $name has no bash completion ($completion)"$'\n'
    continue
  fi
  offered=$(complete_words "$program" -- | LC_ALL=C sort -u)
  [ "$offered" = "$options" ] ||
    failed+="  completing \"$name --\" offers"$'\n'"$({ diff <(echo "$options") <(echo "$offered") || true; } | sed -n 's/^[<>]/    &/p')"$'\n'"    (< --help only, > completion only)"$'\n'
  if grep -qx -- --set <<<"$options"; then
    set_names=$(complete_words "$program" --set "")
    [ "$set_names" = "$names" ] ||
      failed+="  completing \"$name --set \" offers \"${set_names//$'\n'/ }\", not the parameter names \"${names//$'\n'/ }\""$'\n'
  fi
  echo "$name: manual page and completion read for $(wc -w <<<"$options") options"
done

doc=$tree/share/doc/ferrowind
[ -f "$doc/README.md" ] || fail "$doc/README.md is missing"
pictures=$(grep -oE '!\[[^]]*\]\([^)]+\)' "$doc/README.md" | sed -E 's/.*\(([^)]+)\)/\1/' | sort -u)
[ -n "$pictures" ] || fail "$doc/README.md shows no picture: the check of its pictures reads nothing"
for picture in $pictures; do
  [ -f "$doc/$picture" ] || failed+="  the packed README shows $picture, which is not beside it ($doc/$picture)"$'\n'
done
echo "README.md: $(wc -w <<<"$pictures") pictures beside it"
[ -z "$failed" ] || fail "the programs' documentation is incomplete:"$'\n'"$failed"
