# cmake -DHOST=... -DBINARY=... -DVST2=... -DMODULE_INFO=... -DACTION=--write|--compare -DRECORD=...
#       [-DWINE=... -DPREFIX=...] -P run_block_host.cmake
# Runs the VST 3 block host on a module, natively or under wine, asking it
# for the class the bundle's moduleinfo.json describes. Windows builds that
# are missing say SKIPPED, unless FERROWIND_REQUIRE_WINDOWS is set in the
# environment (tools/test-all.sh sets it), where they fail.
foreach(path IN LISTS HOST BINARY VST2 MODULE_INFO)
  if(NOT EXISTS ${path})
    if(WINE AND "$ENV{FERROWIND_REQUIRE_WINDOWS}" STREQUAL "")
      message("SKIPPED: ${path} is not built (configure and build the win64 and win32 presets)")
      return()
    endif()
    message(FATAL_ERROR "${path} is not built")
  endif()
endforeach()
file(READ ${MODULE_INFO} info)
string(JSON class_id GET "${info}" Classes 0 CID)
set(command ${HOST} ${BINARY} ${class_id} ${VST2} ${ACTION} ${RECORD})
if(WINE)
  set(ENV{WINEPREFIX} ${PREFIX})
  set(ENV{WINEDEBUG} -all)
  set(command ${WINE} ${HOST} Z:${BINARY} ${class_id} Z:${VST2} ${ACTION} Z:${RECORD})
endif()
execute_process(COMMAND ${command} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the block host answered ${rc}\n${err}")
endif()
