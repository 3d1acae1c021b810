// The wavefront processor on SSE2: a vector holds one stage of both channels
// (stereo) or two stages (mono). Built with -msse2 only.
#include <emmintrin.h>

#include "core/simd_processors.h"
#include "core/wavefront/processor.h"

namespace ferrowind::sse2 {
namespace {

struct Sse2 {
    using V = __m128d;
    using Mask = V;  // every bit of a lane set where a comparison holds
    static constexpr int kWidth = 2;
    static constexpr int kGroup = 8;  // vectors whose cascades run interleaved

    static V load(const double* p) { return _mm_loadu_pd(p); }
    static void store(double* p, V v) { _mm_storeu_pd(p, v); }
    static V broadcast(double x) { return _mm_set1_pd(x); }
    static V zero() { return _mm_setzero_pd(); }
    // maxpd/minpd return the second operand when the first is NaN, as fmax and
    // fmin do when the other operand is a number.
    static V max(V a, V b) { return _mm_max_pd(a, b); }
    static V min(V a, V b) { return _mm_min_pd(a, b); }
    static V abs(V a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a); }
    static V lessThan(V a, V b) { return _mm_cmplt_pd(a, b); }
    static V notLessEqual(V a, V b) { return _mm_cmpnle_pd(a, b); }
    static V orMask(V a, V b) { return _mm_or_pd(a, b); }
    static V select(V mask, V a, V b) { return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b)); }
    static V shiftIn(V prev, V cur) { return _mm_shuffle_pd(prev, cur, 1); }
    static V shiftInPair(V prev, V) { return prev; }

    // The word less 2^31 as a signed integer, converted: exact.
    static V centredWords(const NoiseWord* w) {
        const __m128i words = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w));
        return _mm_cvtepi32_pd(_mm_xor_si128(words, _mm_set1_epi32(static_cast<int>(0x80000000u))));
    }

    // The values rounded to float (as many lanes as doubles; any others 0).
    static __m128 narrow(V x) { return _mm_cvtpd_ps(x); }
    static V powersOfTwo(const int* biased) {
        return powersOfTwo(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(biased)));
    }
    // Each biased exponent in the top of its 64-bit lane.
    static V powersOfTwo(__m128i biased) {
        return _mm_castsi128_pd(_mm_slli_epi64(_mm_unpacklo_epi32(biased, _mm_setzero_si128()), 52));
    }
    static void narrowToFloats(float* p, V v) {
        _mm_storel_pi(reinterpret_cast<__m64*>(p), narrow(v));
    }
};

static_assert(wavefront::InstructionSet<Sse2>);

}  // namespace
}  // namespace ferrowind::sse2

namespace ferrowind {

constinit const BlockProcessor kSse2Processor{"sse2", &wavefront::Processor<sse2::Sse2>::floatBlock,
                                              &wavefront::Processor<sse2::Sse2>::doubleBlock,
                                              &wavefront::Processor<sse2::Sse2>::monoExtendedBlock};

}  // namespace ferrowind
