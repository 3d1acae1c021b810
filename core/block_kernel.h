// The block loops behind the core's block operations. The reference kernel is
// the straightforward per-sample form; faster kernels must give the same bits
// (outputs, channel states and noise words) and are chosen once per process.
// Every function here runs on the audio thread: no allocation, no lock.
#pragma once

#include <cstdint>
#include <span>

#include "core/channel.h"

namespace ferrowind {

struct BlockKernel {
    const char* name;
    // Stereo, 32-bit samples: guard, chain, dither (right word separated).
    // frames > 0; each output may be the same array as its input.
    void (*floatBlock)(ChannelState& left, ChannelState& right, const DerivedCoefficients& k,
                       const float* const* inputs, float* const* outputs, std::int32_t frames);
    // Stereo, 64-bit samples: guard, chain, word steps without dither.
    void (*doubleBlock)(ChannelState& left, ChannelState& right, const DerivedCoefficients& k,
                        const double* const* inputs, double* const* outputs, std::int32_t frames);
    // Mono Audio Unit form: extended series terms and dither, no separation
    // step; frame n is at index n * stride of both buffers, which may coincide.
    void (*monoExtendedBlock)(ChannelState& channel, const DerivedCoefficients& k, const float* source,
                              float* destination, std::uint32_t frames, std::uint32_t stride);
};

const BlockKernel& referenceKernel();

// Every kernel built into this library, the reference first, including those
// this processor cannot run. [control thread] For tests and benchmarks: the
// first call initialises a static.
std::span<const BlockKernel* const> builtKernels();

// Every kernel this processor can run, the reference first. [control thread]
// As builtKernels.
std::span<const BlockKernel* const> availableKernels();

// The fastest available kernel, chosen once when the library loads.
// [any thread] No lock: the audio thread calls it for every block.
const BlockKernel& selectedKernel();

}  // namespace ferrowind
