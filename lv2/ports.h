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

inline constexpr std::array<const char*, 4> kAudioSymbols = {"in_l", "in_r", "out_l", "out_r"};
inline constexpr std::array<const char*, 4> kAudioNames = {"In L", "In R", "Out L", "Out R"};

}  // namespace ferrowind::lv2
