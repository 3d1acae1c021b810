#!/usr/bin/env bash
# bash run_readme_commands.sh commands|system-folders README BUILD_DIR WORK_DIR VERSION
#
# Runs the README's shell blocks as a reader runs them, so that the README and
# what it promises cannot drift apart. Every ```sh block of the README carries
# a marker in the line before it, which says what to do with it:
#
#   <!-- readme-test: install PATH... -->  run it; each PATH must exist after
#       it and be named in the text of the README's part around the block
#       (~/ is the home, / the root of the file system);
#   <!-- readme-test: run [FILE...] -->  run it; each FILE (relative to the
#       project folder) must exist after it;
#   <!-- readme-test: run-built [FILE...] -->  the block's commands up to the
#       last `cmake --build` make the build this test runs in: run the rest;
#   <!-- readme-test: ardour-env TYPE PATH -->  the block starts Ardour with
#       NAME=VALUE settings: Ardour's plug-in list, with those settings, must
#       hold the plug-in of TYPE (LXVST, VST3) at PATH;
#   <!-- readme-test: uninstall -->  run it once the hosts have been checked:
#       afterwards nothing of ours (no file or folder named ferrowind, in any
#       letter case) is left in the root, and lilv's lv2ls, searching every
#       lv2 folder in the root, prints nothing at all;
#   <!-- readme-test: skip: REASON -->  not run here; REASON says what runs it.
#
# Every program a block names (the first word of each command, after any
# NAME=VALUE settings) must be one the reader's shell finds, skipped blocks
# included, and an ardour-env block's program must be Ardour (its --version).
#
# Blocks run with bash -euo pipefail in a project folder of their own, whose
# build/release is BUILD_DIR and which holds a stereo in.wav, with a home of
# their own (HOME) and a root of their own (DESTDIR, which cmake --install
# puts in front of every path it writes), and with BUILD_DIR/bin first on
# PATH, as after installing. No plug-in path variable is passed on.
#
# commands: every block as its marker says, then the hosts as a user starts
#   them, with the new home and no plug-in path variables: Ardour must list
#   the VST 3 bundle from ~/.vst3 and lilv's lv2info the LV2 bundle from
#   ~/.lv2, and Ardour must not list a VST 2.4 plug-in from ~/.vst (the README
#   says it searches no folder in the home). The versions in the README's
#   package names must be VERSION.
# system-folders: the install blocks that write outside the home, into their
#   root, which is then laid over the real one (in a mount namespace of this
#   test's own, read-only) for Ardour and lv2info to search their own
#   default folders, where they must find each VST 2.4, VST 3 and LV2
#   plug-in installed. Needs root (a mount namespace); SKIPPED otherwise.
set -euo pipefail
mode=$1
readme=$(realpath "$2")
build=$(realpath "$3")
work=$(realpath -m "$4")
version=$5
here=$(cd "$(dirname "$0")" && pwd)
list_lua=$here/../packaging/ardour_list_plugins.lua
ardour_lib=/usr/lib/ardour7

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

