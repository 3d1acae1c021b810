// Texts between the host's UTF-16 fields and ASCII: copyText (core/adapter.h)
// writes ASCII into 8-bit and UTF-16 fields, asciiText reads UTF-16 back.
#pragma once

#include <cstddef>

#include "core/adapter.h"
#include "platform/vst3/base_types.h"

namespace ferrowind::vst3 {

// [any thread] The ASCII text of a NUL-terminated UTF-16 string read within
// maxUnits units. False when the string holds anything else, or has no
// terminator there, or does not fit out with its terminator.
inline bool asciiText(const char16* string, std::size_t maxUnits, char* out, std::size_t capacity) {
    for (std::size_t i = 0; i < maxUnits && i < capacity; ++i) {
        const char16 unit = string[i];
        if (unit >= 0x80) return false;
        out[i] = static_cast<char>(unit);
        if (unit == 0) return true;
    }
    return false;
}

}  // namespace ferrowind::vst3
