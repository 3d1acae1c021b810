// What every format's adapter needs between the host and the core, written
// once: a host's value made a stored one, a host's parameter ID or index
// checked against the table, and text copied into a host's fixed field.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/parameter_table.h"

namespace ferrowind {

// [any thread] A host's value of a band parameter as the store keeps it:
// limited to 0..1 in double first (a double beyond a float's range has no
// float to convert to), a NaN as 0, then the nearest float, as a VST 2.4
// host would store it. Values within 0..1 become their nearest float.
constexpr float parameterValueOf(double value) {
    if (!(value >= 0.0)) return 0.0f;
    return value <= 1.0 ? static_cast<float>(value) : 1.0f;
}

// [any thread] The band parameter a host's ID or index names in a format, or
// -1 (negative, past the last, or a row the format does not list).
constexpr int bandParameterOf(std::int64_t id, Format format) {
    if (id < 0 || id > UINT32_MAX) return -1;
    const int row = findParameterById(static_cast<std::uint32_t>(id));
    return row >= 0 && row < kParameterCount && kParameterTable[row].listedIn(format) ? row : -1;
}

// [any thread] Copies at most capacity - 1 characters, then zeros up to the
// end of the field, so the field always ends in a terminator; nothing for a
// capacity of 0. Characters are taken as bytes (ASCII into wider fields).
template <class Char>
void copyText(Char* field, std::size_t capacity, const char* text) {
    if (capacity == 0) return;
    std::size_t i = 0;
    for (; i + 1 < capacity && text[i] != '\0'; ++i) field[i] = static_cast<Char>(static_cast<unsigned char>(text[i]));
    for (; i < capacity; ++i) field[i] = Char(0);
}

template <class Char, std::size_t N>
void copyText(Char (&field)[N], const char* text) {
    copyText(field, N, text);
}

}  // namespace ferrowind
