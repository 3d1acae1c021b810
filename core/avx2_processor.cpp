// The wavefront processor on AVX2: a vector holds two stages of both channels
// (stereo) or four stages (mono). Built with -mavx2 and without FMA, so every
// product and sum is rounded on its own as in the scalar chain.
//
// Only code reached through kAvx2Processor's pointers may be built here: every
// function is internal to this file (see core/wavefront/processor.h), and the
// record is constant-initialised, so nothing here runs at load time.
#include <immintrin.h>

#include "core/simd_processors.h"
#include "core/wavefront/processor.h"

namespace ferrowind::avx2 {
namespace {

struct Avx2 {
    using V = __m256d;
    using Mask = V;  // every bit of a lane set where a comparison holds
    static constexpr int kWidth = 4;
    static constexpr int kGroup = 8;  // vectors whose cascades run interleaved

    static V load(const double* p) { return _mm256_loadu_pd(p); }
    static void store(double* p, V v) { _mm256_storeu_pd(p, v); }
    static V broadcast(double x) { return _mm256_set1_pd(x); }
    static V zero() { return _mm256_setzero_pd(); }
    // vmaxpd/vminpd return the second operand when the first is NaN, as fmax
    // and fmin do when the other operand is a number.
    static V max(V a, V b) { return _mm256_max_pd(a, b); }
    static V min(V a, V b) { return _mm256_min_pd(a, b); }
    static V abs(V a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
    static V lessThan(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
    static V notLessEqual(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_NLE_UQ); }
    static V orMask(V a, V b) { return _mm256_or_pd(a, b); }
    static V select(V mask, V a, V b) { return _mm256_blendv_pd(b, a, mask); }
    // {prev[3], cur[0], cur[1], cur[2]}
    static V shiftIn(V prev, V cur) {
        return _mm256_shuffle_pd(_mm256_permute2f128_pd(prev, cur, 0x21), cur, 0x5);
    }
    // {prev[2], prev[3], cur[0], cur[1]}
    static V shiftInPair(V prev, V cur) { return _mm256_permute2f128_pd(prev, cur, 0x21); }

    // The word less 2^31 as a signed integer, converted: exact.
    static V centredWords(const NoiseWord* w) {
        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
        return _mm256_cvtepi32_pd(_mm_xor_si128(words, _mm_set1_epi32(static_cast<int>(0x80000000u))));
    }

    // The values rounded to float (as many lanes as doubles; any others 0).
    static __m128 narrow(V x) { return _mm256_cvtpd_ps(x); }
    static V powersOfTwo(const int* biased) {
        return powersOfTwo(_mm_loadu_si128(reinterpret_cast<const __m128i*>(biased)));
    }
    // Each biased exponent in the top of its 64-bit lane.
    static V powersOfTwo(__m128i biased) {
        return _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_cvtepu32_epi64(biased), 52));
    }
    static void narrowToFloats(float* p, V v) { _mm_storeu_ps(p, narrow(v)); }
};

static_assert(wavefront::InstructionSet<Avx2>);

}  // namespace
}  // namespace ferrowind::avx2

namespace ferrowind {

constinit const BlockProcessor kAvx2Processor{"avx2", &wavefront::Processor<avx2::Avx2>::floatBlock,
                                              &wavefront::Processor<avx2::Avx2>::doubleBlock,
                                              &wavefront::Processor<avx2::Avx2>::monoExtendedBlock};

}  // namespace ferrowind