if [ "$mode" = system-folders ] && [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: laying the installed root over / for the hosts needs root (a mount namespace)"
  exit 0
fi

# ---- the README's blocks ----
mapfile -t lines <"$readme"
markers=() texts=() starts=() sections=()
section_start=0 pending="" pending_line=0
for ((i = 0; i < ${#lines[@]}; i++)); do
  line=${lines[i]}
  if [[ $line =~ ^#{1,6}\  ]]; then
    section_start=$i
  elif [[ $line =~ ^\<!--\ readme-test:\ (.*)\ --\>$ ]]; then
    [ -z "$pending" ] || fail "README.md:$((pending_line + 1)): a readme-test marker with no sh block after it"
    pending=${BASH_REMATCH[1]} pending_line=$i
  elif [ "$line" = '```sh' ]; then
    [ -n "$pending" ] || fail "README.md:$((i + 1)): a sh block without a readme-test marker before it"
    text=""
    for ((i++; i < ${#lines[@]}; i++)); do
      [ "${lines[i]}" = '```' ] && break
      text+=${lines[i]}$'\n'
    done
    [ $i -lt ${#lines[@]} ] || fail "README.md:$((pending_line + 2)): the sh block never ends"
    markers+=("$pending") texts+=("$text") starts+=($((pending_line + 2))) sections+=("$section_start")
    pending=""
  elif [ -n "$pending" ] && [ -n "$line" ]; then
    fail "README.md:$((pending_line + 1)): a readme-test marker with no sh block after it"
  fi
done
[ -z "$pending" ] || fail "README.md:$((pending_line + 1)): a readme-test marker with no sh block after it"
[ ${#markers[@]} -gt 0 ] || fail "README.md has no sh blocks"

# The prose of the part of the README that starts at line $1 (a heading),
# without its code blocks and comments, on one line.
section_text() {
  local i=$1 text="" fenced=false
  for ((i++; i < ${#lines[@]}; i++)); do
    local line=${lines[i]}
    [[ $line =~ ^#{1,6}\  ]] && ! $fenced && break
    if [[ $line == '```'* ]]; then
      $fenced && fenced=false || fenced=true
      continue
    fi
    $fenced || [[ $line == '<!--'* ]] || text+=" $line"
  done
  printf '%s\n' "$text"
}

rm -rf "$work"
project=$work/project home=$work/home root=$work/root
mkdir -p "$project/build" "$home" "$root"
ln -s "$build" "$project/build/release"
"$build/bin/ferrowind-render" --quiet --demo "$project/in.wav" || fail "could not make in.wav with ferrowind-render --demo"

# Runs the commands $1 as the README's reader does; $2 names the block.
run_block() {
  local log=$work/block-$2.log
  if ! (cd "$project" &&
    env -u LV2_PATH -u VST3_PATH -u LXVST_PATH -u VST_PATH -u CLAP_PATH \
      HOME="$home" DESTDIR="$root" PATH="$build/bin:$PATH" bash -euo pipefail -c "$1") >"$log" 2>&1; then
    cat "$log" >&2
    fail "the README's block at line $2 failed:"$'\n'"$1"
  fi
}

# Where a path the README names lands here.
landed() {
  case $1 in
    "~/"*) printf '%s\n' "$home/${1#\~/}" ;;
    /*) printf '%s\n' "$root$1" ;;
    *) printf '%s\n' "$project/$1" ;;
  esac
}

# The programs the commands in $1 start, one a line: the first word of each
# command (split at &&, ||, |, ; and line ends, quoted text aside, where a |
# is an argument's) after its NAME=VALUE settings.
programs_of() {
  local command word
  local -a words
  while IFS= read -r command; do
    read -ra words <<<"$command"
    for word in ${words[@]+"${words[@]}"}; do
      [[ $word =~ ^[A-Za-z_][A-Za-z0-9_]*= ]] && continue
      printf '%s\n' "$word"
      break
    done
  done < <(sed -e "s/'[^']*'/''/g" -e 's/"[^"]*"/""/g' -e 's/&&/\n/g; s/||/\n/g; s/|/\n/g; s/;/\n/g' <<<"$1")
}

# Fails unless the reader's shell, in the block's project folder with the
# build's programs first on PATH, finds every program block $2 names.
check_programs() {
  local program
  while IFS= read -r program; do
    [ -n "$program" ] || continue
    # A program given by its path is one the block itself makes or names
    # (a build's, a virtual environment's); running the block checks it.
    [[ $program == */* ]] && continue
    (cd "$project" && PATH="$build/bin:$PATH" command -v "$program" >/dev/null) ||
      fail "README.md:$2: the block runs \"$program\", which is no command here (not on PATH, nor a shell built-in)"
  done < <(programs_of "$1")
}

installed=()
ardour_env=()
uninstall=()
for ((b = 0; b < ${#markers[@]}; b++)); do
  read -r kind arguments <<<"${markers[b]}"
  text=${texts[b]}
  at=${starts[b]}
  check_programs "$text" "$at"
  case $kind in
    skip:) continue ;;
    uninstall) uninstall+=("$at|$text") ;;
    install)
      [ -n "$arguments" ] || fail "README.md:$((at - 1)): an install marker names no path"
      read -ra paths <<<"$arguments"
      system=false
      for path in "${paths[@]}"; do [[ $path == /* ]] && system=true; done
      # The system-folders mode runs what writes outside the home; the
      # commands mode runs everything.
      if [ "$mode" = system-folders ] && ! $system; then continue; fi
      run_block "$text" "$at"
      prose=$(section_text "${sections[b]}")
      for path in "${paths[@]}"; do
        [ -e "$(landed "$path")" ] ||
          fail "README.md:$at: after \"${text%$'\n'}\", $path is missing (looked for $(landed "$path"))"
        [[ $prose == *"$path"* ]] ||
          fail "README.md:$at: the marker names $path, which the README's text around the block does not"
        installed+=("$path")
      done
      ;;
    run | run-built)
      [ "$mode" = commands ] || continue
      if [ "$kind" = run-built ]; then
        # The commands after the last one that builds.
        rest=${text%$'\n'}
        [[ $rest == *"cmake --build"* ]] || fail "README.md:$at: a run-built block with no cmake --build"
        rest=${rest##*cmake --build}
        [[ $rest == *" && "* ]] || fail "README.md:$at: nothing follows the build in a run-built block"
        text=${rest#* && }$'\n'
      fi
      run_block "$text" "$at"
      read -ra files <<<"$arguments"
      for file in ${files[@]+"${files[@]}"}; do
        [ -e "$project/$file" ] || fail "README.md:$at: after \"${text%$'\n'}\", $file is missing"
      done
      ;;
    ardour-env)
      read -r type path <<<"$arguments"
      [ -n "$path" ] || fail "README.md:$((at - 1)): ardour-env needs TYPE and PATH"
      ardour_env+=("$type|$path|${text%$'\n'}|$at")
      ;;
    *) fail "README.md:$((at - 1)): unknown readme-test marker \"$kind\"" ;;
  esac
done

if [ "$mode" = commands ]; then
  # The package and archive names carry the project's version.
  mapfile -t named < <(grep -oE 'ferrowind[-_][0-9]+\.[0-9]+\.[0-9]+' "$readme" | sort -u)
  for name in "${named[@]}"; do
    [ "${name#ferrowind?}" = "$version" ] || fail "the README names $name, but the version is $version"
  done
fi

# ---- the hosts, with their own default folders ----
[ -x /usr/bin/ardour7-lua ] || fail "/usr/bin/ardour7-lua is missing (Debian: ardour; tools/install-deps.sh installs it)"
command -v lv2info >/dev/null || fail "lv2info is missing (Debian: lilv-utils)"
host_home=$home
if [ "$mode" = system-folders ]; then
  # Nothing in the home: what the hosts find comes from the system folders.
  host_home=$work/host-home
  mkdir -p "$host_home"
fi
# Ardour reads a scanner's cache only when it is newer than the plug-in file,
# to the second: a plug-in copied in the same second as its scan is taken
# for changed since and left out, which a user who copies and then starts
# Ardour never meets.
sleep 1

# Runs "$@" as a user of the new home does, with the installed root laid over
# the real one in the system-folders mode.
as_user() {
  local -a command=(env -u LV2_PATH -u VST3_PATH -u LXVST_PATH -u VST_PATH -u CLAP_PATH
    HOME="$host_home" XDG_CONFIG_HOME="$host_home/.config" XDG_CACHE_HOME="$host_home/.cache"
    XDG_DATA_HOME="$host_home/.local/share" "$@")
  if [ "$mode" = system-folders ]; then
    # Each top folder of the installed root over its namesake, read-only:
    # the namespace, and the mounts with it, end with the command.
    local -a tops=()
    local top
    for top in "$root"/*; do tops+=("$(basename "$top")"); done
    unshare --mount --propagation private bash -c '
      root=$1; shift; count=$1; shift
      for ((i = 0; i < count; i++)); do
        mount -t overlay overlay -o "lowerdir=$root/$1:/$1" "/$1" || exit 1
        shift
      done
      exec "$@"' _ "$root" ${#tops[@]} "${tops[@]}" "${command[@]}"
  else
    "${command[@]}"
  fi
}

# Whether the host checks of this mode look at PATH: the home's in the
# commands mode, the system folders' in the system-folders mode.
checks() {
  case $mode:$1 in
    commands:"~/"* | system-folders:/*) return 0 ;;
    *) return 1 ;;
  esac
}

# Where the hosts meet PATH.
seen_at() {
  if [ "$mode" = system-folders ]; then printf '%s\n' "$1"; else landed "$1"; fi
}

# Scans the VST 2.4 and VST 3 plug-ins among the installed paths, as Ardour's
# plug-in scan does, and prints Ardour's list.
ardour_list() {
  local path file scanner
  for path in "${installed[@]}"; do
    checks "$path" || continue
    file=$(seen_at "$path")
    case $path in
      */Ferrowind.vst3/*) scanner=ardour-vst3-scanner; file=${file%%/Ferrowind.vst3/*}/Ferrowind.vst3 ;;
      */Ferrowind.so) scanner=ardour-vst-scanner ;;
      *) continue ;;
    esac
    as_user "$@" LD_LIBRARY_PATH=$ardour_lib "$ardour_lib/$scanner" --force "$file" >>"$work/scan.log" 2>&1 ||
      { cat "$work/scan.log" >&2; fail "$scanner could not read $file"; }
  done
  (cd "$work" && as_user "$@" /usr/bin/ardour7-lua "$list_lua" 2>&1) | grep '^plugin|' || true
}

listed=$(ardour_list)
echo "Ardour lists, with no plug-in path set:"
grep -i ferrowind <<<"$listed" || echo "  (no Ferrowind)"
lv2=$(as_user lv2info urn:mossbridge:ferrowind 2>&1) || lv2=""
checked=0
for path in "${installed[@]}"; do
  checks "$path" || continue
  file=$(seen_at "$path")
  case $path in
    */Ferrowind.vst3/*)
      bundle=${file%%/Ferrowind.vst3/*}/Ferrowind.vst3
      grep -q "^plugin|VST3|$bundle/" <<<"$listed" || fail "Ardour does not list the VST 3 bundle $bundle from its default folders"
      ;;
    */ferrowind.lv2/*)
      bundle=${file%%/ferrowind.lv2/*}/ferrowind.lv2/
      grep -qF "$bundle" <<<"$lv2" || fail "lv2info does not show the LV2 bundle $bundle without LV2_PATH:"$'\n'"$lv2"
      ;;
    "~/"*/Ferrowind.so)
      ! grep -qF "|LXVST|$file|" <<<"$listed" ||
        fail "Ardour lists $file with no LXVST_PATH set, but the README says it searches no folder in the home"
      ;;
    /*/Ferrowind.so)
      grep -qF "|LXVST|$file|" <<<"$listed" || fail "Ardour does not list $file from its default folders"
      ;;
    *) continue ;;
  esac
  checked=$((checked + 1))
done

if [ "$mode" = commands ]; then
  for entry in "${ardour_env[@]}"; do
    IFS='|' read -r type path text at <<<"$entry"
    # The block's leading NAME=VALUE words, as the reader's shell expands
    # them in the new home.
    read -ra words <<<"$text"
    settings=()
    for word in "${words[@]}"; do
      [[ $word =~ ^[A-Z_][A-Z0-9_]*= ]] || break
      settings+=("${word%%=*}=$(HOME=$home bash -c "${word%%=*}=${word#*=}; printf '%s' \"\$${word%%=*}\"")")
    done
    [ ${#settings[@]} -gt 0 ] || fail "README.md:$at: the ardour-env block sets nothing"
    program=${words[${#settings[@]}]:-}
    said=$(env "${settings[@]}" "$program" --version 2>/dev/null) || true
    grep -q '^Ardour' <<<"$said" ||
      fail "README.md:$at: \"$program --version\" does not say it is Ardour:"$'\n'"$said"
    file=$(landed "$path")
    listed=$(ardour_list "${settings[@]}")
    echo "Ardour lists, with ${settings[*]}:"
    grep -i ferrowind <<<"$listed" || echo "  (no Ferrowind)"
    grep -qF "|$type|$file|" <<<"$listed" ||
      fail "README.md:$at: with ${settings[*]}, Ardour does not list the $type plug-in $file"
    checked=$((checked + 1))
  done
fi
[ $checked -gt 0 ] || fail "no installed plug-in was checked with a host"

# ---- taking it away again ----
for entry in "${uninstall[@]}"; do
  at=${entry%%|*}
  text=${entry#*|}
  [ -n "$(find "$root" -iname '*ferrowind*' -print -quit)" ] ||
    fail "README.md:$at: the uninstall block would run with nothing of ours installed in the root"
  run_block "$text" "$at"
  left=$(find "$root" -iname '*ferrowind*' | sed "s|^$root||")
  [ -z "$left" ] || fail "README.md:$at: after \"${text%$'\n'}\", these are left:"$'\n'"$left"
  # lilv reads every bundle in its folders; an empty bundle left behind makes
  # it complain at every start, in every LV2 host.
  lv2_folders=$(find "$root" -type d -name lv2 | paste -sd:)
  if [ -n "$lv2_folders" ]; then
    said=$(env LV2_PATH="$lv2_folders" lv2ls 2>&1) || fail "lv2ls failed after the uninstall block: $said"
    [ -z "$said" ] || fail "README.md:$at: after \"${text%$'\n'}\", lv2ls over $lv2_folders prints:"$'\n'"$said"
  fi
  echo "the uninstall block at line $at left nothing of ours, and lv2ls prints nothing"
done
echo "the README's blocks ran, and the hosts found what they installed ($checked checks)"
