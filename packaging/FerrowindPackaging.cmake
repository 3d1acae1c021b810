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
#   cmake --build --preset release --target package_windows   the .zip and the installer
#                                                              (build win64 and win32 first)
#
# The Windows installer (ferrowind-<version>-windows-setup.exe, made with
# NSIS's makensis by packaging/windows/pack.cmake) holds exactly the Windows
# archive's files; packaging/windows/components.cmake says which component
# takes which and where it goes, and packaging/windows/presets.txt lists the
# factory presets. The Windows user's guide (Ferrowind-Guide.html, in both)
# is written at build time from the signal core's parameters and the
# analyser's measurements (packaging/windows/make_guide.cmake).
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
# The README's pictures and the presets' measurements it links to, where its
# links lead from beside it.
install(FILES ${PROJECT_SOURCE_DIR}/docs/presets.md DESTINATION ${FERROWIND_DOC_DIR}/docs)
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
set(FERROWIND_WINDOWS_INSTALLER ferrowind-${PROJECT_VERSION}-windows-setup.exe)
# Policy wants a name and an address; the vendor has published no address,
# so the default is one that can never deliver. Set it for a real release.
set(FERROWIND_PACKAGE_MAINTAINER "${FERROWIND_VENDOR} <ferrowind@${FERROWIND_VENDOR}.invalid>" CACHE STRING
    "The Debian package's Maintainer field and the signature of its changelog")

set(CPACK_PACKAGE_NAME ferrowind)
set(CPACK_PACKAGE_VENDOR ${FERROWIND_VENDOR})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${FERROWIND_SUMMARY} audio plug-in")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${CMAKE_CURRENT_LIST_DIR}/description.txt)
set(CPACK_PACKAGE_FILE_NAME ${FERROWIND_LINUX_ARCHIVE})
set(CPACK_PACKAGE_DIRECTORY ${FERROWIND_PACKAGE_DIR})
set(CPACK_GENERATOR DEB TGZ)
# The whole install tree but the Python package, which has a package of its own.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};Ferrowind;Unspecified;/")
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

# The Python package, python3-ferrowind, where this build makes the module:
#   cmake --build --preset release --target package_python
if(TARGET ferrowind_python)
  set(FERROWIND_PYTHON_PACKAGING ${CMAKE_CURRENT_LIST_DIR}/python)
  set(FERROWIND_PYTHON_DEB_FILE python3-ferrowind_${PROJECT_VERSION}_amd64.deb)
  math(EXPR FERROWIND_PYTHON_NEXT_MINOR "${FERROWIND_PYTHON_VERSION_MINOR} + 1")
  install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright DESTINATION share/doc/python3-ferrowind COMPONENT python)
  configure_file(${FERROWIND_PYTHON_PACKAGING}/CPackPythonConfig.cmake.in
                 ${PROJECT_BINARY_DIR}/CPackPythonConfig.cmake @ONLY)
  add_custom_target(package_python
    COMMAND ${CMAKE_CPACK_COMMAND} --config ${PROJECT_BINARY_DIR}/CPackPythonConfig.cmake
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    COMMENT "Packing ${FERROWIND_PYTHON_DEB_FILE}"
    VERBATIM)
  add_dependencies(package_python ferrowind_python)
endif()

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

# The Windows user's guide and its band map, beside the licence in both.
set(FERROWIND_WINDOWS_GUIDE Ferrowind-Guide.html)
set(FERROWIND_WINDOWS_PRESET_LIST ${CMAKE_CURRENT_LIST_DIR}/windows/presets.txt CACHE FILEPATH
    "The factory presets the Windows installer installs, one a line (see the file)")
include(${CMAKE_CURRENT_LIST_DIR}/windows/components.cmake)
set(component_entries ${FERROWIND_INSTALLER_COMPONENTS})
ferrowind_preset_components("${FERROWIND_WINDOWS_PRESET_LIST}" ${PROJECT_SOURCE_DIR} component_entries)
ferrowind_component_names(component_entries component_names)
# The presets in the archive, by kind.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${FERROWIND_WINDOWS_PRESET_LIST})
ferrowind_read_preset_list(${FERROWIND_WINDOWS_PRESET_LIST} ${PROJECT_SOURCE_DIR} preset_list)
file(REMOVE_RECURSE ${windows_docs}/Presets)
foreach(preset IN LISTS preset_list)
  string(REGEX MATCH "^([^|]+)\\|(.*)$" _ "${preset}")
  get_filename_component(preset_name "${CMAKE_MATCH_2}" NAME)
  configure_file("${CMAKE_MATCH_2}" "${windows_docs}/Presets/${CMAKE_MATCH_1}/${preset_name}" COPYONLY)
