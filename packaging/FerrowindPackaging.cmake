# The packages and archives, made by CPack from what `cmake --install` puts
# in the install tree.
#
# The subsystems' own install() rules are the one list of what ships: the
# Debian package (ferrowind_<version>_amd64.deb, the tree under /usr) and the
# Linux archive (ferrowind-<version>-linux-x86_64.tar.gz, the same tree under
# its top directory) take this build's whole install tree, and the Windows
# archive (ferrowind-<version>-windows.zip) the install trees of the win64
# and win32 builds, each under its own directory. A file a subsystem installs
# ships; nothing here names it. A new subsystem therefore needs only its own
# install() rules (a relative DESTINATION: lib/<format>/, bin/, share/...),
# and a line for its main file in packaging/contents.txt, which lists what
# the checks expect. Its libraries reach Depends through dpkg-shlibdeps;
# a dependency that no library shows (a font, a data package) goes in
# a set(CPACK_DEBIAN_PACKAGE_DEPENDS ...) here, which CPack joins to those.
#
#   cmake --build --preset release --target package           the .deb and the .tar.gz
#   cd build/release && cpack -G DEB                           the .deb alone
#   cmake --build --preset release --target package_windows   the .zip (build win64 and win32 first)
#
# The packages land in build/release/packages/.

if(WIN32)
  # A Windows build's install tree is taken in whole by the Linux build's
  # Windows archive, which adds the licence and the install text once.
  return()
endif()

# What every Linux install tree holds beside the programs and plug-ins.
set(FERROWIND_DOC_DIR share/doc/ferrowind)
include(${CMAKE_CURRENT_LIST_DIR}/debian/debian_files.cmake)
ferrowind_debian_copyright(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/packaging/copyright)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
              ${PROJECT_BINARY_DIR}/packaging/copyright
        DESTINATION ${FERROWIND_DOC_DIR})
# The README's pictures, where its links lead from beside it.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/images DESTINATION ${FERROWIND_DOC_DIR}/docs
        FILES_MATCHING PATTERN "*.png")

# Packages come from an optimised, uninstrumented x86-64 build only.
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8 OR NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$"
   OR FERROWIND_SANITIZE OR FERROWIND_FUZZ)
  return()
endif()
set(FERROWIND_PACKAGING ON)
set(FERROWIND_PACKAGE_DIR ${PROJECT_BINARY_DIR}/packages)
set(FERROWIND_DEB_FILE ferrowind_${PROJECT_VERSION}_amd64.deb)
set(FERROWIND_LINUX_ARCHIVE ferrowind-${PROJECT_VERSION}-linux-x86_64)
set(FERROWIND_WINDOWS_ARCHIVE ferrowind-${PROJECT_VERSION}-windows)
# Policy wants a name and an address; mossbridge has published no address,
# so the default is one that can never deliver. Set it for a real release.
set(FERROWIND_PACKAGE_MAINTAINER "mossbridge <ferrowind@mossbridge.invalid>" CACHE STRING
    "The Debian package's Maintainer field and the signature of its changelog")

set(CPACK_PACKAGE_NAME ferrowind)
set(CPACK_PACKAGE_VENDOR mossbridge)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "multi-stage saturating equaliser audio plug-in")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${CMAKE_CURRENT_LIST_DIR}/description.txt)
set(CPACK_PACKAGE_FILE_NAME ${FERROWIND_LINUX_ARCHIVE})
set(CPACK_PACKAGE_DIRECTORY ${FERROWIND_PACKAGE_DIR})
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_NAME ferrowind)
set(CPACK_DEBIAN_FILE_NAME ${FERROWIND_DEB_FILE})
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${FERROWIND_PACKAGE_MAINTAINER})
# Depends comes from dpkg-shlibdeps, reading the libraries each program and
# plug-in links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Compresses the manual pages, and adds the Debian changelog and the lintian
# overrides to the Debian package.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/stage.cmake)
set(CPACK_FERROWIND_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_FERROWIND_DOC_DIR ${FERROWIND_DOC_DIR})
set(CPACK_FERROWIND_MAINTAINER ${FERROWIND_PACKAGE_MAINTAINER})
# `package_source` archives the sources without builds or the repository.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ferrowind-${PROJECT_VERSION})
set(CPACK_SOURCE_IGNORE_FILES "/build/" "/\\\\.git/" "/\\\\.git$" "/Testing/")
include(CPack)

# The Windows archive, from the win64 and win32 builds' install trees.
set(FERROWIND_WINDOWS_BUILDS ${PROJECT_SOURCE_DIR}/build CACHE PATH
    "Directory holding the win64 and win32 preset builds")
set(windows_docs ${PROJECT_BINARY_DIR}/packaging/windows-docs)
# Windows line ends, for the editors there that want them.
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${windows_docs}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/INSTALL.txt.in ${windows_docs}/INSTALL.txt
               @ONLY NEWLINE_STYLE CRLF)
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/CPackWindowsConfig.cmake.in
               ${PROJECT_BINARY_DIR}/CPackWindowsConfig.cmake @ONLY)
add_custom_target(package_windows
  COMMAND ${CMAKE_CPACK_COMMAND} --config ${PROJECT_BINARY_DIR}/CPackWindowsConfig.cmake
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  COMMENT "Packing ${FERROWIND_WINDOWS_ARCHIVE}.zip from ${FERROWIND_WINDOWS_BUILDS}/win64 and win32"
  VERBATIM)
if(TARGET ferrowind_preset_files)
  add_dependencies(package_windows ferrowind_preset_files)
endif()
