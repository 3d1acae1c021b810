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

}  // namespace ferrowind
