# cmake -DHOST=... -DBINARY=... -DVST2=... -DMODULE_INFO=... -DACTION=--write|--compare -DRECORD=...
#       [-DWINE=... -DPREFIX=...] -P run_block_host.cmake
# Runs the VST 3 block host on a module, natively or under wine, asking it
# for the class the bundle's moduleinfo.json describes. Windows builds that
# are missing say SKIPPED, unless FERROWIND_REQUIRE_WINDOWS is set in the
# environment (tools/test-all.sh sets it), where they fail.
include(${CMAKE_CURRENT_LIST_DIR}/../support/windows_checks.cmake)
if(WINE)
  ferrowind_windows_built(built ${HOST} ${BINARY} ${VST2} ${MODULE_INFO})
  if(NOT built)
    return()
  endif()
else()
  foreach(path IN LISTS HOST BINARY VST2 MODULE_INFO)
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "${path} is not built")
    endif()
  endforeach()
endif()
file(READ ${MODULE_INFO} info)
string(JSON class_id GET "${info}" Classes 0 CID)
if(WINE)
  ferrowind_run_wine(${HOST} Z:${BINARY} ${class_id} Z:${VST2} ${ACTION} Z:${RECORD})
  return()
endif()
execute_process(COMMAND ${HOST} ${BINARY} ${class_id} ${VST2} ${ACTION} ${RECORD}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the block host answered ${rc}\n${err}")
endif()
