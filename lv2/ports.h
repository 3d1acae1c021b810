// The plug-in's ports in index order: two audio inputs, two audio outputs,
// one control input per parameter the table lists for LV2, in table order,
// each under its row's symbol, then the level meters' control outputs
// (kMeterPorts), which a row added to the table moves along. Hosts store a
// session's values by port symbol, so the symbols never change.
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
};

// Meter m is port kFirstMeter + m.
inline constexpr std::uint32_t kFirstMeter = kFirstControl + parameterCountIn(kLv2);

// The meters, in port order.
enum Meter : std::uint32_t { kInputPeak, kInputRms, kOutputPeak, kOutputRms, kMeterCount };

inline constexpr std::uint32_t kPortCount = kFirstMeter + kMeterCount;

// The meters' values are levels in dBFS, both channels together, written by
// every run: dB rather than linear amplitudes because hosts that draw their
// own controls show an output port as a bar or a figure over its range, and
// a linear 0 to 1 barely moves below -20 dBFS, while the dB figure with its
// unit reads as a meter does. Silence, and anything below it, is the floor.
// A host passes on only the latest value of an output port, at its own rate
// (10 to 60 times a second), so a peak is held and falls at kPeakFall: a
// short peak between two of the host's looks still shows, falling as the
// editor's own peak marks fall. An RMS is that of the last stretch of whole
// blocks of at least kMeterWindow seconds, as the editor refreshes its meters.
inline constexpr float kMeterFloor = -90.0f;  // dBFS
inline constexpr float kMeterCeiling = 24.0f;  // dBFS, the range hosts draw
inline constexpr double kPeakFall = 24.0;     // dB a second
inline constexpr double kMeterWindow = 1.0 / 30.0;  // seconds

struct MeterPort {
    const char* symbol;
    const char* name;
    const char* description;
};

inline constexpr std::array<MeterPort, kMeterCount> kMeterPorts = {{
    {"in_peak", "Input peak", "The highest input sample of either channel, held and falling 24 dB a second"},
    {"in_rms", "Input RMS", "The input's RMS level, both channels together, over the last 33 ms"},
    {"out_peak", "Output peak", "The highest output sample of either channel, held and falling 24 dB a second"},
    {"out_rms", "Output RMS", "The output's RMS level, both channels together, over the last 33 ms"},
}};

inline constexpr std::array<const char*, 4> kAudioSymbols = {"in_l", "in_r", "out_l", "out_r"};
inline constexpr std::array<const char*, 4> kAudioNames = {"In L", "In R", "Out L", "Out R"};

}  // namespace ferrowind::lv2
