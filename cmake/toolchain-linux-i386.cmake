# Linux i386 with the system compilers in their 32-bit mode (-m32, from
# Debian's gcc-multilib and g++-multilib). Doubles go through SSE2
# (-msse2 -mfpmath=sse), which FerrowindFlags.cmake adds for every 32-bit x86
# target.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)
