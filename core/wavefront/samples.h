// The wavefront processors' work across a stretch of one channel's samples,
// before and after the stages: the input guard, the output shaper, the dither
// and the flush of subnormal outputs. A stretch holds at most kChunk samples,
// and its buffers have room for whole vectors past its end (see padToVector).
//
// [audio thread] No allocation, no lock.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include <emmintrin.h>

#include "core/noise.h"
#include "core/simd_processors.h"
#include "core/stage.h"
#include "core/wavefront/instruction_set.h"
#include "core/wavefront/spread_coefficients.h"
#include "core/wavefront/x87_series.h"

namespace ferrowind::wavefront {

inline constexpr int kChunk = 128;  // steps per pass over the scratch buffers

// The input guard across n samples: x < 1.18e-23 in magnitude, beyond
// kLargestInput or not a number becomes word * 1.18e-17 (word before its advance).
template <InstructionSet A>
inline void guard(double* x, const NoiseWord* words, int n) {
    using V = typename A::V;
    for (int o = 0; o < n; o += A::kWidth) {
        const V v = A::load(x + o);
        const V a = A::abs(v);
        const typename A::Mask replace = A::orMask(A::lessThan(a, A::broadcast(kGuardThreshold)),
                                    A::notLessEqual(a, A::broadcast(kLargestInput)));
        const V word = A::centredWords(words + o) + A::broadcast(kWordCentre);
        A::store(x + o, A::select(replace, word * A::broadcast(kGuardNoiseScale), v));
    }
}

// The output shaper across n samples of one channel: y holds the last
// stage's outputs and receives the shaped values. S is formed first for
// all samples (by the double series here or the x87 one), then the
// residue differences, each previous value minus the current one.
template <InstructionSet A, bool Extended>
inline void outputShaper(double* y, int n, ResidueHistory& h, const SpreadCoefficients<A>& spread) {
    using V = typename A::V;
    constexpr int W = A::kWidth;
    alignas(64) double c[X87Series<A>::padded(kChunk + W)];
    alignas(64) double shaped[X87Series<A>::padded(kChunk + W)];
    const V trim = A::broadcast(spread.trim);
    for (int o = 0; o < n; o += W) {
        V v = A::load(y + o);
        if (spread.trimmed) v = v * trim;
        A::store(y + o, v);
        if constexpr (Extended)
            A::store(c + o, clampToHalfPi<A>(v));
        else
            A::store(shaped + o, sineSeries<A>(clampToHalfPi<A>(v)));
    }
    if constexpr (Extended) {
        for (int i = roundUp<A>(n); i < X87Series<A>::padded(roundUp<A>(n)); ++i) c[i] = 0.0;
        X87Series<A>::evaluate(c, shaped, roundUp<A>(n));
    }
    V rPrev = A::broadcast(h.residue), d1Prev = A::broadcast(h.delta1);
    V d2Prev = A::broadcast(h.delta2), d3Prev = A::broadcast(h.delta3);
    for (int o = 0; o < n; o += W) {
        const V v = A::load(y + o);
        const V s = A::load(shaped + o);
        const V rv = v - s;
        const V d1v = A::shiftIn(rPrev, rv) - rv;
        const V d2v = A::shiftIn(d1Prev, d1v) - d1v;
        const V d3v = A::shiftIn(d2Prev, d2v) - d2v;
        A::store(y + o, s * slewMultiplier<A>(d2v, d3v, A::shiftIn(d3Prev, d3v)));
        rPrev = rv;
        d1Prev = d1v;
        d2Prev = d2v;
        d3Prev = d3v;
    }
    if (n <= 0) return;
    // The history is that of sample n-1, in the last vector.
    alignas(32) double r[W], d1[W], d2[W], d3[W];
    A::store(r, rPrev);
    A::store(d1, d1Prev);
    A::store(d2, d2Prev);
    A::store(d3, d3Prev);
    const int last = (n - 1) % W;
    h = ResidueHistory{r[last], d1[last], d2[last], d3[last]};
}

// 2^(e+62) for e the frexpf exponent of each value rounded to float (0
// for zero, infinities and NaN), from the float's bits. A subnormal
// float's exponent each C library finds in its own way, which
// denormals-are-zero may change: it comes from the reference's own
// function, built on the baseline in another unit. This is the form for
// vectors of up to four doubles; wider instruction sets have their own
// (exponentScale below).
template <InstructionSet A>
inline typename A::V exponentScaleOfFourFloats(typename A::V v) {
    const __m128i magnitude = _mm_and_si128(_mm_castps_si128(A::narrow(v)), _mm_set1_epi32(0x7fffffff));
    const __m128i special = _mm_or_si128(_mm_cmpgt_epi32(magnitude, _mm_set1_epi32(0x7f7fffff)),
                                         _mm_cmpeq_epi32(magnitude, _mm_setzero_si128()));
    const __m128i subnormal = _mm_andnot_si128(special, _mm_cmplt_epi32(magnitude, _mm_set1_epi32(0x00800000)));
    if (_mm_movemask_ps(_mm_castsi128_ps(subnormal)) == 0) {
        const __m128i e =
            _mm_andnot_si128(special, _mm_sub_epi32(_mm_srli_epi32(magnitude, 23), _mm_set1_epi32(126)));
        return A::powersOfTwo(_mm_add_epi32(e, _mm_set1_epi32(kDitherExponentBias)));
    }
    alignas(32) double x[A::kWidth];
    alignas(32) int biased[A::kWidth];
    A::store(x, v);
    for (int i = 0; i < A::kWidth; ++i) biased[i] = referenceFloatExponent(x[i]) + kDitherExponentBias;
    return A::powersOfTwo(biased);
}

template <InstructionSet A>
inline typename A::V exponentScale(typename A::V v) {
    if constexpr (ScalesExponents<A>)
        return A::exponentScale(v);
    else
        return exponentScaleOfFourFloats<A>(v);
}

// The 64-bit dither of n shaped samples: x + 2^(e+62) * ((word - 2147483647) * 3.553e-44).
template <InstructionSet A>
inline void ditherToFloats(const double* x, const NoiseWord* words, float* out, int n) {
    using V = typename A::V;
    for (int o = 0; o < n; o += A::kWidth) {
        const V v = A::load(x + o);
        // The word less the midpoint, exactly: the word less 2^31, plus 1.
        const V d = (A::centredWords(words + o) + A::broadcast(kWordCentre - kDitherMidpoint)) *
                    A::broadcast(kDitherScale);
        A::narrowToFloats(out + o, v + d * exponentScale<A>(v));
    }
}

// The extended mono path's dither: the term in 80-bit extended, the sum
// rounded to double, then to float. 2^(e+62) is exact in every format involved.
template <InstructionSet A>
inline void ditherExtendedToFloats(const double* x, const NoiseWord* words, float* out, int n) {
    constexpr int W = A::kWidth;
    alignas(64) double scale[kChunk + W];
    alignas(64) double sum[kChunk + W];
    for (int o = 0; o < n; o += W) A::store(scale + o, exponentScale<A>(A::load(x + o)));
    // Independent samples: the CPU overlaps their x87 chains.
    for (int i = 0; i < roundUp<A>(n); ++i) {
        const long double term = (static_cast<long double>(words[i]) - static_cast<long double>(kDitherMidpoint)) *
                                 kDitherScaleExtended * static_cast<long double>(scale[i]);
        sum[i] = static_cast<double>(x[i] + term);
    }
    for (int o = 0; o < n; o += W) A::narrowToFloats(out + o, A::load(sum + o));
}

// Subnormal samples leave as a zero of their sign, as the reference's
// flushSubnormal does (exponent field zero: zero or subnormal). T is float or
// double.
template <InstructionSet A, class T>
inline void flushSubnormals(T* out, int n) {
    using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
    constexpr Bits kSign = std::bit_cast<Bits>(T(-0.0));
    constexpr Bits kExponent = std::bit_cast<Bits>(std::numeric_limits<T>::infinity());  // the whole field
    for (int i = 0; i < n; ++i) {
        Bits bits;
        std::memcpy(&bits, out + i, sizeof bits);
        if ((bits & kExponent) == 0) bits &= kSign;
        std::memcpy(out + i, &bits, sizeof bits);
    }
}

}  // namespace ferrowind::wavefront
