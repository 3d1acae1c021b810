// What every test demands of each sample a plug-in gives back for input
// within +-1: finite, normal or zero (a subnormal would cost the host's next
// stage dearly), and within +-kOutputBound. Why the bound holds is set out in
// tests/validator/battery.h, whose battery pushes hardest against it.
#pragma once

#include <span>
#include <string>

namespace ferrowind::testing {

inline constexpr double kOutputBound = 4.0;

// The bound where the controls of the VST 3, CLAP and LV2 plug-ins may be
// anywhere: Output Level at +24 dB and the level match raising by its most,
// +24 dB, each multiply it (the mix and the bypass fade only blend with the
// input, within +-1).
inline constexpr double kControlledOutputBound = kOutputBound * 15.848931924611136 * 15.848931924611136;

// Empty when every sample passes; otherwise the first that does not, in the
// audio's terms: "left frame 17 is subnormal: 1.4012984643248171e-45 (bits
// 0x00000001)". `channel` names the channel in that text.
std::string badSample(std::span<const float> samples, const char* channel, double bound = kOutputBound);
std::string badSample(std::span<const double> samples, const char* channel, double bound = kOutputBound);

}  // namespace ferrowind::testing
