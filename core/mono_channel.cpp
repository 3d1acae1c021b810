/*
 * Derives one block's coefficients, then hands the channel to a block processor; the overload
 * without a processor argument forwards to the other with the one selected for this CPU.
 */
#include "core/mono_channel.h"

namespace ferrowind {

void processMonoExtendedBlock(ChannelState& channel, const ParameterValues& values, double sampleRate,
                              const float* source, float* destination, std::uint32_t frames, std::uint32_t stride) {
    processMonoExtendedBlock(selectedProcessor(), channel, values, sampleRate, source, destination, frames, stride);
}

void processMonoExtendedBlock(const BlockProcessor& processor, ChannelState& channel, const ParameterValues& values,
                              double sampleRate, const float* source, float* destination, std::uint32_t frames,
                              std::uint32_t stride) {
    const DerivedCoefficients coefficients = deriveCoefficients(values, sampleRate);
    // An empty block ends before the processor runs, so the channel state, noise word included,
    // stays as it was.
    if (frames == 0) return;
    processor.monoExtendedBlock(channel, coefficients, source, destination, frames, stride);
}

}  // namespace ferrowind
