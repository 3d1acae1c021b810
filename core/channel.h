// One channel's whole memory and the chain one sample of it passes: the
// stages, the trim and the output shaper. [audio thread] No allocation, no lock.
#pragma once

#include "core/noise.h"
#include "core/stage.h"

namespace ferrowind {

struct ChannelState {
    SectionState sections[kMaxStages][kSectionCount];  // [stage][section]
    ResidueHistory stageHistory[kMaxStages];
    ResidueHistory outputHistory;
    NoiseWord noise;
};

// Zeroes every section, every stage history and the output history; leaves the
// noise word as it is.
void clearState(ChannelState& channel);

// Stages 0..stageCount-1, the trim when below 1, then the output shaper. The
// input is an already guarded sample; the dither is not part of this.
template <class Series>
double processChannelSampleWith(ChannelState& channel, const DerivedCoefficients& coefficients, double x) {
    for (int s = 0; s < coefficients.stageCount; ++s)
        x = runStageWith<Series>(x, channel.sections[s], channel.stageHistory[s], coefficients);
    if (coefficients.trim < 1.0) x = x * coefficients.trim;
    return shapeWithSlewWith<Series>(x, channel.outputHistory);
}

inline double processChannelSample(ChannelState& channel, const DerivedCoefficients& coefficients, double x) {
    return processChannelSampleWith<DoubleSeries>(channel, coefficients, x);
}

// The extended mono path's chain: the sine series in 80-bit extended terms.
inline double processChannelSampleExtended(ChannelState& channel, const DerivedCoefficients& coefficients,
                                           double x) {
    return processChannelSampleWith<ExtendedSeries>(channel, coefficients, x);
}

}  // namespace ferrowind
