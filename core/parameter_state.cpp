/*
 * Converts parameters to state bytes and back by shifting each float's bits, so the layout does
 * not depend on the machine's byte order. readState only decodes; storeValues then publishes the
 * result.
 */
#include "core/parameter_state.h"

#include <cstdint>
#include <cstring>

namespace ferrowind {

void writeState(const ParameterSet& parameters, unsigned char (&bytes)[kStateSize]) {
    for (int i = 0; i < kParameterCount; ++i) {
        const float value = parameters.get(i);
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        // Lowest byte first: 0.5f has the bits 0x3F000000 and is written as 00 00 00 3F.
        for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<unsigned char>(bits >> (8 * b));
    }
}

ParameterValues readState(const unsigned char (&bytes)[kStateSize]) {
    ParameterValues values{};
    for (int i = 0; i < kParameterCount; ++i) {
        std::uint32_t bits = 0;
        for (int b = 0; b < 4; ++b) bits |= static_cast<std::uint32_t>(bytes[4 * i + b]) << (8 * b);
        float value;
        std::memcpy(&value, &bits, 4);
        values[i] = limitParameter(value);
    }
    return values;
}

void storeValues(ParameterSet& parameters, const ParameterValues& values) {
    // Ten separate stores, so a snapshot taken meanwhile can mix old and new values.
    for (int i = 0; i < kParameterCount; ++i) parameters.set(i, values[i]);
}

}  // namespace ferrowind
