# Compiler settings that every target shares. The arithmetic must be exactly
# the written IEEE double operations on every compiler and target: no
# contraction into fused multiply-adds, no fast-math, and on 32-bit x86 SSE2
# doubles instead of the x87 stack (long double stays x87 where it is asked for).
option(FERROWIND_WERROR "Treat warnings as errors" ON)
set(FERROWIND_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined or thread")

add_library(ferrowind_flags INTERFACE)
target_compile_options(ferrowind_flags INTERFACE
  -ffp-contract=off -fno-fast-math -Wall -Wextra -Wpedantic -Wshadow)
if(FERROWIND_WERROR)
  target_compile_options(ferrowind_flags INTERFACE -Werror)
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86|x86_64|AMD64)$")
  target_compile_options(ferrowind_flags INTERFACE -msse2 -mfpmath=sse)
endif()

# Bind every symbol when a library loads, not at its first call: otherwise
# the first call into the C or C++ runtime from a host's audio thread runs the
# dynamic linker's resolver, which can take a lock.
if(NOT WIN32)
  target_link_options(ferrowind_flags INTERFACE -Wl,-z,now -Wl,-z,relro)
endif()

if(FERROWIND_SANITIZE)
  target_compile_options(ferrowind_flags INTERFACE -fsanitize=${FERROWIND_SANITIZE} -fno-omit-frame-pointer
                                                   -fno-sanitize-recover=all)
  target_link_options(ferrowind_flags INTERFACE -fsanitize=${FERROWIND_SANITIZE})
endif()
