# bash completion for ferrowind-analyze: its options, their values, and the
# parameter names of --set, which the renderer installed beside it asks the
# plug-in for (the one --plugin names, else the Ferrowind plug-in).

# The renderer's completion reads the names from ferrowind-render --list;
# it is installed in this folder, and bash-completion loads a command's
# completion only when that command is first completed.
if ! declare -F _ferrowind_render_value >/dev/null; then
    . "${BASH_SOURCE[0]%/*}/ferrowind-render" 2>/dev/null
fi

# Completes the value of option $1 into COMPREPLY; fails for an option that
# takes none.
_ferrowind_analyze_value() {
    case $1 in
        --plugin) _filedir so ;;
        --load-preset) _filedir fxp ;;
        --preset)
            COMPREPLY=($(compgen -W "$("${words[0]}" --list-presets 2>/dev/null | sed 's/  .*//' | tr 'A-Z ' 'a-z-')" \
                -- "${cur,,}"))
            ;;
        --rate) COMPREPLY=($(compgen -W "44100 48000 88200 96000 192000" -- "$cur")) ;;
        --level) COMPREPLY=($(compgen -W "-60 -40 -20 -12 -6 0" -- "$cur")) ;;
        --freq) COMPREPLY=($(compgen -W "100 1000 10000" -- "$cur")) ;;
        --value) COMPREPLY=($(compgen -W "0.6 0.75 1" -- "$cur")) ;;
        --per-octave) COMPREPLY=($(compgen -W "24 48 96 192" -- "$cur")) ;;
        --set)
            # The renderer's own completion of --set, asking the renderer
            # beside this program (the same plug-in by default) for the names.
            declare -F _ferrowind_render_value >/dev/null || return 0
            local renderer=ferrowind-render
            [[ ${words[0]} == */* ]] && renderer=${words[0]%/*}/ferrowind-render
            local -a renderer_words=("$renderer" "${words[@]:1}")
            local -a words=("${renderer_words[@]}")
            _ferrowind_render_value --set
            ;;
        *) return 1 ;;
    esac
    return 0
}

_ferrowind_analyze() {
    local cur prev words cword
    _init_completion -n = || return

    local options="--response --harmonics --transfer --bands --plugin --set --load-preset --preset --list-presets
        --rate --double --level --freq --value --per-octave --quiet --force --help --version"

    # --name=VALUE: the value is completed as after --name, and the
    # completions keep the --name= they replace.
    if [[ $cur == --*=* ]]; then
        local option=${cur%%=*}
        cur=${cur#*=}
        if _ferrowind_analyze_value "$option"; then
            local i
            for i in "${!COMPREPLY[@]}"; do COMPREPLY[i]="$option=${COMPREPLY[i]}"; done
        fi
        return
    fi
    _ferrowind_analyze_value "$prev" && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    _filedir '@(png|svg|pdf|csv)'
}

complete -F _ferrowind_analyze ferrowind-analyze
