// The per-channel noise word: the input guard against near-zero samples and
// the 32-bit output dither scaled to each sample's exponent.
// Everything but seed runs on the audio thread and allocates nothing.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace ferrowind {

// A 32-bit xorshift word; all arithmetic modulo 2^32, logical right shifts.
using NoiseWord = std::uint32_t;

// The smallest word seed accepts.
inline constexpr NoiseWord kMinimumSeed = 16386;

// [control thread] Draws from the C library's rand() (never seeded here):
// word = r * 4294967295 mod 2^32, repeated until it is at least 16386.
void seed(NoiseWord& word);

// Marsaglia's xorshift, shifts 13, 17, 5. Never yields 0 from a non-zero word.
inline void advance(NoiseWord& word) {
    word ^= word << 13;
    word ^= word >> 17;
    word ^= word << 5;
}

// The largest input magnitude taken as a sample. Far beyond any audio, yet
// far enough below the largest double that the cascade cannot overflow: from
// about 7.7e306 on a single sample leaves infinities, then NaN, in the state.
inline constexpr double kLargestInput = 1e300;

// Replaces a sample whose magnitude is below 1.18e-23 with word * 1.18e-17
// (0 to about 5.068e-8). A sample that is not finite, or beyond kLargestInput,
// counts as zero, so it never poisons the recursive state. Does not advance
// the word.
inline double guardInput(double x, NoiseWord word) {
    const double magnitude = std::fabs(x);
    if (magnitude < 1.18e-23 || !(magnitude <= kLargestInput)) return static_cast<double>(word) * 1.18e-17;
    return x;
}

// Advances the right word once more when the two words lie within 2^30 of each
// other in either direction. One test only.
inline void separateWords(NoiseWord left, NoiseWord& right) {
    if (static_cast<NoiseWord>(left - right) < 1073741824u ||
        static_cast<NoiseWord>(right - left) < 1073741824u)
        advance(right);
}

// The power-of-two exponent e of x rounded to a 32-bit float (0 for zero).
inline int floatExponent(double x) {
    int e = 0;
    std::frexp(static_cast<float>(x), &e);
    return e;
}

// The dither that a word gives at exponent e: 2^(e+62) * ((word - 2147483647) * 3.553e-44).
inline double ditherAt(int e, NoiseWord word) {
    return std::ldexp((static_cast<double>(word) - 2147483647.0) * 3.553e-44, e + 62);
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

// Left channel (and the mono Audio Unit kernel's word form): exponent, advance, add, round.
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

// The Audio Unit kernel's dither: the term in the 80-bit extended format, the
// sum rounded to double and then to a 32-bit float.
float ditherToFloatExtended(double x, NoiseWord& word);

}  // namespace ferrowind
