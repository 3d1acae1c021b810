# cmake -DBUILD_DIR=... -DPREFIX=... -DNAME=Ferrowind.so -P check_install.cmake
# cmake --install puts the plug-in where Linux hosts look for VST 2.4 plug-ins.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
if(NOT EXISTS ${PREFIX}/lib/vst/${NAME})
  file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
  message(FATAL_ERROR "expected ${PREFIX}/lib/vst/${NAME}; installed: ${installed}")
endif()
