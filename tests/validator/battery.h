// What the validator battery feeds a plug-in, shared by the VST and the Audio
// Unit halves; what it demands of every sample that comes back is the shared
// output check (support/output_check.h), whose bound is explained here.
//
// The bound. For input within +-1 every output sample lies within +-4. The
// last operation of the chain is the output shaper: the sine clipper's value
// (at most 1.0000000000000002 in magnitude) times the slew multiplier
// m = 1 + 0.0618|d2| - 0.05982|d3| + 0.0206|d3' - d3|, the d's being
// successive differences of the shaper's residue r = v - sine(v). While the
// shaper's input stays within +-pi/2, |r| <= pi/2 - 1, so |d2| <= 4|r|max,
// |d3' - d3| <= 16|r|max and m <= 1.33; a larger input can only come from a
// larger stage output, and every stage is bounded the same way, because its
// twelve sections are stable linear filters at every rate the core accepts
// (the first coefficient is held below the golden ratio, where a section
// stops settling) and its band gains and drive are at most sqrt(2). Peaks
// measured over full-scale noise, square waves and DC at 8 to 384 kHz with
// every parameter at its extremes stay near 1.04; the margin to 4 covers the
// transients of parameter and rate changes mid-stream.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/output_check.h"

namespace ferrowind::testing {

static_assert(kOutputBound == 4.0, "the bound argued above");

inline constexpr double kRates[] = {8000, 11025, 22050, 44100, 48000, 88200, 96000, 176400, 192000, 384000};

// Every block size 0..64, then powers of two up to 8192.
inline std::vector<int> batteryBlockSizes() {
    std::vector<int> sizes;
    for (int n = 0; n <= 64; ++n) sizes.push_back(n);
    for (int n = 128; n <= 8192; n *= 2) sizes.push_back(n);
    return sizes;
}

enum class InputKind { Noise, PositiveDc, NegativeDc, Silence, Denormal, NonFinite, Count };

inline const char* nameOf(InputKind kind) {
    switch (kind) {
        case InputKind::Noise: return "full-scale noise";
        case InputKind::PositiveDc: return "DC +1";
        case InputKind::NegativeDc: return "DC -1";
        case InputKind::Silence: return "silence";
        case InputKind::Denormal: return "denormals";
        case InputKind::NonFinite: return "NaN and infinities";
        default: return "?";
    }
}

// The kind as a test name.
inline const char* identifierOf(InputKind kind) {
    constexpr const char* names[] = {"Noise", "PositiveDc", "NegativeDc", "Silence", "Denormal", "NonFinite"};
    return names[int(kind)];
}

// A hostile session's test name, for INSTANTIATE_TEST_SUITE_P.
inline std::string kindName(const ::testing::TestParamInfo<InputKind>& param) { return identifierOf(param.param); }

inline constexpr InputKind kInputKinds[] = {InputKind::Noise,   InputKind::PositiveDc, InputKind::NegativeDc,
                                            InputKind::Silence, InputKind::Denormal,   InputKind::NonFinite};

// One channel of input of the given kind. Non-finite input is mostly noise
// with NaN and infinities scattered through it.
template <class T>
void fillInput(std::vector<T>& out, InputKind kind, std::mt19937& rng) {
    std::uniform_real_distribution<double> full(-1.0, 1.0);
    const T denormal = std::numeric_limits<T>::denorm_min();
    for (std::size_t i = 0; i < out.size(); ++i) {
        switch (kind) {
            case InputKind::Noise: out[i] = T(full(rng)); break;
            case InputKind::PositiveDc: out[i] = T(1); break;
            case InputKind::NegativeDc: out[i] = T(-1); break;
            case InputKind::Silence: out[i] = T(0); break;
            case InputKind::Denormal: out[i] = (i % 2 != 0 ? denormal : -denormal) * T(1 + i % 7); break;
            default: {
                const unsigned pick = rng() % 8;
                out[i] = pick == 0   ? std::numeric_limits<T>::quiet_NaN()
                         : pick == 1 ? std::numeric_limits<T>::infinity()
                         : pick == 2 ? -std::numeric_limits<T>::infinity()
                                     : T(full(rng));
            }
        }
    }
}

}  // namespace ferrowind::testing
