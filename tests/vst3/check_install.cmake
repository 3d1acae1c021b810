# cmake -DBUILD_DIR=... -DPREFIX=... -DBUNDLE=.../Ferrowind.vst3 -P check_install.cmake
# cmake --install puts the whole bundle where Linux hosts look for VST 3
# plug-ins, under lib/vst3 of the prefix, as it is in the build.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
get_filename_component(name ${BUNDLE} NAME)
file(GLOB_RECURSE built RELATIVE ${BUNDLE} ${BUNDLE}/*)
file(GLOB_RECURSE installed RELATIVE ${PREFIX}/lib/vst3/${name} ${PREFIX}/lib/vst3/${name}/*)
list(SORT built)
list(SORT installed)
if(NOT built OR NOT installed STREQUAL built)
  message(FATAL_ERROR "expected ${PREFIX}/lib/vst3/${name} to hold ${built}; it holds \"${installed}\"")
endif()
foreach(file IN LISTS built)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${BUNDLE}/${file} ${PREFIX}/lib/vst3/${name}/${file}
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${file} was installed otherwise than it was built")
  endif()
endforeach()
message(STATUS "installed ${name}: ${installed}")
