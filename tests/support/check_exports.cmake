# cmake -DNM=nm -DLIBRARY=... -DEXPORTS=name;... [-DTYPES=letters] -P check_exports.cmake
# cmake -DOBJDUMP=...-objdump -DLIBRARY=... -DEXPORTS=name;... [-DONE_ADDRESS=ON] [-DBESIDE=file;...]
#       [-DIMPORTS=dll;...] -P check_exports.cmake
# A plug-in binary exports exactly EXPORTS: its entries, nothing of the code
# inside it. A Linux binary (NM) defines them as its only dynamic symbols;
# TYPES, where given, holds the nm symbol types each may have (DdRr for a
# data object). A Windows binary (OBJDUMP) has them in its export table (at
# one address, with ONE_ADDRESS), imports only DLLs that every Windows has
# (KERNEL32 and msvcrt, and those IMPORTS adds), and has the files BESIDE
# beside it; where it is not built the check says
# SKIPPED, unless FERROWIND_REQUIRE_WINDOWS is set (windows_checks.cmake).
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)
set(names "")
set(wrong_types "")
if(OBJDUMP)
  include(${CMAKE_CURRENT_LIST_DIR}/windows_checks.cmake)
  ferrowind_windows_built(built ${LIBRARY})
  if(NOT built)
    return()
  endif()
  foreach(file IN LISTS BESIDE)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "${file} is missing beside ${LIBRARY}")
    endif()
  endforeach()
  execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  # Exported names, undecorated on both targets, from the name pointer table.
  string(REGEX MATCH "Ordinal/Name Pointer. Table\n(([^\n]+\n)*)" names_block "${listing}")
  string(REGEX MATCHALL "[^\n]+" names "${CMAKE_MATCH_1}")
  list(TRANSFORM names REPLACE "^.*] " "")
else()
  execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^.* " "" name "${line}")
    list(APPEND names "${name}")
    if(TYPES)
      if(NOT line MATCHES "^[0-9a-f]+ [${TYPES}] ")
        list(APPEND wrong_types "${name}")
      endif()
    endif()
  endforeach()
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP}${NM} failed on ${LIBRARY}")
endif()
list(SORT names)
set(expected ${EXPORTS})
list(SORT expected)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "expected exactly the exports \"${expected}\", got \"${names}\":\n${listing}")
endif()
if(wrong_types)
  message(FATAL_ERROR "expected ${wrong_types} to be of the symbol types ${TYPES}, got:\n${listing}")
endif()
if(NOT OBJDUMP)
  message(STATUS "exports: ${listing}")
  return()
endif()

set(addresses "")
if(ONE_ADDRESS)
  # Their addresses, from the export address table.
  string(REGEX MATCHALL "\\+base\\[ *[0-9]+\\] +[0-9a-f]+ Export RVA" addresses "${listing}")
  list(TRANSFORM addresses REPLACE "^.*\\] +([0-9a-f]+) .*$" "\\1")
  list(REMOVE_DUPLICATES addresses)
  list(LENGTH addresses count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected ${expected} at one address, got \"${addresses}\"")
  endif()
  set(addresses " at ${addresses}")
endif()
# Only DLLs that every Windows has (no libstdc++, libgcc or winpthread): the
# static runtime inside the binary needs no more than KERNEL32 and msvcrt;
# an editor adds the system's user-interface DLLs, which its test lists.
set(system_dlls kernel32.dll msvcrt.dll ${IMPORTS})
list(TRANSFORM system_dlls TOLOWER)
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${listing}")
list(TRANSFORM imports REPLACE "^DLL Name: " "")
foreach(import IN LISTS imports)
  string(TOLOWER "${import}" lower)
  if(NOT lower IN_LIST system_dlls)
    message(FATAL_ERROR "${LIBRARY} imports ${import}, which is not one of the system DLLs ${system_dlls} (imports: ${imports})")
  endif()
endforeach()
message(STATUS "exports ${names}${addresses}; imports ${imports}")
