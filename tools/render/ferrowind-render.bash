# bash completion for ferrowind-render: its options, their values, and the
# parameter names of --set, which it asks the plug-in for (the one --plugin
# names, else the Ferrowind plug-in beside the program) through --list.

# The parameter names in a --list table: the column between "name" and
# "value" of its heading, trailing spaces cut.
_ferrowind_render_parameters() {
    local program=$1 plugin=$2
    local -a command=("$program")
    [[ -n $plugin ]] && command+=(--plugin "$plugin")
    "${command[@]}" --list 2>/dev/null | awk '
        /^index  name/ { from = index($0, "name"); to = index($0, "value"); next }
        from > 0 && to > from {
            name = substr($0, from, to - from)
            sub(/ +$/, "", name)
            if (name != "") print name
        }'
}

# The factory presets' names as --preset takes them without quotes: lower
# case, a dash for each space.
_ferrowind_presets() {
    "$1" --list-presets 2>/dev/null | sed 's/  .*//' | tr 'A-Z ' 'a-z-'
}

# Completes the value of option $1 into COMPREPLY; fails for an option that
# takes none.
_ferrowind_render_value() {
    case $1 in
        --plugin) _filedir so ;;
        --load-preset | --save-preset) _filedir fxp ;;
        --demo | --dry) _filedir '@(wav|aif|aiff|flac|raw)' ;;
        --out-dir) _filedir -d ;;
        --bits) COMPREPLY=($(compgen -W "16 24 32f 64f" -- "$cur")) ;;
        --type) COMPREPLY=($(compgen -W "wav aiff flac raw" -- "$cur")) ;;
        --channels) COMPREPLY=($(compgen -W "1 2" -- "$cur")) ;;
        --encoding)
            COMPREPLY=($(compgen -W "signed-integer unsigned-integer floating-point a-law u-law" -- "$cur"))
            ;;
        --input-bits) COMPREPLY=($(compgen -W "8 16 24 32 64" -- "$cur")) ;;
        --rate) COMPREPLY=($(compgen -W "44100 48000 88200 96000 192000" -- "$cur")) ;;
        --block | --jobs | --mix | --gain | --suffix | --preset-name) COMPREPLY=() ;;
        --preset) COMPREPLY=($(compgen -W "$(_ferrowind_presets "${words[0]}")" -- "${cur,,}")) ;;
        --set)
            local plugin="" i
            for ((i = 1; i < cword; i++)); do
                if [[ ${words[i]} == --plugin ]]; then
                    plugin=${words[i + 1]}
                elif [[ ${words[i]} == --plugin=* ]]; then
                    plugin=${words[i]#--plugin=}
                fi
            done
            # The name as typed, with a backslash before each space.
            local typed=${cur//\\ / } name
            local -a names
            mapfile -t names < <(_ferrowind_render_parameters "${words[0]}" "$plugin")
            COMPREPLY=()
            for name in "${names[@]}"; do
                [[ ${name,,} == "${typed,,}"* ]] && COMPREPLY+=("$(printf '%q' "$name")=")
            done
            # The value follows the '=' at once. (compopt fails outside a
            # completion, as when this is tried by hand.)
            compopt -o nospace 2>/dev/null
            ;;
        *) return 1 ;;
    esac
    return 0
}

_ferrowind_render() {
    local cur prev words cword
    _init_completion -n = || return

    local options="--plugin --set --load-preset --force-preset --preset --list-presets --save-preset --preset-name
        --list --block --double --bits --type --rate --channels --encoding --input-bits --overwrite-input --force
        --allow-truncated --out-dir --suffix --jobs --mix --gain --match-loudness --demo --dry --quiet --help
        --version"

    # --name=VALUE: the value is completed as after --name, and the
    # completions keep the --name= they replace.
    if [[ $cur == --*=* ]]; then
        local option=${cur%%=*}
        cur=${cur#*=}
        if _ferrowind_render_value "$option"; then
            local i
            for i in "${!COMPREPLY[@]}"; do COMPREPLY[i]="$option=${COMPREPLY[i]}"; done
        fi
        return
    fi
    _ferrowind_render_value "$prev" && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    _filedir '@(wav|WAV|aif|aiff|AIF|AIFF|aifc|flac|FLAC|raw)'
}

complete -F _ferrowind_render ferrowind-render
