// Stands in for the VST 3 SDK's base types on this platform: the scalar
// types, result codes, calling convention and the 16-byte identifiers that
// every interface of the binary interface uses. Written from the interface's
// published binary facts; nothing here is taken from the SDK's files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Interface methods and GetPluginFactory use stdcall on 32-bit Windows (the
// COM convention, callee pops) and the platform's one convention elsewhere.
#if defined(_WIN32) && !defined(_WIN64)
#define PLUGIN_API __stdcall
#else
#define PLUGIN_API
#endif

namespace ferrowind::vst3 {

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using TBool = uint8;  // 0 false, anything else true
using tresult = int32;
using TSize = int64;
using FIDString = const char8*;
using CString = const char8*;
using String128 = TChar[128];  // at most 127 units and a terminator
using TUID = char[16];

// Result codes. Success is 0 and kResultTrue is the same value; kResultFalse
// is 1. Windows uses the COM values, every other platform small numbers.
#if defined(_WIN32)
inline constexpr tresult kNoInterface = static_cast<tresult>(0x80004002u);
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = kResultOk;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057u);
inline constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001u);
inline constexpr tresult kInternalError = static_cast<tresult>(0x80004005u);
inline constexpr tresult kNotInitialized = static_cast<tresult>(0x8000FFFFu);
inline constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000Eu);
#else
inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = kResultOk;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;
#endif

// An interface or class identifier as it is written: four 32-bit words.
struct Uid {
    uint32 l1, l2, l3, l4;
    friend constexpr bool operator==(const Uid&, const Uid&) = default;
};

// The identifier's 16 bytes in memory. Windows keeps the GUID order (the
// first word and the two halves of the second little-endian); every other
// platform stores the four words big-endian. The same words therefore give
// different bytes on the two, and hosts compare the bytes.
using UidBytes = std::array<unsigned char, 16>;

constexpr UidBytes tuidBytes(const Uid& id) {
    UidBytes b{};
    const uint32 words[4] = {id.l1, id.l2, id.l3, id.l4};
    for (int w = 0; w < 4; ++w)
        for (int i = 0; i < 4; ++i) b[std::size_t(4 * w + i)] = static_cast<unsigned char>(words[w] >> (24 - 8 * i));
#if defined(_WIN32)
    b[0] = static_cast<unsigned char>(id.l1);
    b[1] = static_cast<unsigned char>(id.l1 >> 8);
    b[2] = static_cast<unsigned char>(id.l1 >> 16);
    b[3] = static_cast<unsigned char>(id.l1 >> 24);
    b[4] = static_cast<unsigned char>(id.l2 >> 16);
    b[5] = static_cast<unsigned char>(id.l2 >> 24);
    b[6] = static_cast<unsigned char>(id.l2);
    b[7] = static_cast<unsigned char>(id.l2 >> 8);
#endif
    return b;
}

// The words back from 16 bytes in this platform's order.
constexpr Uid uidOf(const UidBytes& b) {
    auto bigEndian = [&b](int at) {
        return (uint32(b[std::size_t(at)]) << 24) | (uint32(b[std::size_t(at + 1)]) << 16) |
               (uint32(b[std::size_t(at + 2)]) << 8) | uint32(b[std::size_t(at + 3)]);
    };
#if defined(_WIN32)
    const uint32 l1 = uint32(b[0]) | (uint32(b[1]) << 8) | (uint32(b[2]) << 16) | (uint32(b[3]) << 24);
    const uint32 l2 = (uint32(b[4]) << 16) | (uint32(b[5]) << 24) | uint32(b[6]) | (uint32(b[7]) << 8);
    return {l1, l2, bigEndian(8), bigEndian(12)};
#else
    return {bigEndian(0), bigEndian(4), bigEndian(8), bigEndian(12)};
#endif
}

inline Uid uidOf(const char* tuid) {
    UidBytes b{};
    std::memcpy(b.data(), tuid, 16);
    return uidOf(b);
}

// [any thread] True when a host's 16 bytes name this identifier.
inline bool sameUid(const char* tuid, const Uid& id) {
    const UidBytes expected = tuidBytes(id);
    return tuid != nullptr && std::memcmp(tuid, expected.data(), 16) == 0;
}

inline void copyUid(const Uid& id, char* tuid) {
    const UidBytes b = tuidBytes(id);
    std::memcpy(tuid, b.data(), 16);
}

// The text form hosts and module descriptions use on every platform: the four
// words as 32 upper-case hexadecimal digits, and a terminator.
constexpr std::array<char, 33> uidText(const Uid& id) {
    std::array<char, 33> text{};
    const uint32 words[4] = {id.l1, id.l2, id.l3, id.l4};
    for (int w = 0; w < 4; ++w)
        for (int i = 0; i < 8; ++i) text[std::size_t(8 * w + i)] = "0123456789ABCDEF"[(words[w] >> (28 - 4 * i)) & 0xF];
    return text;
}

// The worked example of the byte rule (IPluginBase's identifier).
static_assert(tuidBytes({0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625})[0] ==
#if defined(_WIN32)
              0xDB
#else
              0x22
#endif
);
static_assert(tuidBytes({0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625})[5] ==
#if defined(_WIN32)
              0x15
#else
              0x6E
#endif
);
static_assert(tuidBytes({0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625})[15] == 0x25);
static_assert(uidOf(tuidBytes({0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625})) ==
              Uid{0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625});
static_assert(uidText({0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625})[31] == '5');
static_assert(sizeof(TBool) == 1 && sizeof(char16) == 2 && sizeof(String128) == 256 && sizeof(TUID) == 16);

}  // namespace ferrowind::vst3
