# The checks of the Windows binaries, run from the Linux build (the tests come
# from FerrowindPluginTests.cmake; their exports and imports are
# check_exports.cmake's):
#   -DMODE=prefix -DWINE=... -DPREFIX=...        a fresh wine prefix, which every wine test shares
#   -DMODE=wine -DWINE=... -DPREFIX=... -DHOST=... -DDLL=... -DRECORD=...
#                                                a block host under wine: HOST DLL --compare RECORD
#   -DMODE=isolation -DCHECK=... -DOBJDUMP=... -DNM=... -DAVX2_OBJECT=... -DAVX512_OBJECT=... -DDLL=...
#                                                code beyond the baseline only inside the
#                                                AVX2 and AVX-512 processors
# The binaries come from the win64 and win32 presets. When they are not built
# the check says SKIPPED, unless FERROWIND_REQUIRE_WINDOWS is set in the
# environment (tools/test-all.sh sets it), where it fails.
#
# Included from another script with MODE unset (check_exports.cmake, the
# VST 3 block host's runner), it only defines its two helpers,
# ferrowind_windows_built() and ferrowind_run_wine().

# Sets out to TRUE when every path exists; otherwise says SKIPPED and sets it
# FALSE, or fails where the Windows builds are required.
function(ferrowind_windows_built out)
  foreach(path IN LISTS ARGN)
    if(NOT EXISTS ${path})
      if("$ENV{FERROWIND_REQUIRE_WINDOWS}" STREQUAL "")
        message("SKIPPED: ${path} is not built (configure and build the win64 and win32 presets)")
        set(${out} FALSE PARENT_SCOPE)
        return()
      endif()
      message(FATAL_ERROR "${path} is not built: build the win64 and win32 presets first")
    endif()
  endforeach()
  set(${out} TRUE PARENT_SCOPE)
endfunction()

# Runs a Windows program under ${WINE} in the prefix ${PREFIX}; prints what it
# says and fails when it answers other than 0. Paths it is given must be
# Windows paths (Z: and the Linux path).
function(ferrowind_run_wine)
  set(ENV{WINEPREFIX} ${PREFIX})
  set(ENV{WINEDEBUG} -all)
  execute_process(COMMAND ${WINE} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message("${out}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${WINE} ${ARGN} answered ${rc}\n${err}")
  endif()
endfunction()

if(NOT DEFINED MODE)
  return()
endif()

if(MODE STREQUAL "prefix")
  if(NOT EXISTS ${WINE})
    message(FATAL_ERROR "${WINE} is missing: install wine64 and wine32:i386 (tools/install-deps.sh)")
  endif()
  file(REMOVE_RECURSE ${PREFIX})
  ferrowind_run_wine(wineboot --init)
elseif(MODE STREQUAL "wine")
  ferrowind_windows_built(built ${DLL} ${HOST})
  if(NOT built)
    return()
  endif()
  ferrowind_run_wine(${HOST} Z:${DLL} --compare Z:${RECORD})
elseif(MODE STREQUAL "isolation")
  ferrowind_windows_built(built ${DLL} ${AVX2_OBJECT} ${AVX512_OBJECT})
  if(NOT built)
    return()
  endif()
  execute_process(COMMAND bash ${CHECK} ${OBJDUMP} ${NM} ${AVX2_OBJECT} ${AVX512_OBJECT} ${DLL} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${DLL} holds code beyond the baseline outside the vectorised processors")
  endif()
else()
  message(FATAL_ERROR "unknown MODE ${MODE}")
endif()
