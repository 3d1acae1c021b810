// What one block derives from the band parameters and the sample rate.
#pragma once

#include <cstdint>

#include "core/parameters.h"

namespace ferrowind {

inline constexpr int kSectionCount = 12;  // low-pass sections per stage
inline constexpr int kMaxStages = 15;     // the largest stageCount that limited parameters give

// The first section's coefficient never exceeds this. Above about 1.618 the
// section no longer settles (below about 25164 Hz unlimited); every rate from
// 26000 Hz up stays below it, so only lower rates are affected.
inline constexpr double kMaxFirstSectionCoefficient = 1.57;

// The rate used when a host gives one that is zero, negative or not finite.
inline constexpr double kFallbackSampleRate = 44100.0;

// Rates above this are processed as this rate. Near 3.5 MHz the section ratio
// passes 1 and the later sections' coefficients leave the stable range, after
// which the channel state overflows for good.
inline constexpr double kMaxSampleRate = 3000000.0;

struct DerivedCoefficients {
    double bandGain[kSectionCount];
    double drive;            // 1 to 1.41421356
    std::int32_t stageCount; // 11 to 15
    double trim;             // 0 to 1; applied only when below 1
    double overallScale;     // rate relative to 44100 Hz
    double firstSectionCoefficient;
    double sectionRatio;
};

// The rate the derivation works at for a host's rate: the fallback for one
// that is zero, negative or not finite, at most kMaxSampleRate. [any thread]
double effectiveSampleRate(double sampleRate);

// The gain of a parameter value p: sqrt(2 p) in double.
double parameterGain(float value);

// [audio thread] Called once at the start of every block. Each value is
// limited to 0..1 (NaN as 0) before use; values within 0..1 are used bit for bit.
DerivedCoefficients deriveCoefficients(const ParameterValues& values, double sampleRate);

// [audio thread] Reads each stored value exactly once, in index order.
inline DerivedCoefficients deriveCoefficients(const ParameterSet& parameters, double sampleRate) {
    return deriveCoefficients(parameters.snapshot(), sampleRate);
}

}  // namespace ferrowind
