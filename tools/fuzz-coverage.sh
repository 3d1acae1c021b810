#!/usr/bin/env bash
# Builds the fuzzers with clang's source-based coverage, runs each from its
# seed corpus for a given time and prints the line and branch coverage of
# every file that parses outside input, with the fuzzers that reach it.
#
#   bash tools/fuzz-coverage.sh [-s SECONDS] [-j PARALLEL] [-r] [FUZZER...]
#
# SECONDS per fuzzer (default 120), PARALLEL fuzzers side by side (default 6),
# and the fuzzers to run (default every one of the table below); -r reports
# the last run's profiles again without building or running. The build is
# build/fuzz-coverage: libFuzzer and coverage, no sanitizer, so that the
# figures come from as many inputs as the time allows (the fuzz preset is
# the one that finds faults). Each run's new inputs, logs, profiles and the
# line-by-line report (llvm-cov show, with branch counts) are under
# build/fuzz-coverage/coverage/.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each fuzzer and the files of outside input it reaches. A new fuzzer is one
# more line; a file reached by several fuzzers is reported once, with the
# coverage of all of them together.
table='
vst_chunk_fuzzer       vst2/ferrowind_vst.cpp core/parameter_state.cpp
vst_dispatcher_fuzzer  vst2/ferrowind_vst.cpp platform/vst2/audioeffect.cpp platform/vst2/audioeffectx.cpp platform/vst2/vst_strings.h core/parameter_state.cpp
au_class_info_fuzzer   platform/coreaudio/au_state.cpp platform/coreaudio/core_foundation.cpp
info_plist_fuzzer      platform/coreaudio/property_list_reader.cpp platform/coreaudio/component_bundle.cpp
fxp_fuzzer             tools/render/preset_file.cpp
preset_restore_fuzzer  tools/render/preset_file.cpp tools/render/plugin_state.cpp
clap_state_fuzzer      clap/ferrowind_clap.cpp core/parameter_state.cpp
clap_events_fuzzer     clap/ferrowind_clap.cpp core/block_splitter.h
vst3_state_fuzzer      vst3/state_stream.cpp vst3/ferrowind_vst3.cpp core/parameter_state.cpp
vst3_parameter_changes_fuzzer vst3/ferrowind_vst3.cpp vst3/automation.h core/block_splitter.h
clap_plugin_fuzzer     clap/ferrowind_clap.cpp clap/ferrowind_entry.cpp core/parameter_text.cpp core/parameter_state.cpp core/block_splitter.h
vst3_plugin_fuzzer     vst3/ferrowind_vst3.cpp vst3/automation.h vst3/state_stream.cpp vst3/text.h vst3/factory.cpp vst3/module_entry.cpp core/parameter_text.cpp core/parameter_state.cpp core/block_splitter.h
lv2_plugin_fuzzer      lv2/ferrowind_lv2.cpp
'

seconds=120
parallel=6
report_only=false
while getopts "s:j:r" option; do
  case $option in
    s) seconds=$OPTARG ;;
    j) parallel=$OPTARG ;;
    r) report_only=true ;;
    *) echo "usage: $0 [-s SECONDS] [-j PARALLEL] [-r] [FUZZER...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

declare -A files_of
order=()
while read -r name files; do
  [ -n "$name" ] || continue
  files_of[$name]=$files
  order+=("$name")
