/*
 * Turns a control's value into display text and typed text back into a value, with the parameter
 * table's row deciding between switch words and a number with a unit. Formatting writes digits
 * straight into the caller's buffer, and the form with a unit appends to that result. Parsing
 * strips spaces and unit before reading the number.
 */
#include "core/control_text.h"

#include <cmath>
#include <cstring>

#include "core/parameter_table.h"
#include "core/parameter_text.h"

namespace ferrowind {

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace

void formatControlValue(int row, float value, char (&text)[kControlTextSize]) {
    // The zero fill supplies the terminator: no later step writes one, and the unit form's strlen
    // depends on it.
    std::memset(text, 0, sizeof text);
    const float v = limitControl(row, value);
    if (kParameterTable[row].display == DisplayKind::onOff) {
        std::memcpy(text, v != 0.0f ? "on" : "off", v != 0.0f ? 2 : 3);
        return;
    }
    // Tenths as a whole number: the ranges keep it within +-1000.
    const long tenths = std::lround(static_cast<double>(v) * 10.0);
    long magnitude = tenths < 0 ? -tenths : tenths;
    int n = 0;
    if (tenths < 0) text[n++] = '-';
    char digits[8];
    int count = 0;
    const long whole = magnitude / 10;
    // The count == 0 test forces one digit when the whole part is zero: 0.5 gives tenths 5, whole
    // 0 and the text "0.5". Digits come out lowest first, so the next loop reverses them.
    for (long w = whole; count == 0 || w != 0; w /= 10) digits[count++] = static_cast<char>('0' + w % 10);
    while (count > 0) text[n++] = digits[--count];
    text[n++] = '.';
    text[n++] = static_cast<char>('0' + magnitude % 10);
}

void formatControlValueWithUnit(int row, float value, char (&text)[kControlTextSize]) {
    formatControlValue(row, value, text);
    const char* unit = unitText(kParameterTable[row].unit);
    if (*unit == '\0') return;
    std::size_t n = std::strlen(text);
    text[n++] = ' ';
    std::memcpy(text + n, unit, std::strlen(unit));
}

bool controlValueOfText(int row, std::string_view text, float& value) {
    text = trimmed(text);
    if (kParameterTable[row].display == DisplayKind::onOff) {
        if (sameLetters(text, "on")) {
            value = 1.0f;
            return true;
        }
        if (sameLetters(text, "off")) {
            value = 0.0f;
            return true;
        }
    }
    const std::string_view unit = unitText(kParameterTable[row].unit);
    if (!unit.empty() && text.size() >= unit.size() &&
        sameLetters(text.substr(text.size() - unit.size()), unit))
        text.remove_suffix(unit.size());
    // Parsed into a local so that a failure leaves the caller's value untouched.
    float parsed = 0.0f;
    if (!parseParameterValue(text, parsed)) return false;
    value = limitControl(row, parsed);
    return true;
}

}  // namespace ferrowind
