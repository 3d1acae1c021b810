#include "core/parameter_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/parameters.h"

namespace ferrowind {

void formatParameterValue(float value, char (&text)[kParameterTextSize]) {
    constexpr int kWidth = kParameterTextSize - 1;
    std::memset(text, 0, sizeof text);
    const double v = value;
    if (std::isnan(v)) {
        std::memcpy(text, "NaN", 3);
        return;
    }
    if (v > 99999999.0 || v < -9999999.0) {
        std::memcpy(text, "Huge!", 5);
        return;
    }
    int n = 0;
    double magnitude = v;
    if (v < 0.0) {
        text[n++] = '-';
        magnitude = -v;
    }
    const double whole = std::floor(magnitude);
    // Exact: a float's fraction has at most 24 significant bits, and eight
    // steps of times ten and minus a digit stay within a double's 53.
    double fraction = magnitude - whole;
    char digits[kWidth];
    int count = 0;
    for (auto w = static_cast<std::uint32_t>(whole); count == 0 || w != 0; w /= 10)
        digits[count++] = static_cast<char>('0' + w % 10);
    while (count > 0) text[n++] = digits[--count];
    if (n < kWidth) text[n++] = '.';
    while (n < kWidth) {
        fraction *= 10.0;
        const double digit = std::floor(fraction);
        text[n++] = static_cast<char>('0' + static_cast<int>(digit));
        fraction -= digit;
    }
}

void formatRoundedValue(float value, char (&text)[kParameterTextSize]) {
    constexpr int kWidth = kParameterTextSize - 1;
    std::memset(text, 0, sizeof text);
    double v = value;
    if (std::isnan(v)) {
        std::memcpy(text, "NaN", 3);
        return;
    }
    // Whatever rounds to a whole number of nine digits, or of eight after a
    // minus sign, has no room.
    if (v >= 99999999.5 || v <= -9999999.5) {
        std::memcpy(text, "Huge!", 5);
        return;
    }
    // to_chars rounds the exact value (a float widens to a double exactly)
    // and reads no locale. The most decimals that fit: six, after "0."; a
    // rounding that carries into a new integer digit takes one back.
    char digits[32];
    for (int pass = 0; pass < 2; ++pass) {
        for (int decimals = kWidth - 2; decimals >= 0; --decimals) {
            const auto [end, error] = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, decimals);
            const auto length = end - digits;
            if (error != std::errc() || length > kWidth) continue;
            std::memcpy(text, digits, static_cast<std::size_t>(length));
            break;
        }
        // "-0.00000": a value that rounds to zero, shown as zero.
        if (text[0] != '-' || std::strpbrk(text, "123456789") != nullptr) return;
        std::memset(text, 0, sizeof text);
        v = 0.0;
    }
}

namespace {

// The number's characters without the spaces around it and a leading plus;
// empty when nothing is left or the plus is followed by a minus.
std::string_view numberOf(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // from_chars takes a minus sign only; a plus is ours to take, once.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return {};
    }
    return text;
}

}  // namespace

bool parseParameterValue(std::string_view text, float& value) {
    const std::string_view number = numberOf(text);
    if (number.empty()) return false;
    float parsed = 0.0f;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), parsed,
                                              std::chars_format::general);
    if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

bool parameterValueOfText(std::string_view text, float& value) {
    float nearest = 0.0f;
    if (!parseParameterValue(text, nearest)) return false;
    const std::string_view number = numberOf(text);
    double exact = nearest;
    std::from_chars(number.data(), number.data() + number.size(), exact, std::chars_format::general);
    const float atOrAbove = static_cast<double>(nearest) < exact ? std::nextafter(nearest, 2.0f) : nearest;
    value = limitParameter(atOrAbove);
    return true;
}

void formatDisplayValue(const ParameterDefinition& row, float value, char (&text)[kParameterTextSize]) {
    switch (row.display) {
    case DisplayKind::fraction:
    // The plain number, rounded, until these kinds have forms of their own.
    case DisplayKind::decibels:
    case DisplayKind::percent:
    case DisplayKind::onOff:
        formatRoundedValue(value, text);
        return;
    }
    formatRoundedValue(value, text);  // a kind out of range
}

bool displayValueOfText(const ParameterDefinition& row, std::string_view text, float& value) {
    float parsed = 0.0f;
    switch (row.display) {
    case DisplayKind::fraction:
    case DisplayKind::decibels:
    case DisplayKind::percent:
    case DisplayKind::onOff:
        if (!parseParameterValue(text, parsed)) return false;
        value = parsed < row.minimum ? row.minimum : parsed > row.maximum ? row.maximum : parsed;
        return true;
    }
    return false;
}

}  // namespace ferrowind
