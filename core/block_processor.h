// The block loops behind the core's block operations, as a record per form of
// them. The reference processor is the straightforward per-sample form; faster
// processors must give the same bits (outputs, channel states and noise words)
// and one of them is chosen once per process. Every loop here runs on the
// audio thread: no allocation, no lock.
#pragma once

#include <cstdint>
#include <span>

#include "core/channel.h"

namespace ferrowind {

struct BlockProcessor {
    const char* name;
    // Stereo, 32-bit samples: guard, chain, dither (right word separated).
    // frames > 0; each output may be the same array as its input.
    void (*floatBlock)(ChannelState& left, ChannelState& right, const DerivedCoefficients& coefficients,
                       const float* const* inputs, float* const* outputs, std::int32_t frames);
    // Stereo, 64-bit samples: guard, chain, word steps without dither.
    void (*doubleBlock)(ChannelState& left, ChannelState& right, const DerivedCoefficients& coefficients,
                        const double* const* inputs, double* const* outputs, std::int32_t frames);
    // The extended mono path: extended series terms and dither, no separation
    // step; frame n is at index n * stride of both buffers, which may coincide.
    // Null in the reference where long double is not the x86 80-bit format
    // (the WebAssembly build).
    void (*monoExtendedBlock)(ChannelState& channel, const DerivedCoefficients& coefficients,
                              const float* source, float* destination, std::uint32_t frames,
                              std::uint32_t stride);
};

const BlockProcessor& referenceProcessor();

// Every processor built into this library, the reference first, including
// those this CPU cannot run. [control thread] For tests and benchmarks: the
// first call initialises a static.
std::span<const BlockProcessor* const> builtProcessors();

// Every processor this CPU can run, the reference first. [control thread]
// As builtProcessors.
std::span<const BlockProcessor* const> availableProcessors();

// The fastest available processor, or the one the environment variable
// FERROWIND_PROCESSOR names where this CPU runs it; chosen once when the
// library loads. [any thread] No lock: the audio thread calls it for every block.
const BlockProcessor& selectedProcessor();

}  // namespace ferrowind
