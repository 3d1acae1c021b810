// The controls' values as hosts show them, and the reverse, as the parameter
// table's display kinds say: decibels and per cent with one decimal ("-6.0",
// "62.5"), the switches as "on" and "off"; the unit (the table's unitText)
// apart, for formats that show it beside the value, or after it.
#pragma once

#include <string_view>

#include "core/controls.h"

namespace ferrowind {

// Room for the longest text with its unit ("-24.0 dB", "100.0 %") and the terminator.
inline constexpr int kControlTextSize = 12;

// [any thread] Allocates nothing. row is a control's. The value is limited
// first; it is rounded to the nearest tenth, half a tenth away from zero, and
// a zero has no sign.
void formatControlValue(int row, float value, char (&text)[kControlTextSize]);

// The same followed by a space and the unit, where the control has one.
void formatControlValueWithUnit(int row, float value, char (&text)[kControlTextSize]);

// [any thread] What a typed text stands for, limited to the control's range:
// a decimal number, optionally followed by the control's unit (in any letter
// case, with or without a space); for a switch also "on" or "off". Reads
// every text formatControlValue or formatControlValueWithUnit writes back to
// the value it shows. False for anything else, value then unchanged.
bool controlValueOfText(int row, std::string_view text, float& value);

}  // namespace ferrowind
