// The straightforward block processor: one sample at a time, left before
// right, in the order the arithmetic is defined. Faster processors are tested
// against it.
#include <cstddef>

#include "core/block_processor.h"

namespace ferrowind {
namespace {

// Both stereo forms: the float one dithers (the right word separated), the
// double one takes the word steps without dither.
template <class T>
void stereoBlock(ChannelState& left, ChannelState& right, const DerivedCoefficients& coefficients,
                 const T* const* inputs, T* const* outputs, std::int32_t frames) {
    for (std::int32_t i = 0; i < frames; ++i) {
        // Both inputs are read before either output is written (in-place buffers).
        double xL = guardInput(inputs[0][i], left.noise);
        double xR = guardInput(inputs[1][i], right.noise);
        xL = processChannelSample(left, coefficients, xL);
        xR = processChannelSample(right, coefficients, xR);
        if constexpr (sizeof(T) == sizeof(float)) {
            const float outL = ditherToFloat(xL, left.noise);
            const float outR = ditherToFloat(xR, right.noise, left.noise);
            outputs[0][i] = outL;
            outputs[1][i] = outR;
        } else {
            advance(left.noise);
            advance(right.noise);
            separateWords(left.noise, right.noise);
            outputs[0][i] = flushSubnormal(xL);
            outputs[1][i] = flushSubnormal(xR);
        }
    }
}

// The extended mono path needs the x86 80-bit format for long double; a
// target without it (the WebAssembly build) has the stereo forms only.
#if __LDBL_MANT_DIG__ == 64
void monoExtendedBlock(ChannelState& channel, const DerivedCoefficients& coefficients, const float* source,
                       float* destination, std::uint32_t frames, std::uint32_t stride) {
    for (std::uint32_t n = 0; n < frames; ++n) {
        const std::size_t at = static_cast<std::size_t>(n) * stride;
        const double x = guardInput(source[at], channel.noise);
        const double y = processChannelSampleExtended(channel, coefficients, x);
        destination[at] = ditherToFloatExtended(y, channel.noise);
    }
}

constexpr BlockProcessor kReference{"reference", stereoBlock<float>, stereoBlock<double>, monoExtendedBlock};
#else
constexpr BlockProcessor kReference{"reference", stereoBlock<float>, stereoBlock<double>, nullptr};
#endif

}  // namespace

const BlockProcessor& referenceProcessor() { return kReference; }

}  // namespace ferrowind
