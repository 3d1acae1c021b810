// The signal core as the measure of a plug-in's blocks: its block operations
// run over a test host's StereoBuffer. A program that includes this links
// ferrowind_core. [the test's thread]
#pragma once

#include <cstdint>

#include "core/signal_core.h"
#include "support/vst_test_host.h"

namespace ferrowind::testing {

template <class T>
StereoBuffer<T> coreProcessed(SignalCore& core, StereoBuffer<T> in, double rate) {
    StereoBuffer<T> out(in.frames());
    if constexpr (sizeof(T) == 4)
        core.processFloatBlock(in.update(), out.update(), static_cast<std::int32_t>(in.frames()), rate);
    else
        core.processDoubleBlock(in.update(), out.update(), static_cast<std::int32_t>(in.frames()), rate);
    return out;
}

}  // namespace ferrowind::testing