endforeach()
if(TARGET ferrowind-analyze)
  add_executable(ferrowind-guide-data ${CMAKE_CURRENT_LIST_DIR}/windows/guide_data.cpp)
  target_link_libraries(ferrowind-guide-data PRIVATE ferrowind_core)
  set(guide_script ${CMAKE_CURRENT_LIST_DIR}/windows/make_guide.cmake)
  set(guide_template ${CMAKE_CURRENT_LIST_DIR}/windows/guide.html.in)
  add_custom_command(
    OUTPUT ${windows_docs}/${FERROWIND_WINDOWS_GUIDE} ${windows_docs}/Ferrowind-Guide-bands.png
    COMMAND ${CMAKE_COMMAND} -DGUIDE_DATA=$<TARGET_FILE:ferrowind-guide-data>
            -DANALYZE=$<TARGET_FILE:ferrowind-analyze> -DPLUGIN=$<TARGET_FILE:ferrowind_vst>
            -DTEMPLATE=${guide_template} -DOUTPUT=${windows_docs}/${FERROWIND_WINDOWS_GUIDE}
            -DIMAGE=${windows_docs}/Ferrowind-Guide-bands.png -DVERSION=${PROJECT_VERSION}
            -DINSTALLER=${FERROWIND_WINDOWS_INSTALLER} -DARCHIVE=${FERROWIND_WINDOWS_ARCHIVE}.zip
            -DPRESETS=${FERROWIND_WINDOWS_PRESET_LIST} "-DCOMPONENTS=${component_names}" -P ${guide_script}
    DEPENDS ferrowind-guide-data ferrowind-analyze ferrowind_vst ${guide_script} ${guide_template}
            ${FERROWIND_WINDOWS_PRESET_LIST} ${CMAKE_CURRENT_LIST_DIR}/windows/components.cmake
    COMMENT "Writing the Windows user's guide ${FERROWIND_WINDOWS_GUIDE}"
    VERBATIM)
  add_custom_target(ferrowind_windows_guide ALL DEPENDS ${windows_docs}/${FERROWIND_WINDOWS_GUIDE})
else()
  message(STATUS "The Windows user's guide is NOT made here: it needs ferrowind-analyze")
endif()

# The archive and the installer; pack.cmake reads its settings from here.
find_program(FERROWIND_MAKENSIS makensis)
if(NOT FERROWIND_MAKENSIS)
  message(STATUS "makensis is missing (Debian: nsis, tools/install-deps.sh): package_windows will fail")
  set(FERROWIND_MAKENSIS makensis)
endif()
set(FERROWIND_WINDOWS_PACK_SETTINGS ${PROJECT_BINARY_DIR}/packaging/windows-pack-settings.cmake)
file(CONFIGURE OUTPUT ${FERROWIND_WINDOWS_PACK_SETTINGS} CONTENT [[
# Written by packaging/FerrowindPackaging.cmake for packaging/windows/pack.cmake.
set(BUILD_DIR "@PROJECT_BINARY_DIR@")
set(SOURCE_DIR "@PROJECT_SOURCE_DIR@")
set(CPACK_CONFIG "@PROJECT_BINARY_DIR@/CPackWindowsConfig.cmake")
set(PACKAGE_DIR "@FERROWIND_PACKAGE_DIR@")
set(ARCHIVE_NAME "@FERROWIND_WINDOWS_ARCHIVE@")
set(STAGE_DIR "@PROJECT_BINARY_DIR@/packaging/windows-stage")
set(INSTALLER "@FERROWIND_PACKAGE_DIR@/@FERROWIND_WINDOWS_INSTALLER@")
set(VERSION "@PROJECT_VERSION@")
set(MAKENSIS "@FERROWIND_MAKENSIS@")
set(GUIDE_NAME "@FERROWIND_WINDOWS_GUIDE@")
set(PRESET_LIST "@FERROWIND_WINDOWS_PRESET_LIST@")
]] @ONLY)
add_custom_target(package_windows
  COMMAND ${CMAKE_COMMAND} -DSETTINGS=${FERROWIND_WINDOWS_PACK_SETTINGS}
          -P ${CMAKE_CURRENT_LIST_DIR}/windows/pack.cmake
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  COMMENT "Packing ${FERROWIND_WINDOWS_ARCHIVE}.zip and ${FERROWIND_WINDOWS_INSTALLER} from ${FERROWIND_WINDOWS_BUILDS}/win64 and win32"
  VERBATIM)
if(TARGET ferrowind_windows_guide)
  add_dependencies(package_windows ferrowind_windows_guide)
endif()
if(TARGET ferrowind_preset_files)
  add_dependencies(package_windows ferrowind_preset_files)
endif()
