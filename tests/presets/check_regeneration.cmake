# cmake -DNINJA=ninja -DBUILD=build -DBANK=presets/factory.bank -DFILES=build/presets
#       -DBUNDLE=.../ferrowind.lv2 -P check_regeneration.cmake
#   In the build's graph, the bank file is an input of the one step that
#   writes every format's preset files (the stamp, the programs' header, the
#   LV2 presets and manifest), and the default target depends on it, so a
#   changed bank rewrites them all in the next build.
function(query path out)
  execute_process(COMMAND ${NINJA} -C ${BUILD} -t query ${path} RESULT_VARIABLE rc OUTPUT_VARIABLE text
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ninja -t query ${path} failed: ${err}${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

foreach(output IN ITEMS ${FILES}/stamp ${FILES}/include/presets/factory_bank.h ${BUNDLE}/presets.ttl
                        ${BUNDLE}/manifest.ttl)
  file(RELATIVE_PATH relative ${BUILD} ${output})
  query(${relative} text)
  if(NOT text MATCHES "input: CUSTOM_COMMAND\n([^\n]*\n)*[ \t]+[^\n]*presets/factory\\.bank\n")
    message(FATAL_ERROR "${relative} is not written from presets/factory.bank in the build's graph:\n${text}")
  endif()
  if(NOT text MATCHES "ferrowind_write_presets")
    message(FATAL_ERROR "${relative} is not written by ferrowind_write_presets:\n${text}")
  endif()
endforeach()
query(all text)
if(NOT text MATCHES "presets/all\n")
  message(FATAL_ERROR "the default target does not build presets/:\n${text}")
endif()
query(presets/all text)
if(NOT text MATCHES "ferrowind_preset_files")
  message(FATAL_ERROR "the default target does not build the preset files:\n${text}")
endif()
message(STATUS "every format's preset files are rewritten when ${BANK} changes")
