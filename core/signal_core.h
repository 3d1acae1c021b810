// The stereo form of the signal core, which a stereo plug-in holds by value:
// the parameter set and both channels' state. A fixed-size record with
// nothing on the heap.
#pragma once

#include <cstdint>

#include "core/block_processor.h"
#include "core/parameters.h"

namespace ferrowind {

class SignalCore {
public:
    // [control thread] Parameters at 0.5, both channels cleared, then the left
    // word seeded and after it the right one (two consecutive rand() draws).
    SignalCore();

    // [the thread that processes, between blocks] Clears both channels'
    // filter and clipper state, left then right; the noise words and the
    // parameters stay, so a restarted stream does not ring with the old one.
    void clearChannels();

    // [audio thread] Replace outputs[0..1][0..frames-1] with the processed
    // inputs. The coefficients are derived from the parameters and the rate at
    // the start of the call; frames of 0 or less do nothing else. Input and
    // output arrays may be the same.
    void processFloatBlock(const float* const* inputs, float* const* outputs, std::int32_t frames,
                           double sampleRate) {
        processFloatBlock(selectedProcessor(), inputs, outputs, frames, sampleRate);
    }
    void processDoubleBlock(const double* const* inputs, double* const* outputs, std::int32_t frames,
                            double sampleRate) {
        processDoubleBlock(selectedProcessor(), inputs, outputs, frames, sampleRate);
    }

    // The same through a given processor (tests and benchmarks).
    void processFloatBlock(const BlockProcessor& processor, const float* const* inputs, float* const* outputs,
                           std::int32_t frames, double sampleRate);
    void processDoubleBlock(const BlockProcessor& processor, const double* const* inputs,
                            double* const* outputs, std::int32_t frames, double sampleRate);

    ParameterSet parameters;
    ChannelState left;
    ChannelState right;
};

}  // namespace ferrowind