done <<<"$table"
selected=("$@")
[ ${#selected[@]} -gt 0 ] || selected=("${order[@]}")
for name in "${selected[@]}"; do
  [ -n "${files_of[$name]:-}" ] || { echo "fuzz-coverage: no fuzzer $name in the table" >&2; exit 2; }
done

# Debian's llvm-14 tools, under either name.
tool() {
  command -v "$1-14" || command -v "$1" || { echo "fuzz-coverage: $1 not found (Debian: llvm-14)" >&2; exit 1; }
}
profdata=$(tool llvm-profdata)
cov=$(tool llvm-cov)

build=build/fuzz-coverage
out=$build/coverage
status=0
build_and_run() {
  coverage_flags="-fprofile-instr-generate -fcoverage-mapping"
  echo "== building the fuzzers with coverage in $build"
  # Without a sanitizer runtime to export them, the fuzzers export libFuzzer's
  # symbols themselves (-rdynamic) for the instrumented libraries they load.
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DFERROWIND_FUZZ=ON -DFERROWIND_SANITIZE=fuzzer-no-link \
    "-DCMAKE_C_FLAGS=$coverage_flags" "-DCMAKE_CXX_FLAGS=$coverage_flags" \
    "-DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate -rdynamic" \
    "-DCMAKE_SHARED_LINKER_FLAGS=-fprofile-instr-generate" \
    "-DCMAKE_MODULE_LINKER_FLAGS=-fprofile-instr-generate" >/dev/null
  cmake --build "$build" -j "${FERROWIND_BUILD_JOBS:-6}" --target "${selected[@]}"

  rm -rf "$out"
  mkdir -p "$out/profiles" "$out/logs"

  run() {
    local name=$1
    local inputs=(tests/fuzz/corpus/"$name")
    [ -d tests/fuzz/regressions/"$name" ] && inputs+=(tests/fuzz/regressions/"$name")
    local dictionary=()
    [ -f tests/fuzz/dictionaries/"$name".dict ] && dictionary=(-dict=tests/fuzz/dictionaries/"$name".dict)
    mkdir -p "$out/corpus-$name"
    # %m keeps apart the profiles of the fuzzer and of the libraries it loads.
    if LLVM_PROFILE_FILE="$PWD/$out/profiles/$name-%m-%p.profraw" \
       "$build/bin/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
         -artifact_prefix="$out/$name-" "${dictionary[@]}" "$out/corpus-$name" "${inputs[@]}" >"$out/logs/$name.log" 2>&1; then
      echo "   $name: done"
    else
      echo "   $name: FAILED (see $out/logs/$name.log)"
      touch "$out/logs/$name.failed"
    fi
  }

  echo "== running ${#selected[@]} fuzzers for $seconds s each, $parallel at a time"
  for name in "${selected[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n; done
    run "$name" &
  done
  wait
  ! ls "$out"/logs/*.failed >/dev/null 2>&1 || status=1

  "$profdata" merge -sparse "$out"/profiles/*.profraw -o "$out/merged.profdata"
}
$report_only || build_and_run

# Every binary the fuzzers ran: the fuzzers themselves and the libraries they
# load (the plug-in libraries and bundles of every format, the frameworks);
# the first is named without -object. A library left out here makes llvm-cov
# count the files it holds wrongly, which the check below reports.
objects=("$build/bin/${selected[0]}")
for name in "${selected[@]:1}"; do objects+=(-object "$build/bin/$name"); done
while IFS= read -r library; do objects+=(-object "$library"); done < <(
  find "$build" -path "$out" -prune -o -path '*/CMakeFiles' -prune -o -type f \
    \( -name '*.so' -o -name '*.clap' -o -path '*/Contents/MacOS/*' \) -print | sort)

declare -A fuzzers_of
sources=()
for name in "${selected[@]}"; do
  for f in ${files_of[$name]}; do
    [ -n "${fuzzers_of[$f]:-}" ] || sources+=("$f")
    fuzzers_of[$f]="${fuzzers_of[$f]:+${fuzzers_of[$f]} }$name"
  done
done

"$cov" show -instr-profile "$out/merged.profdata" "${objects[@]}" -show-branches=count \
  "${sources[@]/#/$PWD/}" >"$out/show.txt"
echo
if $report_only; then echo "== coverage of the last run"; else echo "== coverage after $seconds s per fuzzer"; fi
printf '%-46s %17s %17s  %s\n' "file" "lines" "branches" "fuzzers"
percent() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%d%%", b ? int(100 * a / b) : 100 }'; }
for f in "${sources[@]}"; do
  # One file's report ends with its TOTAL row: regions, functions, lines and
  # branches, three columns each (count, missed, percentage).
  row=$("$cov" report -instr-profile "$out/merged.profdata" "${objects[@]}" "$PWD/$f" 2>/dev/null | awk '$1 == "TOTAL"')
  read -r _ _ _ _ _ _ _ lines lmiss _ branches bmiss _ <<<"$row"
  if [ -z "$row" ] || [ "${lines:-0}" -eq 0 ]; then
    printf '%-46s %17s %17s  %s\n' "$f" "not reached" "" "${fuzzers_of[$f]}"
    continue
  fi
  if [ "$lines" -gt "$(wc -l <"$f")" ]; then
    printf '%-46s %s  %s\n' "$f" "more lines counted than the file has: a binary that holds it is missing" \
      "${fuzzers_of[$f]}"
    status=1
    continue
  fi
  printf '%-46s %6d/%-5d %4s %6d/%-5d %4s  %s\n' "$f" \
    $((lines - lmiss)) "$lines" "$(percent $((lines - lmiss)) "$lines")" \
    $((branches - bmiss)) "$branches" "$(percent $((branches - bmiss)) "$branches")" "${fuzzers_of[$f]}"
done
echo
echo "line-by-line report: $out/show.txt"
exit $status
