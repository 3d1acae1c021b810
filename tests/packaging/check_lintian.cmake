# cmake -DDEB=... -P check_lintian.cmake
# lintian on the Debian package: no error and no warning (each one we keep is
# explained in packaging/debian/lintian-overrides), and no override left
# without its tag, so that the overrides stay true.
cmake_policy(VERSION 3.25)
find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message(FATAL_ERROR "lintian is missing (tools/install-deps.sh installs it)")
endif()
execute_process(COMMAND ${LINTIAN} --display-info --show-overrides ${DEB}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*|[^\n]*(unused|mismatched)-override[^\n]*" bad "${out}")
if(bad OR NOT rc EQUAL 0)
  list(JOIN bad "\n" bad)
  message(FATAL_ERROR "lintian answered ${rc}; fix or explain (packaging/debian/lintian-overrides) each of:\n"
                      "${bad}\n${err}")
endif()
