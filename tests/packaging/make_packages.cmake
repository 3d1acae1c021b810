# cmake -DMODE=linux|windows -DBUILD_DIR=... -DPACKAGE_DIR=... -DUNPACK_DIR=... [-DDEB_NAME=...]
#       -DARCHIVE_NAME=... [-DWINDOWS_BUILDS=... -DPACK=... -DSETTINGS=...] -P make_packages.cmake
# Makes the packages as a user of the build does (cpack from the build
# tree), unpacks them into UNPACK_DIR and writes each one's list of files
# beside it (NAME.files: one path a line, sorted, directories left out).
#   linux:   the Debian package DEB_NAME and the Linux archive ARCHIVE_NAME.tar.gz
#   windows: the Windows archive ARCHIVE_NAME.zip and the installer, from the
#            win64 and win32 builds, as package_windows makes them (PACK with
#            SETTINGS); SKIPPED when those are not built, unless
#            FERROWIND_REQUIRE_WINDOWS is set in the environment (tools/test-all.sh sets it)
cmake_policy(VERSION 3.25)
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command} answered ${rc}:\n${out}${err}")
  endif()
endfunction()

# Writes the sorted file list of the tree below DIR to LIST.
function(list_files dir list)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${dir} ${dir}/*)
  list(SORT files)
  list(JOIN files "\n" text)
  file(WRITE ${list} "${text}\n")
  list(LENGTH files count)
  message(STATUS "${list}: ${count} files\n${text}")
endfunction()

if(MODE STREQUAL "linux")
  set(deb ${DEB_NAME})
  set(archive ${ARCHIVE_NAME})
  file(REMOVE ${PACKAGE_DIR}/${deb} ${PACKAGE_DIR}/${archive}.tar.gz)
  run(${CMAKE_CPACK_COMMAND} --config ${BUILD_DIR}/CPackConfig.cmake WORKING_DIRECTORY ${BUILD_DIR})
  foreach(made ${deb} ${archive}.tar.gz)
    if(NOT EXISTS ${PACKAGE_DIR}/${made})
      message(FATAL_ERROR "cpack made no ${PACKAGE_DIR}/${made}")
    endif()
  endforeach()
  file(REMOVE_RECURSE ${UNPACK_DIR}/deb ${UNPACK_DIR}/${archive})
  # dpkg-deb makes its target directory but not the ones above it.
  file(MAKE_DIRECTORY ${UNPACK_DIR})
  run(dpkg-deb --extract ${PACKAGE_DIR}/${deb} ${UNPACK_DIR}/deb)
  file(ARCHIVE_EXTRACT INPUT ${PACKAGE_DIR}/${archive}.tar.gz DESTINATION ${UNPACK_DIR})
  list_files(${UNPACK_DIR}/deb ${UNPACK_DIR}/${deb}.files)
  list_files(${UNPACK_DIR}/${archive} ${UNPACK_DIR}/${archive}.tar.gz.files)
elseif(MODE STREQUAL "windows")
  foreach(tree win64 win32)
    file(GLOB dlls ${WINDOWS_BUILDS}/${tree}/lib/*.dll)
    if(NOT dlls)
      if("$ENV{FERROWIND_REQUIRE_WINDOWS}" STREQUAL "")
        message("SKIPPED: the ${tree} build is not there (configure and build the win64 and win32 presets)")
        return()
      endif()
      message(FATAL_ERROR "the ${tree} build is not there: build the win64 and win32 presets first")
    endif()
  endforeach()
  set(archive ${ARCHIVE_NAME})
  run(${CMAKE_COMMAND} -DSETTINGS=${SETTINGS} -P ${PACK} WORKING_DIRECTORY ${BUILD_DIR})
  file(REMOVE_RECURSE ${UNPACK_DIR}/${archive})
  file(ARCHIVE_EXTRACT INPUT ${PACKAGE_DIR}/${archive}.zip DESTINATION ${UNPACK_DIR})
  list_files(${UNPACK_DIR}/${archive} ${UNPACK_DIR}/${archive}.zip.files)
else()
  message(FATAL_ERROR "unknown MODE ${MODE}")
endif()
