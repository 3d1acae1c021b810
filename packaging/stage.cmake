# Run by CPack in its staging tree, after the install and before the Debian
# package or the Linux archive is made from it (CPACK_PRE_BUILD_SCRIPTS).
# Both get the manual pages compressed, as Debian policy wants and man reads
# everywhere, so that both hold the same paths; the Debian package alone gets
# its changelog and the lintian overrides, which mean nothing elsewhere.

set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
string(REGEX REPLACE "/+$" "" root "${root}")

find_program(GZIP gzip REQUIRED)
file(GLOB_RECURSE pages LIST_DIRECTORIES false "${root}/share/man/*")
foreach(page IN LISTS pages)
  if(NOT IS_SYMLINK "${page}" AND NOT page MATCHES "\\.gz$")
    # -n: no name or time in the header, so that equal pages give equal files.
    execute_process(COMMAND ${GZIP} -9nf "${page}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "gzip failed on ${page}")
    endif()
  endif()
endforeach()

if(CPACK_GENERATOR STREQUAL "DEB")
  include(${CPACK_FERROWIND_SOURCE_DIR}/packaging/debian/debian_files.cmake)
  set(doc "${root}/${CPACK_FERROWIND_DOC_DIR}")
  # A native package's changelog is changelog.gz, in Debian's own form.
  ferrowind_debian_changelog(${CPACK_FERROWIND_SOURCE_DIR}/CHANGELOG.md ${CPACK_PACKAGE_VERSION}
                             "${CPACK_FERROWIND_MAINTAINER}" "${doc}/changelog")
  execute_process(COMMAND ${GZIP} -9nf "${doc}/changelog" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${doc}/changelog")
  endif()
  # The overrides, less a missing page's override (and its comment) where
  # the page is installed after all: an override never outlives its reason.
  # Each package's own list (CPACK_FERROWIND_LINTIAN_OVERRIDES), the main one's by default.
  set(overrides_file ${CPACK_FERROWIND_SOURCE_DIR}/packaging/debian/lintian-overrides)
  if(CPACK_FERROWIND_LINTIAN_OVERRIDES)
    set(overrides_file ${CPACK_FERROWIND_LINTIAN_OVERRIDES})
  endif()
  file(READ ${overrides_file} lines)
  set(overrides "")
  set(comment "")
  while(NOT lines STREQUAL "")
    ferrowind_pop_line(lines line)
    if(line MATCHES "^#")
      string(APPEND comment "${line}\n")
      continue()
    endif()
    if(line MATCHES "no-manual-page \\[usr/bin/([^]]+)\\]")
      if(EXISTS "${root}/share/man/man1/${CMAKE_MATCH_1}.1.gz")
        set(comment "")
        continue()
      endif()
    endif()
    string(APPEND overrides "${comment}${line}\n")
    set(comment "")
  endwhile()
  if(NOT overrides STREQUAL "")
    file(WRITE "${root}/share/lintian/overrides/${CPACK_DEBIAN_PACKAGE_NAME}" "${overrides}")
  endif()
endif()
