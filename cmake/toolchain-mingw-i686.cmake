# Cross build for Windows i386 with Debian's mingw-w64 compilers. Doubles go
# through SSE2 (-msse2 -mfpmath=sse), which FerrowindFlags.cmake adds for
# every 32-bit x86 target.
set(MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain-common.cmake)
