# cmake -DSCANNER=... -DMODULE=... -DFLAGS=GUI,EXT,RT -DWORK_DIR=... -P check_qtractor_scan.cmake
# Qtractor's plug-in scanner reads the module as Qtractor does.
# The scanner Qtractor runs for every plug-in file: one request line
# "CLAP:<absolute path>" on standard input, one reply line per plug-in on
# standard output:
#   CLAP|name|audio in:out|note in:out|parameters in:out|flags|file|index|hash
# It runs with a HOME and caches of its own.
if(NOT EXISTS ${SCANNER})
  message(FATAL_ERROR "${SCANNER} is missing: install the qtractor package (tools/install-deps.sh)")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/home ${WORK_DIR}/cache ${WORK_DIR}/config ${WORK_DIR}/data)
set(ENV{HOME} ${WORK_DIR}/home)
set(ENV{XDG_CACHE_HOME} ${WORK_DIR}/cache)
set(ENV{XDG_CONFIG_HOME} ${WORK_DIR}/config)
set(ENV{XDG_DATA_HOME} ${WORK_DIR}/data)
file(REAL_PATH ${MODULE} module)
file(WRITE ${WORK_DIR}/request "CLAP:${module}\n")
execute_process(COMMAND ${SCANNER} INPUT_FILE ${WORK_DIR}/request RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the scanner answered ${rc}:\n${out}${err}")
endif()
string(STRIP "${out}" out)
string(REPLACE "|" ";" fields "${out}")
list(LENGTH fields count)
if(out MATCHES "\n" OR NOT count EQUAL 9)
  message(FATAL_ERROR "expected one reply line of nine fields, got:\n${out}\n${err}")
endif()
set(failed "")
set(index 0)
foreach(expected CLAP Ferrowind 2:2 0:0 10:0 ${FLAGS} ${module} 0)
  list(GET fields ${index} got)
  if(NOT got STREQUAL expected)
    string(APPEND failed "  field ${index}: expected \"${expected}\", got \"${got}\"\n")
  endif()
  math(EXPR index "${index} + 1")
endforeach()
if(failed)
  message(FATAL_ERROR "the scanner read the plug-in otherwise:\n${failed}${out}\n${err}")
endif()
message(STATUS "${out}")
