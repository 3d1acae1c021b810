// Texts into the host's fixed-size buffers: ASCII into 8-bit and UTF-16
// fields, and UTF-16 back to ASCII.
#pragma once

#include <cstddef>

#include "platform/vst3/base_types.h"

namespace ferrowind::vst3 {

// [any thread] Copies at most capacity - 1 characters, then zeros up to the
// end of the field, so the field always ends in a terminator.
template <class Char>
void copyText(Char* field, std::size_t capacity, const char* text) {
    std::size_t i = 0;
    for (; i + 1 < capacity && text[i] != '\0'; ++i) field[i] = static_cast<Char>(static_cast<unsigned char>(text[i]));
    for (; i < capacity; ++i) field[i] = Char(0);
}

template <class Char, std::size_t N>
void copyText(Char (&field)[N], const char* text) {
    copyText(field, N, text);
}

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
