# The tests that every format's suite adds for its binaries, written once.
# Each function adds one test named NAME:
#
#   ferrowind_exports_test(NAME LIBRARY file EXPORTS name... [TYPES letters])
#       the Linux binary defines exactly these dynamic symbols (check_exports.cmake)
#   ferrowind_install_test(NAME BUILT path DESTINATION lib/FORMAT [FILES name...])
#       cmake --install puts the file or bundle there (check_install.cmake)
#   ferrowind_isolation_test(NAME BINARY file [BITS 64|32])
#       no instruction beyond the x86 baseline outside the AVX2 and AVX-512
#       processors (no AVX-512 one outside the AVX-512 processor), in a
#       binary of this build or, with BITS, of that Windows build
#   ferrowind_windows_exports_test(NAME BITS 64|32 BINARY file EXPORTS name... [ONE_ADDRESS] [BESIDE file...]
#                                  [IMPORTS dll...])
#       a Windows binary's exports and imports (check_exports.cmake): IMPORTS
#       are the system DLLs it may import beside KERNEL32 and msvcrt
#   ferrowind_wine_test(NAME BITS 64|32 HOST exe DLL file RECORD file [FIXTURES name...])
#   ferrowind_wine_test(NAME BITS 64|32 SCRIPT file DEFINES -DNAME=VALUE... [FIXTURES name...])
#       a Windows block host under wine, in the one wine prefix that all
#       the suites share: HOST DLL --compare RECORD, or a script of the
#       suite's own that gets WINE and PREFIX
#
# The Windows binaries are the win64 and win32 presets' builds in
# FERROWIND_WINDOWS_BUILDS (packaging/FerrowindPackaging.cmake); their tests
# say SKIPPED where those are not built, unless FERROWIND_REQUIRE_WINDOWS is
# set. The wine prefix is FERROWIND_WINE_PREFIX, made by the test wine_prefix
# (the fixture of the same name) before the first test that runs wine. One
# prefix serves every suite: wine runs any number of programs in a prefix at
# once through the prefix's one wineserver, and no test changes the prefix.
include_guard(GLOBAL)

set(FERROWIND_WINDOWS_CHECKS ${CMAKE_CURRENT_LIST_DIR}/windows_checks.cmake CACHE INTERNAL "")
set(FERROWIND_WINE_PREFIX ${CMAKE_BINARY_DIR}/tests/wine-prefix CACHE INTERNAL "")
set(FERROWIND_ISOLATION_CHECK ${PROJECT_SOURCE_DIR}/tests/core/check_processor_isolation.sh CACHE INTERNAL "")

function(ferrowind_exports_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LIBRARY;TYPES" "EXPORTS")
  find_program(NM_TOOL NAMES nm REQUIRED)
  list(JOIN arg_EXPORTS "$<SEMICOLON>" exports)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DNM=${NM_TOOL} -DLIBRARY=${arg_LIBRARY} "-DEXPORTS=${exports}" -DTYPES=${arg_TYPES}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check_exports.cmake)
endfunction()

function(ferrowind_install_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "BUILT;DESTINATION" "FILES")
  list(JOIN arg_FILES "$<SEMICOLON>" files)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/install-check
            -DBUILT=${arg_BUILT} -DDESTINATION=${arg_DESTINATION} "-DFILES=${files}"
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check_install.cmake)
  # Every cmake --install from the build rewrites its install_manifest.txt,
  # which the README's uninstall block reads back.
  set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ferrowind_install_manifest)
endfunction()

# For the Windows build of bits (64 or 32), sets in the caller's scope
# windows_build (its directory), windows_triple (the mingw-w64 tools' prefix)
# and windows_wine (the wine loader that runs its programs).
macro(ferrowind_windows_build bits)
  set(windows_build ${FERROWIND_WINDOWS_BUILDS}/win${bits})
  if(${bits} EQUAL 64)
    set(windows_triple x86_64-w64-mingw32)
    set(windows_wine /usr/lib/wine/wine64)
  else()
    set(windows_triple i686-w64-mingw32)
    set(windows_wine /usr/lib/wine/wine)
  endif()
endmacro()

function(ferrowind_isolation_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "BINARY;BITS" "")
  if(arg_BITS)
    ferrowind_windows_build(${arg_BITS})
    add_test(NAME ${name}
      COMMAND ${CMAKE_COMMAND} -DMODE=isolation -DCHECK=${FERROWIND_ISOLATION_CHECK}
              -DOBJDUMP=${windows_triple}-objdump -DNM=${windows_triple}-nm -DDLL=${arg_BINARY}
              -DAVX2_OBJECT=${windows_build}/core/CMakeFiles/ferrowind_core.dir/avx2_processor.cpp.obj
              -DAVX512_OBJECT=${windows_build}/core/CMakeFiles/ferrowind_core.dir/avx512_processor.cpp.obj
              -P ${FERROWIND_WINDOWS_CHECKS})
    set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED:")
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i.86|x86)$")
    add_test(NAME ${name}
      COMMAND bash ${FERROWIND_ISOLATION_CHECK} ${CMAKE_OBJDUMP} ${CMAKE_NM}
              "$<FILTER:$<TARGET_OBJECTS:ferrowind_core>,INCLUDE,avx2_processor>"
              "$<FILTER:$<TARGET_OBJECTS:ferrowind_core>,INCLUDE,avx512_processor>" ${arg_BINARY})
  endif()
endfunction()

function(ferrowind_windows_exports_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "ONE_ADDRESS" "BITS;BINARY" "EXPORTS;BESIDE;IMPORTS")
  ferrowind_windows_build(${arg_BITS})
  list(JOIN arg_EXPORTS "$<SEMICOLON>" exports)
  list(JOIN arg_BESIDE "$<SEMICOLON>" beside)
  list(JOIN arg_IMPORTS "$<SEMICOLON>" imports)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${windows_triple}-objdump -DLIBRARY=${arg_BINARY} "-DEXPORTS=${exports}"
            -DONE_ADDRESS=${arg_ONE_ADDRESS} "-DBESIDE=${beside}" "-DIMPORTS=${imports}"
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check_exports.cmake)
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED:")
endfunction()

function(ferrowind_wine_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "BITS;HOST;DLL;RECORD;SCRIPT" "DEFINES;FIXTURES")
  get_property(prefix_made GLOBAL PROPERTY ferrowind_wine_prefix_made)
  if(NOT prefix_made)
    set_property(GLOBAL PROPERTY ferrowind_wine_prefix_made TRUE)
    add_test(NAME wine_prefix
      COMMAND ${CMAKE_COMMAND} -DMODE=prefix -DWINE=/usr/lib/wine/wine64 -DPREFIX=${FERROWIND_WINE_PREFIX}
              -P ${FERROWIND_WINDOWS_CHECKS})
    set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix)
  endif()
  ferrowind_windows_build(${arg_BITS})
  if(arg_SCRIPT)
    set(command -P ${arg_SCRIPT})
  else()
    set(command -DMODE=wine -DHOST=${arg_HOST} -DDLL=${arg_DLL} -DRECORD=${arg_RECORD} -P ${FERROWIND_WINDOWS_CHECKS})
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DWINE=${windows_wine} -DPREFIX=${FERROWIND_WINE_PREFIX} ${arg_DEFINES} ${command})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "wine_prefix;${arg_FIXTURES}"
                                          SKIP_REGULAR_EXPRESSION "SKIPPED:")
endfunction()
