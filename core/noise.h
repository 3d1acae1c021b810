// The per-channel noise word: the input guard against near-zero samples and
// the 32-bit output dither scaled to each sample's exponent.
// Everything but seed runs on the audio thread and allocates nothing.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/lane_arithmetic.h"

namespace ferrowind {

// A 32-bit xorshift word; all arithmetic modulo 2^32, logical right shifts.
using NoiseWord = std::uint32_t;

// The smallest word seed accepts.
inline constexpr NoiseWord kMinimumSeed = 16386;

// [control thread] Draws from the C library's rand() (never seeded here):
// word = r * 4294967295 mod 2^32, repeated until it is at least 16386.
void seed(NoiseWord& word);

// The same rule on another source of rand()'s numbers (0 to RAND_MAX): a
// program that keeps its own copy of the generator gets the words a fresh
// process gets, whatever else draws from rand(). 'draw' returns an int.
template <class Draw>
NoiseWord seedWordFrom(Draw&& draw) {
    NoiseWord word;
    do {
        word = static_cast<NoiseWord>(static_cast<unsigned>(draw())) * 4294967295u;
    } while (word < kMinimumSeed);
    return word;
}

// Marsaglia's xorshift triple: left by 13, right by 17, left by 5.
inline constexpr int kXorshiftA = 13;
inline constexpr int kXorshiftB = 17;
inline constexpr int kXorshiftC = 5;

// One xorshift step. Never yields 0 from a non-zero word. (A: see
// core/lane_arithmetic.h.)
template <class A = Scalar>
inline void advance(NoiseWord& word) {
    word ^= word << kXorshiftA;
    word ^= word >> kXorshiftB;
    word ^= word << kXorshiftC;
}

// The largest input magnitude taken as a sample. Far beyond any audio, yet
// far enough below the largest double that the cascade cannot overflow: from
// about 7.7e306 on a single sample leaves infinities, then NaN, in the state.
inline constexpr double kLargestInput = 1e300;

// The guard's threshold and the scale of its noise.
inline constexpr double kGuardThreshold = 1.18e-23;
inline constexpr double kGuardNoiseScale = 1.18e-17;

// Replaces a sample whose magnitude is below 1.18e-23 with word * 1.18e-17
// (0 to about 5.068e-8). A sample that is not finite, or beyond kLargestInput,
// counts as zero, so it never poisons the recursive state. Does not advance
// the word.
inline double guardInput(double x, NoiseWord word) {
    const double magnitude = std::fabs(x);
    if (magnitude < kGuardThreshold || !(magnitude <= kLargestInput))
        return static_cast<double>(word) * kGuardNoiseScale;
    return x;
}

inline constexpr NoiseWord kSeparationDistance = 1073741824u;  // 2^30

// Advances the right word once more when the two words lie within 2^30 of each
// other in either direction. One test only, and no branch: it is a coin toss
// on every sample.
template <class A = Scalar>
inline void separateWords(NoiseWord left, NoiseWord& right) {
    NoiseWord advanced = right;
    advance<A>(advanced);
    const NoiseWord near = static_cast<NoiseWord>(static_cast<NoiseWord>(left - right) < kSeparationDistance) |
                           static_cast<NoiseWord>(static_cast<NoiseWord>(right - left) < kSeparationDistance);
    const NoiseWord mask = 0u - near;
    right = (advanced & mask) | (right & ~mask);
}

// The power-of-two exponent e of x rounded to a 32-bit float (0 for zero).
inline int floatExponent(double x) {
    int e = 0;
    std::frexp(static_cast<float>(x), &e);
    return e;
}

// The dither's constants: 2^(e+62) * ((word - 2147483647) * 3.553e-44).
inline constexpr double kDitherMidpoint = 2147483647.0;
inline constexpr double kDitherScale = 3.553e-44;
inline constexpr int kDitherExponentOffset = 62;
// The scale as the extended mono path's dither term uses it: the long double
// nearest 3.553e-44, which is not kDitherScale's double widened.
inline constexpr long double kDitherScaleExtended = 3.553e-44L;

// The dither that a word gives at exponent e.
inline double ditherAt(int e, NoiseWord word) {
    return std::ldexp((static_cast<double>(word) - kDitherMidpoint) * kDitherScale, e + kDitherExponentOffset);
}

// Output samples never leave the plug-in subnormal: such a sample becomes a
// zero of its sign. Hosts and validators count subnormal output as a fault,
// and it slows whatever processes it next. Tiny parameter values with a fresh
// state can bring the chain's output that low.
inline float flushSubnormal(float v) {
    return std::fabs(v) < std::numeric_limits<float>::min() ? std::copysign(0.0f, v) : v;
}
inline double flushSubnormal(double v) {
    return std::fabs(v) < std::numeric_limits<double>::min() ? std::copysign(0.0, v) : v;
}

// Left channel: exponent, advance, add, round (the extended mono path's order
// too, with its term in 80 bits).
inline float ditherToFloat(double x, NoiseWord& word) {
    const int e = floatExponent(x);
    advance(word);
    return flushSubnormal(static_cast<float>(x + ditherAt(e, word)));
}

// Right channel of a pair: the separation step comes between the advance and
// the use of the word; the left word has already advanced for this sample.
inline float ditherToFloat(double x, NoiseWord& word, NoiseWord leftWord) {
    const int e = floatExponent(x);
    advance(word);
    separateWords(leftWord, word);
    return flushSubnormal(static_cast<float>(x + ditherAt(e, word)));
}

// The extended mono path's dither: the term in the 80-bit extended format, the
// sum rounded to double and then to a 32-bit float.
float ditherToFloatExtended(double x, NoiseWord& word);

}  // namespace ferrowind
