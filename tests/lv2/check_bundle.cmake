# cmake -DMODE=validate -DBUNDLE=.../ferrowind.lv2 -P check_bundle.cmake
#   lv2_validate over the bundle's Turtle files: no error and no warning.
# cmake -DMODE=install -DBUNDLE=.../ferrowind.lv2 -DBUILD_DIR=... -DPREFIX=... -P check_bundle.cmake
#   cmake --install puts the bundle's files in PREFIX/lib/lv2/ferrowind.lv2
#   (the shared check_install.cmake), where lv2info finds it with LV2_PATH at
#   PREFIX/lib/lv2.
if(MODE STREQUAL "validate")
  execute_process(COMMAND lv2_validate ${BUNDLE}/manifest.ttl ${BUNDLE}/ferrowind.ttl ${BUNDLE}/presets.ttl
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  set(all "${out}${err}")
  # lv2_validate names one schema file that lv2-dev does not ship; it says so and skips it.
  string(REGEX REPLACE "Skipping file [^\n]*lv2core.doap.ttl\n?" "" all "${all}")
  if(NOT rc EQUAL 0 OR NOT all MATCHES "Found 0 errors" OR all MATCHES "(^|\n)(error|warning)")
    message(FATAL_ERROR "lv2_validate failed (exit ${rc}):\n${all}")
  endif()
  message(STATUS "${all}")
elseif(MODE STREQUAL "install")
  set(BUILT ${BUNDLE})
  set(DESTINATION lib/lv2)
  set(FILES manifest.ttl ferrowind.ttl presets.ttl ferrowind.so ${UI_FILES})
  include(${CMAKE_CURRENT_LIST_DIR}/../support/check_install.cmake)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LV2_PATH=${PREFIX}/lib/lv2:/usr/lib/lv2 lv2info urn:mossbridge:ferrowind
                  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "Binary: +file://${PREFIX}/lib/lv2/ferrowind.lv2/ferrowind.so")
    message(FATAL_ERROR "lv2info does not find the installed bundle (exit ${rc}):\n${out}")
  endif()
else()
  message(FATAL_ERROR "MODE must be validate or install")
endif()
