// Stands in for the VST 2.4 SDK on this platform: the rule by which texts go
// into the buffers that hosts hand in.
#pragma once

#include <cstddef>

// Copies at most maxLen characters of source up to its terminator, fills the
// rest of positions 0..maxLen-1 with zero bytes and writes a zero at maxLen:
// exactly maxLen + 1 bytes. A null destination is left alone; a null source
// copies as the empty text. [any thread]
inline void vst_strncpy(char* destination, const char* source, std::size_t maxLen) {
    if (destination == nullptr) return;
    std::size_t i = 0;
    if (source != nullptr)
        for (; i < maxLen && source[i] != '\0'; ++i) destination[i] = source[i];
    for (; i <= maxLen; ++i) destination[i] = '\0';
}
