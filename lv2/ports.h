// The plug-in's ports in index order: two audio inputs, two audio outputs,
// then one control input per parameter the table lists for LV2, in table
// order, each under its row's symbol. Hosts store a session's values by port
// symbol, so the symbols (the table's) never change.
#pragma once

#include <array>
#include <cstdint>
#include "core/parameter_table.h"

namespace ferrowind::lv2 {

enum PortIndex : std::uint32_t {
    kInputLeft = 0,
    kInputRight = 1,
    kOutputLeft = 2,
    kOutputRight = 3,
    kFirstControl = 4,  // the format's parameter i is port kFirstControl + i
    kPortCount = kFirstControl + parameterCountIn(kLv2),
};

// How a row shows as an LV2 control port: as the table has it, except the
// bypass, which LV2 hosts know as the plug-in's "enabled" port (designated
// lv2:enabled: 1 processes, 0 bypasses), so that port is the row's inverse,
// under a symbol and name of its own.
struct PortForm {
    const char* symbol;
    const char* name;
    float minimum, maximum, defaultValue;
    bool inverted;  // the row's value is minimum + maximum - the port's
};

constexpr PortForm portFormOf(int row) {
    const ParameterDefinition& p = kParameterTable[row];
    if ((p.flags & kBypass) != 0)
        return {"enabled", "Enabled", p.minimum, p.maximum, p.minimum + p.maximum - p.defaultValue, true};
    return {p.symbol, p.name, p.minimum, p.maximum, p.defaultValue, false};
}

// The row's value for a port's.
constexpr float rowValueOfPort(int row, float value) {
    const PortForm form = portFormOf(row);
    return form.inverted ? form.minimum + form.maximum - value : value;
}

inline constexpr std::array<const char*, 4> kAudioSymbols = {"in_l", "in_r", "out_l", "out_r"};
inline constexpr std::array<const char*, 4> kAudioNames = {"In L", "In R", "Out L", "Out R"};

}  // namespace ferrowind::lv2
