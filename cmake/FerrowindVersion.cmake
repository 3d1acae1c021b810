# The project's version for code that links no part of the plug-in (the
# renderer, the analyser): core/version.h alone, with no library behind it.
# core/CMakeLists.txt generates the header from project(VERSION) into
# ${PROJECT_BINARY_DIR}/generated; this target only names that directory.
add_library(ferrowind_version INTERFACE)
target_include_directories(ferrowind_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
