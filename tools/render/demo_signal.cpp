/*
 * Computes the test signal block by block, carrying position and sweep phase between calls, so the
 * samples do not depend on the block size; returns 0 once every frame is delivered.
 */
#include "tools/render/demo_signal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ferrowind::render {

std::size_t DemoSignal::read(double* interleaved, std::size_t frames) {
    const auto total = static_cast<double>(this->frames());
    const std::size_t count =
        std::min<std::size_t>(frames, static_cast<std::size_t>(this->frames() - position_));
    for (std::size_t i = 0; i < count; ++i, ++position_) {
        const double t = static_cast<double>(position_) / total;
        // The frequency is 40 * 200^t, about 566 Hz halfway; summing phase steps keeps the moving
        // pitch free of jumps.
        sweepPhase_ += 2.0 * std::numbers::pi * 40.0 * std::pow(200.0, t) / kSampleRate;
        const double tone = std::sin(2.0 * std::numbers::pi * 110.0 * static_cast<double>(position_) / kSampleRate);
        interleaved[2 * i] = static_cast<float>(0.5 * std::sin(sweepPhase_));
        interleaved[2 * i + 1] = static_cast<float>(0.5 * tone);
    }
    return count;
}

}  // namespace ferrowind::render
