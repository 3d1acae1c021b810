// The extended mono path: one channel processed on its own, for channel
// layouts in which every channel runs alone on its own state. Its chain takes
// the sine series in the x86 80-bit extended format and its dither forms the
// term there; with no second word there is no separation step.
#pragma once

#include <cstdint>

#include "core/block_processor.h"
#include "core/parameters.h"

namespace ferrowind {

// [audio thread] Replaces frame n at destination[n * stride] with the
// processed frame at source[n * stride], for n from 0 to frames - 1; the two
// buffers may coincide, and the elements between frames are left alone. The
// coefficients are derived from the parameter values and the rate at the start of
// the call (both are limited there); frames of 0 do nothing else.
void processMonoExtendedBlock(ChannelState& channel, const ParameterValues& values, double sampleRate,
                              const float* source, float* destination, std::uint32_t frames, std::uint32_t stride);

// The same through a given processor (tests and benchmarks).
void processMonoExtendedBlock(const BlockProcessor& processor, ChannelState& channel, const ParameterValues& values,
                              double sampleRate, const float* source, float* destination, std::uint32_t frames,
                              std::uint32_t stride);

}  // namespace ferrowind
