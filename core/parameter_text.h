// A parameter value as hosts show it, in eight characters, and the reverse.
// Two forms:
//   the cut form (formatParameterValue, parameterValueOfText): the digits
//   after the sixth decimal dropped, "0.699999" for 0.7f, as the VST 2.4
//   library's display gives them; VST 2.4 hosts show this and nothing else.
//   the rounded form (formatRoundedValue, parseParameterValue): rounded to
//   the nearest sixth decimal, "0.700000" for 0.7f, read back as the float
//   nearest the text, which shows the same text again.
// formatDisplayValue and displayValueOfText choose by a row's display kind;
// VST 3 and CLAP show values through them.
#pragma once

#include <string_view>

#include "core/parameter_table.h"

namespace ferrowind {

// Eight characters and the terminator.
inline constexpr int kParameterTextSize = 9;

// [any thread] The cut form. Allocates nothing. Values from -9999999 to
// 99999999 as digits (the integer part alone where there is no room for the
// point), "Huge!" beyond, "NaN" for a NaN; -0 shows without a sign.
void formatParameterValue(float value, char (&text)[kParameterTextSize]);

// [any thread] The rounded form: as many decimals as fit in eight characters
// after the sign and the integer part, the last one rounded to the nearest
// (an exact tie to even), so 0.7f (0.69999998...) shows "0.700000" and
// 0.9999997f "1.000000". The integer part alone where there is no room for
// the point, "Huge!" for what would round beyond -9999999 to 99999999, "NaN"
// for a NaN; a value that rounds to zero shows without a sign. Allocates
// nothing.
void formatRoundedValue(float value, char (&text)[kParameterTextSize]);

// [any thread] A decimal number (optional sign, digits, optional point and
// digits, optional exponent), surrounded by nothing but spaces, as the float
// nearest it: the reverse of the rounded form. Between 0 and 1 floats lie
// closer together than a sixth decimal's half, so the nearest float to a
// text of six decimals shows that text again. False for anything else, value
// then unchanged. The value is not limited here.
bool parseParameterValue(std::string_view text, float& value);

// [any thread] The reverse of the cut form: the value a host's typed text
// stands for, limited to 0..1: the smallest float at or above the text's
// number. The cut form drops digits, so the nearest float to a text can lie
// just below it and show one digit less ("0.699999" is nearest 0.69999897,
// shown as "0.699998"); the value at or above shows the same digits again.
// False as parseParameterValue.
bool parameterValueOfText(std::string_view text, float& value);

// [any thread] A row's plain value as its display kind shows it.
void formatDisplayValue(const ParameterDefinition& row, float value, char (&text)[kParameterTextSize]);

// [any thread] The plain value a text stands for in the row's display kind,
// limited to the row's range; false, value unchanged, for a text that names
// none.
bool displayValueOfText(const ParameterDefinition& row, std::string_view text, float& value);

}  // namespace ferrowind
