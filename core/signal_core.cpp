#include "core/signal_core.h"

namespace ferrowind {

SignalCore::SignalCore() : left{}, right{} {
    clearState(left);
    clearState(right);
    seed(left.noise);
    seed(right.noise);
}

void SignalCore::processFloatBlock(const BlockKernel& kernel, const float* const* inputs,
                                   float* const* outputs, std::int32_t frames, double sampleRate) {
    const DerivedCoefficients k = deriveCoefficients(parameters, sampleRate);
    if (frames <= 0) return;
    kernel.floatBlock(left, right, k, inputs, outputs, frames);
}

void SignalCore::processDoubleBlock(const BlockKernel& kernel, const double* const* inputs,
                                    double* const* outputs, std::int32_t frames, double sampleRate) {
    const DerivedCoefficients k = deriveCoefficients(parameters, sampleRate);
    if (frames <= 0) return;
    kernel.doubleBlock(left, right, k, inputs, outputs, frames);
}

}  // namespace ferrowind
