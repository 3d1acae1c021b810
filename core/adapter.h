// What every format's adapter needs between the host and the core, written
// once: a host's value made a stored one, a host's parameter ID or index
// checked against the table, and text copied into a host's fixed field.
#pragma once

#include <cstddef>
#include <cstdint>

#include <string_view>

#include "core/control_text.h"
#include "core/controls.h"
#include "core/parameter_table.h"
#include "core/parameter_text.h"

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

// [any thread] The row of any parameter a host's ID or index names in a
// format, band or control, or -1, as bandParameterOf.
constexpr int parameterRowOf(std::int64_t id, Format format) {
    if (id < 0 || id > UINT32_MAX) return -1;
    const int row = findParameterById(static_cast<std::uint32_t>(id));
    return row >= 0 && kParameterTable[row].listedIn(format) ? row : -1;
}

// [any thread] A host's plain value of any row as the store keeps it: a band
// parameter's as parameterValueOf, a control's limited to its range in
// double first, then the nearest float, then as limitControl (a NaN as the
// minimum, a switch on from halfway).
constexpr float storedValueOf(int row, double value) {
    if (!isControlRow(row)) return parameterValueOf(value);
    const ParameterDefinition& p = kParameterTable[row];
    if (!(value >= p.minimum)) return p.minimum;
    return limitControl(row, value <= p.maximum ? static_cast<float>(value) : p.maximum);
}

// [any thread] VST 3's normalised values and the plain ones: plain = minimum
// + n (maximum - minimum), n limited to 0..1 (a NaN as 0). For the band rows,
// whose range is 0..1, the two are the same number.
constexpr double plainOfNormalized(int row, double normalized) {
    const ParameterDefinition& p = kParameterTable[row];
    const double n = !(normalized >= 0.0) ? 0.0 : normalized <= 1.0 ? normalized : 1.0;
    if (!isControlRow(row)) return n;
    return p.minimum + n * (static_cast<double>(p.maximum) - p.minimum);
}
constexpr double normalizedOfPlain(int row, double plain) {
    const ParameterDefinition& p = kParameterTable[row];
    if (!isControlRow(row)) return plain;
    const double n = (plain - p.minimum) / (static_cast<double>(p.maximum) - p.minimum);
    return !(n >= 0.0) ? 0.0 : n <= 1.0 ? n : 1.0;
}

// [any thread] The text VST 3 and CLAP hosts show for a plain value of any
// row, into a field of 'capacity' characters: a band parameter's eight
// characters, rounded (formatDisplayValue), a control's value
// (core/control_text.h), with its unit after it when 'withUnit'. Allocates
// nothing.
template <class Char>
void formatValueText(int row, double plain, Char* field, std::size_t capacity, bool withUnit);

// [any thread] The plain value a host's typed text stands for, as the row's
// display kind reads it (displayValueOfText); false for none.
inline bool valueOfText(int row, std::string_view text, float& value) {
    return displayValueOfText(kParameterTable[row], text, value);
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

template <class Char>
void formatValueText(int row, double plain, Char* field, std::size_t capacity, bool withUnit) {
    if (!isControlRow(row)) {
        char digits[kParameterTextSize];
        formatDisplayValue(kParameterTable[row], parameterValueOf(plain), digits);
        copyText(field, capacity, digits);
        return;
    }
    char text[kControlTextSize];
    if (withUnit)
        formatControlValueWithUnit(row, storedValueOf(row, plain), text);
    else
        formatControlValue(row, storedValueOf(row, plain), text);
    copyText(field, capacity, text);
}

}  // namespace ferrowind
