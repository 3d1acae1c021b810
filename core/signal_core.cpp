/*
 * Runs stereo blocks through the processor the caller passes, on two channel states that carry
 * over from block to block, shared by the float and double forms.
 */
#include "core/signal_core.h"

namespace ferrowind {

SignalCore::SignalCore() : left{}, right{} {
    clearChannels();
    seed(left.noise);
    seed(right.noise);
}

void SignalCore::clearChannels() {
    clearState(left);
    clearState(right);
}

void SignalCore::processFloatBlock(const BlockProcessor& processor, const float* const* inputs,
                                   float* const* outputs, std::int32_t frames, double sampleRate) {
    // Derived once per block: a parameter changed while the block runs takes effect in the next.
    const DerivedCoefficients coefficients = deriveCoefficients(parameters, sampleRate);
    if (frames <= 0) return;
    processor.floatBlock(left, right, coefficients, inputs, outputs, frames);
}

void SignalCore::processDoubleBlock(const BlockProcessor& processor, const double* const* inputs,
                                    double* const* outputs, std::int32_t frames, double sampleRate) {
    const DerivedCoefficients coefficients = deriveCoefficients(parameters, sampleRate);
    // A zero or negative count leaves both channel states and the outputs untouched.
    if (frames <= 0) return;
    processor.doubleBlock(left, right, coefficients, inputs, outputs, frames);
}

}  // namespace ferrowind
