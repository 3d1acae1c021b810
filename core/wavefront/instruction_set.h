// What an instruction set gives the wavefront processors: a vector V of
// kWidth doubles with the lane arithmetic of the core's shared helpers, and
// the loads, masks and conversions the wavefront parts use. Each processor's
// translation unit defines one such type in an unnamed namespace (Sse2 in
// core/sse2_processor.cpp, Avx2 in core/avx2_processor.cpp, Avx512 in
// core/avx512_processor.cpp) and builds only with its own instruction-set
// flags.
//
// Every operation acts on each lane as the scalar operation of the reference
// acts on its double, rounded on its own (no fused multiply-add), so that the
// lanes keep the reference's bits.
#pragma once

#include <concepts>

#include <emmintrin.h>

#include "core/coefficients.h"
#include "core/lane_arithmetic.h"
#include "core/noise.h"

namespace ferrowind::wavefront {

inline constexpr int kStageSlots = 16;  // kMaxStages, rounded up to whole vectors
static_assert(kMaxStages <= kStageSlots);

inline constexpr double kWordCentre = 2147483648.0;  // 2^31
inline constexpr int kDoubleExponentBias = 1023;
// The biased exponent of 2^(e+62) is e plus this.
inline constexpr int kDitherExponentBias = kDitherExponentOffset + kDoubleExponentBias;

// The exponent scale of the dither (see exponentScale in samples.h) built
// from the lanes rounded to float in an __m128: for vectors of up to four
// doubles.
template <class A>
concept NarrowsToFourFloats =
    requires(typename A::V a, const int* biasedExponents, __m128i biasedVector) {
        // The lanes rounded to float, in the low lanes of an __m128 (any others 0).
        _mm_castps_si128(A::narrow(a));
        // 2^(b - 1023) for kWidth 32-bit biased exponents b (1 to 2046), from
        // an array or from the low lanes of an __m128i.
        { A::powersOfTwo(biasedExponents) } -> std::same_as<typename A::V>;
        { A::powersOfTwo(biasedVector) } -> std::same_as<typename A::V>;
    };

// An instruction set whose vectors are wider does it itself.
template <class A>
concept ScalesExponents = requires(typename A::V a) {
    { A::exponentScale(a) } -> std::same_as<typename A::V>;
};

template <class A>
concept InstructionSet =
    LaneArithmetic<A> &&
    requires(typename A::V a, typename A::V b, typename A::Mask mask, const double* from, double* to,
             const NoiseWord* words, float* floats) {
        // Doubles a vector holds: whole vectors hold whole stages of both channels.
        requires(A::kWidth == 2 || A::kWidth == 4 || A::kWidth == 8) && kStageSlots % A::kWidth == 0;
        // How many vectors' cascades run interleaved, to keep that many chains in flight.
        requires A::kGroup >= 1;
        { A::load(from) } -> std::same_as<typename A::V>;  // kWidth doubles at any alignment
        { A::store(to, a) } -> std::same_as<void>;
        { A::zero() } -> std::same_as<typename A::V>;
        // A lane's mask is set where the comparison holds: a vector with every
        // bit of those lanes set, or a mask register's bits.
        { A::lessThan(a, b) } -> std::same_as<typename A::Mask>;      // a < b: false for NaN
        { A::notLessEqual(a, b) } -> std::same_as<typename A::Mask>;  // !(a <= b): true for NaN
        { A::orMask(mask, mask) } -> std::same_as<typename A::Mask>;
        { A::select(mask, a, b) } -> std::same_as<typename A::V>;  // a where the mask is set, else b
        // {a[kWidth - 1], b[0], ..., b[kWidth - 2]}: each lane's previous sample.
        { A::shiftIn(a, b) } -> std::same_as<typename A::V>;
        // {a[kWidth - 2], a[kWidth - 1], b[0], ..., b[kWidth - 3]}: a itself
        // when kWidth is 2. Each stereo stage's inputs from the stage below.
        { A::shiftInPair(a, b) } -> std::same_as<typename A::V>;
        // kWidth words, each less 2^31 (kWordCentre), as doubles: exact.
        { A::centredWords(words) } -> std::same_as<typename A::V>;
        { A::narrowToFloats(floats, a) } -> std::same_as<void>;  // stores kWidth floats
    } && (ScalesExponents<A> || NarrowsToFourFloats<A>);

// Whole vectors past a stretch's end compute on zeros, never on stale stack
// values (which could be subnormals or make a branch depend on garbage);
// their results are not used.
template <InstructionSet A>
inline int roundUp(int n) {
    return (n + A::kWidth - 1) / A::kWidth * A::kWidth;
}
template <InstructionSet A, class T>
inline void padToVector(T* p, int from, int n) {
    for (int i = from; i < roundUp<A>(n); ++i) p[i] = T(0);
}

}  // namespace ferrowind::wavefront
