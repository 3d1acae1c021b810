# A block host run with FERROWIND_PROCESSOR set, through the plug-in's entry:
# the plug-in must say on standard error, once, that it took the processor
# named (or, where this CPU cannot run it, which one it took instead; for a
# name that is no processor's, which ones there are), and its outputs must
# match the record of the automatic choice, bit for bit. With PROCESSOR
# "automatic" the variable is unset, and the plug-in must say nothing.
#
#   cmake -DHOST=exe -DMODULE=file -DRECORD=file -DPROCESSOR=name|automatic
#         [-DWINE=loader -DPREFIX=dir] -P check_forced_processor.cmake
#
# With WINE, HOST and MODULE are a Windows build's, run under wine in PREFIX
# (and SKIPPED where that build is missing, as windows_checks.cmake says).
include(${CMAKE_CURRENT_LIST_DIR}/windows_checks.cmake)

if(PROCESSOR STREQUAL "automatic")
  unset(ENV{FERROWIND_PROCESSOR})
else()
  set(ENV{FERROWIND_PROCESSOR} ${PROCESSOR})
endif()
if(WINE)
  ferrowind_windows_built(built ${HOST} ${MODULE})
  if(NOT built)
    return()
  endif()
  set(ENV{WINEPREFIX} ${PREFIX})
  set(ENV{WINEDEBUG} -all)
  set(command ${WINE} ${HOST} Z:${MODULE} --compare Z:${RECORD})
else()
  set(command ${HOST} ${MODULE} --compare ${RECORD})
endif()
execute_process(COMMAND ${command} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "with FERROWIND_PROCESSOR=${PROCESSOR} the outputs differ from the record (exit ${rc})")
endif()

# (The notes hold semicolons, which would split the list.)
string(REPLACE ";" "," listed "${err}")
string(REGEX MATCHALL "ferrowind: FERROWIND_PROCESSOR=[^\n]*\n" notes "${listed}")
list(LENGTH notes count)
if(PROCESSOR STREQUAL "automatic")
  if(NOT count EQUAL 0)
    message(FATAL_ERROR "expected no note on standard error without FERROWIND_PROCESSOR, but it said:\n${err}")
  endif()
  return()
endif()

set(automatic "(sse2|avx2|avx512)")
if(PROCESSOR MATCHES "^(reference|sse2|avx2|avx512)$")
  set(expected "ferrowind: FERROWIND_PROCESSOR=${PROCESSOR}: (using the ${PROCESSOR} block processor|this CPU cannot run the ${PROCESSOR} block processor; using ${automatic})\n")
else()
  set(expected "ferrowind: FERROWIND_PROCESSOR=${PROCESSOR} names no block processor \\(built: reference, sse2, avx2, avx512\\); using ${automatic}\n")
endif()
if(NOT count EQUAL 1 OR NOT err MATCHES "${expected}")
  message(FATAL_ERROR "expected one note on standard error matching\n  ${expected}\nbut it said (${count} notes):\n${err}")
endif()
