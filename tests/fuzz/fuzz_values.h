// What the fuzzers of the plug-ins' whole interfaces pass and expect alike:
// values, rates and texts that mean something to a parameter or an
// activation, the value a plug-in keeps for what a host sends, and input
// signals within +-1.
#pragma once

#include <cstdint>
#include <cstring>
#include <iterator>

#include "fuzz_input.h"

namespace ferrowind::fuzzing {

inline constexpr double kMeaningfulValues[] = {
    0.0,   0.5,    1.0,  0.25,  0.75,   -0.0, -1.0, 2.0,        1e-30,           1e-320,           1e40,
    1e300, -1e300, 0.1,  0.9,   0.99999997,   1.0000000000000002, __builtin_inf(), -__builtin_inf(), __builtin_nan("")};

// Rates a host may give, good and not.
inline constexpr double kSampleRates[] = {44100.0, 48000.0,         96000.0,          8000.0,            192000.0,
                                          1.0,     0.0,             -48000.0,         1e300,             5e-324,
                                          __builtin_inf(), -__builtin_inf(), __builtin_nan(""), 22050.0, 1e-300};

// Texts a host may hand a plug-in to read as a parameter value.
inline constexpr const char* kValueTexts[] = {
    "0.5",      "0.500000",  "1",        "0",     "1.000000", "0.699999", "0.7",  " 0.25 ", "-0",   "-0.5",
    "2",        "1e-3",      "1E+0",     ".5",    "5.",       "+0.5",     "0.1234567", "1e40", "1e-50", "nan",
    "inf",      "0x1p-1",    "",         " ",     "0.5x",     "--1",      "0.5 0.5", "0.000001", "0.9999999",
    "99999999", "Huge!",     "NaN",      "e5",    "1e",       "0.5\t",    "+",    " + ",    "+-0.5", "++1"};

// A value of the table (a byte below 0x80), a hundredth (below 0xF0), or
// the raw bits of the eight bytes after it.
inline double valueOf(FuzzInput& in) {
    const std::uint8_t v = in.byte();
    if (v >= 0xF0) return in.value<double>();
    if (v >= 0x80) return double(v - 0x80) / 100.0;
    return kMeaningfulValues[v % std::size(kMeaningfulValues)];
}

// The value a plug-in keeps for a value its host sends: limited into 0..1
// (a NaN as 0) in double, then the nearest float.
inline float storedValue(double v) {
    if (!(v >= 0.0)) return 0.0f;
    return v >= 1.0 ? 1.0f : static_cast<float>(v);
}
// A stored state's value as a plug-in takes it.
inline float limitedValue(float v) {
    if (!(v >= 0.0f)) return 0.0f;
    return v >= 1.0f ? 1.0f : v;
}

template <class T>
bool sameBits(T a, T b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Input within +-1 of four kinds, by the kind and the channel: silence,
// full-scale alternation, halves with a NaN, a ramp.
inline double testSample(std::uint8_t kind, int channel, std::size_t i) {
    switch ((kind + channel) % 4) {
        case 0: return 0.0;
        case 1: return (i % 2 != 0) ? 1.0 : -1.0;
        case 2: return i == 3 ? __builtin_nan("") : 0.5;
        default: return double(int((i * 37 + std::size_t(channel) * 11) % 200) - 100) / 100.0;
    }
}

}  // namespace ferrowind::fuzzing
