// Stands in for the Mac base types on this platform: fixed-width integers,
// the result-code types, four-character codes and handles.
#pragma once

#include <cstdint>

using UInt8 = std::uint8_t;
using SInt8 = std::int8_t;
using UInt16 = std::uint16_t;
using SInt16 = std::int16_t;
using UInt32 = std::uint32_t;
using SInt32 = std::int32_t;
using UInt64 = std::uint64_t;
using SInt64 = std::int64_t;
using Float32 = float;
using Float64 = double;
using Byte = UInt8;
using Boolean = unsigned char;

// Result codes: 0 is success. OSStatus is the 32-bit form, OSErr the older
// 16-bit one (sign-extended wherever it becomes an OSStatus).
using OSStatus = SInt32;
using OSErr = SInt16;

using FourCharCode = UInt32;
using OSType = FourCharCode;

using Ptr = char*;
using Handle = Ptr*;

// The code of four ASCII characters, the first in the most significant byte
// ("aufx" is 0x61756678).
constexpr OSType FourCharCodeOf(const char (&text)[5]) {
    return (static_cast<OSType>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<OSType>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<OSType>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<OSType>(static_cast<unsigned char>(text[3]));
}

static_assert(FourCharCodeOf("aufx") == 0x61756678u);
