# ferrowind_plugin_module(<target>
#     SOURCES <file>...            the module's sources
#     LIBRARIES <target>...        linked privately
#     OUTPUT_NAME <name>           the file name hosts look for, without prefix
#     [SUFFIX <suffix> | NO_SUFFIX] the file's ending (default: the platform's),
#                                  or none (OUTPUT_NAME is the whole name)
#     [OUTPUT_DIRECTORY <dir>]     where the build puts it (a bundle's folder)
#     EXPORTS <file>               Linux: the version script naming the entries;
#                                  Windows: the .def file naming them
#     DESTINATION <dir>)           where it installs
#
# Makes a plug-in module the way every format's is made: a shared module
# exporting only its entries (hidden visibility, the exports file), bound
# completely when it links on Linux (except in sanitized clang builds, whose
# runtimes only the host's executable holds), with the C and C++ runtimes
# inside the module on Windows so it imports only system libraries, and
# installed to its destination.
function(ferrowind_plugin_module target)
  cmake_parse_arguments(PARSE_ARGV 1 M "NO_SUFFIX" "OUTPUT_NAME;SUFFIX;OUTPUT_DIRECTORY;EXPORTS;DESTINATION"
                        "SOURCES;LIBRARIES")
  add_library(${target} MODULE ${M_SOURCES})
  target_link_libraries(${target} PRIVATE ${M_LIBRARIES})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${M_OUTPUT_NAME}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(M_NO_SUFFIX)
    set_target_properties(${target} PROPERTIES SUFFIX "")
  elseif(DEFINED M_SUFFIX)
    set_target_properties(${target} PROPERTIES SUFFIX "${M_SUFFIX}")
  endif()
  if(M_OUTPUT_DIRECTORY)
    set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${M_OUTPUT_DIRECTORY}
                                               RUNTIME_OUTPUT_DIRECTORY ${M_OUTPUT_DIRECTORY})
  endif()
  if(WIN32)
    target_sources(${target} PRIVATE ${M_EXPORTS})
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
  else()
    target_link_options(${target} PRIVATE -Wl,--version-script=${M_EXPORTS})
    if(NOT (FERROWIND_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${M_EXPORTS})
  endif()
  install(TARGETS ${target} LIBRARY DESTINATION ${M_DESTINATION} RUNTIME DESTINATION ${M_DESTINATION})
endfunction()

# ferrowind_plugin_editor(target): links the editor's window into a plug-in
# module. libX11 keeps what its set-up allocates in its own globals; a
# sanitized module stays loaded, and libX11 with it, so that the leak check
# still sees those globals after the host lets the module go.
function(ferrowind_plugin_editor target)
  target_link_libraries(${target} PRIVATE ferrowind_editor)
  if(FERROWIND_SANITIZE)
    target_link_options(${target} PRIVATE -Wl,-z,nodelete)
  endif()
endfunction()
