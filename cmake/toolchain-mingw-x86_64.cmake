# Cross build for Windows x86-64 with Debian's mingw-w64 compilers.
set(MINGW_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain-common.cmake)
