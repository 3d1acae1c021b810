// A parameter value as hosts show it: eight characters, cut rather than
// rounded ("0.500000", "0.699999" for 0.7f), the text the VST 2.4 library's
// display gives, so that every format shows the same digits; and the reverse.
#pragma once

#include <string_view>

namespace ferrowind {

// Eight characters and the terminator.
inline constexpr int kParameterTextSize = 9;

// [any thread] Allocates nothing. Values from -9999999 to 99999999 as digits
// (the integer part alone where there is no room for the point), "Huge!"
// beyond, "NaN" for a NaN; -0 shows without a sign.
void formatParameterValue(float value, char (&text)[kParameterTextSize]);

// [any thread] A decimal number (optional sign, digits, optional point and
// digits, optional exponent), surrounded by nothing but spaces. False for
// anything else, value then unchanged. The value is not limited here.
bool parseParameterValue(std::string_view text, float& value);

// [any thread] The value a host's typed text stands for, limited to 0..1: the
// smallest float at or above the text's number. The display cuts after six
// decimals, so the nearest float to a text can lie just below it and show one
// digit less ("0.699999" is nearest 0.69999897, shown as "0.699998"); the
// value at or above shows the same digits again. False as parseParameterValue.
bool parameterValueOfText(std::string_view text, float& value);

}  // namespace ferrowind
