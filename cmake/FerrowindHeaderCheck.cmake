# ferrowind_header_check(NAME DIRECTORIES dir... [HEADERS header...] [LIBRARIES target...])
#
# An object library that compiles every header of the given source
# directories (and any generated HEADERS, named as they are included) once on
# its own and once all together, with warnings as errors: a header that needs
# an include it does not make, or that breaks another, fails the build.
# Building the target is the test.
function(ferrowind_header_check name)
  cmake_parse_arguments(H "" "" "DIRECTORIES;HEADERS;LIBRARIES" ${ARGN})
  set(headers ${H_HEADERS})
  foreach(directory IN LISTS H_DIRECTORIES)
    file(GLOB found RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${directory}/*.h)
    list(APPEND headers ${found})
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set(sources "")
  set(all "")
  foreach(header IN LISTS headers)
    string(MAKE_C_IDENTIFIER ${header} id)
    file(CONFIGURE OUTPUT ${out}/${id}.cpp CONTENT "#include \"${header}\"\n")
    list(APPEND sources ${out}/${id}.cpp)
    string(APPEND all "#include \"${header}\"\n")
  endforeach()
  file(CONFIGURE OUTPUT ${out}/all_headers.cpp CONTENT "${all}")
  add_library(${name} OBJECT ${sources} ${out}/all_headers.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ferrowind_flags ${H_LIBRARIES})
  target_compile_options(${name} PRIVATE -Wall -Wextra -Werror)
endfunction()
