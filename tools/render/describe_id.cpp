/*
 * Turns an identifier into text, taking its bytes from the highest down, so that 0x41424344 reads
 * 'ABCD' (0x41424344).
 */
#include "tools/render/describe_id.h"

#include <cstdio>

namespace ferrowind::render {

std::string describeId(std::int32_t id) {
    const auto word = static_cast<std::uint32_t>(id);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08x", word);
    std::string chars;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<char>((word >> shift) & 0xff);
        // Where char is signed, bytes from 0x80 up are negative and fail the first test.
        if (c < 0x20 || c > 0x7e) return hex;
        chars += c;
    }
    return "'" + chars + "' (" + hex + ")";
}

}  // namespace ferrowind::render
