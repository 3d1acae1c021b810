// Our own definitions of the CLAP binary interface, written from its published
// facts: the calling convention, the basic types and the layout targets that
// every other header here checks its records against.
#pragma once

#include <cstddef>
#include <cstdint>

// Every function pointer of the interface is cdecl on Windows (what counts on
// i386; x86-64 Windows has the one convention) and the platform default
// elsewhere.
#if defined(_WIN32) || defined(__CYGWIN__)
#define CLAP_ABI __cdecl
#else
#define CLAP_ABI
#endif

namespace ferrowind::clap {

using clap_id = std::uint32_t;
inline constexpr clap_id CLAP_INVALID_ID = UINT32_MAX;

// Capacities of the fixed text arrays (names and module paths), terminator included.
inline constexpr std::size_t CLAP_NAME_SIZE = 256;
inline constexpr std::size_t CLAP_PATH_SIZE = 1024;

// The records' layouts differ in three ways: 8-byte pointers (x86-64 Linux and
// Windows agree), 4-byte pointers with 8-byte aligned doubles and 64-bit
// integers (i386 Windows), and 4-byte pointers with those aligned to 4 (the
// System V i386 ABI). The headers check every size and offset against the
// column of the target they are compiled for.
namespace layout {
#if INTPTR_MAX == INT64_MAX
inline constexpr int kColumn = 0;
#elif defined(_WIN32)
inline constexpr int kColumn = 1;
#else
inline constexpr int kColumn = 2;
#endif
constexpr std::size_t on(std::size_t x86_64, std::size_t i386Windows, std::size_t i386Linux) {
    return kColumn == 0 ? x86_64 : kColumn == 1 ? i386Windows : i386Linux;
}
// A record of n function pointers (every factory and extension table).
constexpr std::size_t pointers(std::size_t n) { return n * sizeof(void*); }
}  // namespace layout

}  // namespace ferrowind::clap
