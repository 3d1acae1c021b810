#include "core/coefficients.h"

#include <cmath>

namespace ferrowind {
namespace {

// The band rows of the parameter table, in order, set every band of the
// cascade but the lowest, each exactly once, from the highest band down; the
// lowest split band always passes with gain 1. A parameter added or removed
// without its band in the cascade stops the build here.
constexpr bool bandsTileTheCascade() {
    int next = 0;
    for (int i = 0; i < kParameterCount; ++i) {
        const BandRange band = kParameterTable[i].band;
        if (band.first != next || band.last < band.first) return false;
        next = band.last + 1;
    }
    return next == kSectionCount - 1;
}
static_assert(bandsTileTheCascade(), "the parameter table's bands must cover the cascade's bands but the lowest");

}  // namespace

double parameterGain(float value) {
    return std::sqrt(2.0 * static_cast<double>(value));
}

double effectiveSampleRate(double sampleRate) {
    // A rate of zero, below zero or not a number would give no usable cascade.
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate)) return kFallbackSampleRate;
    return sampleRate > kMaxSampleRate ? kMaxSampleRate : sampleRate;
}

DerivedCoefficients deriveCoefficients(const ParameterValues& values, double sampleRate) {
    sampleRate = effectiveSampleRate(sampleRate);

    DerivedCoefficients derived{};
    // Multiplied by the double nearest 1/44100, not divided by 44100.
    derived.overallScale = sampleRate * 0.000022675736961451248;

    double g[kParameterCount];
    for (int i = 0; i < kParameterCount; ++i) g[i] = parameterGain(limitParameter(values[i]));

    for (int i = 0; i < kParameterCount; ++i)
        for (int band = kParameterTable[i].band.first; band <= kParameterTable[i].band.last; ++band)
            derived.bandGain[band] = g[i];
    // The highest band is softened: above a gain of 1 it rises half as fast.
    const double h = (g[0] + 1.0) * 0.5;
    derived.bandGain[0] = h <= g[0] ? h : g[0];
    derived.bandGain[kSectionCount - 1] = 1.0;

    double largest = g[0] > 1.0 ? g[0] : 1.0;
    double smallest = g[0] < 1.0 ? g[0] : 1.0;
    for (int i = 1; i < kParameterCount; ++i) {
        if (g[i] > largest) largest = g[i];
        if (g[i] < smallest) smallest = g[i];
    }
    derived.drive = largest;
    derived.stageCount = static_cast<std::int32_t>(largest * 11.0);
    derived.trim = std::sqrt(smallest);

    derived.sectionRatio = derived.overallScale * 0.0055 + 0.618;
    const double first = 0.92 / derived.overallScale + derived.overallScale * 0.01;
    derived.firstSectionCoefficient = first <= kMaxFirstSectionCoefficient ? first : kMaxFirstSectionCoefficient;
    return derived;
}

}  // namespace ferrowind
