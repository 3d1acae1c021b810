// The wavefront processor on AVX-512 (F, BW, DQ, VL): a vector holds four
// stages of both channels (stereo) or eight stages (mono). Built with those
// flags; the build forbids contraction, and nothing here asks for a fused
// operation, so every product and sum is rounded on its own as in the scalar
// chain.
//
// Only code reached through kAvx512Processor's pointers may be built here:
// every function is internal to this file (see core/wavefront/processor.h),
// and the record is constant-initialised, so nothing here runs at load time.
// GCC 12's AVX-512 intrinsics start many results from a self-initialised
// "undefined" vector, which its uninitialised-value warnings then report
// inside the header.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"  // GCC's alone
#endif
#include <immintrin.h>
#pragma GCC diagnostic pop

#include "core/simd_processors.h"
#include "core/wavefront/processor.h"

namespace ferrowind::avx512 {
namespace {

struct Avx512 {
    using V = __m512d;
    using Mask = __mmask8;  // one bit a lane
    static constexpr int kWidth = 8;
    static constexpr int kGroup = 4;  // vectors whose cascades run interleaved: 15 stereo stages
    static constexpr bool kPairedSteps = true;  // two steps at a time (core/wavefront/paired_pipeline.h)

    static V load(const double* p) { return _mm512_loadu_pd(p); }
    static void store(double* p, V v) { _mm512_storeu_pd(p, v); }
    static V broadcast(double x) { return _mm512_set1_pd(x); }
    static V zero() { return _mm512_setzero_pd(); }
    // vmaxpd/vminpd return the second operand when the first is NaN, as fmax
    // and fmin do when the other operand is a number.
    static V max(V a, V b) { return _mm512_max_pd(a, b); }
    static V min(V a, V b) { return _mm512_min_pd(a, b); }
    static V abs(V a) { return _mm512_abs_pd(a); }
    static Mask lessThan(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
    static Mask notLessEqual(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_NLE_UQ); }
    static Mask orMask(Mask a, Mask b) { return static_cast<Mask>(a | b); }
    static V select(Mask mask, V a, V b) { return _mm512_mask_blend_pd(mask, b, a); }
    // {prev[7], cur[0], ..., cur[6]}
    static V shiftIn(V prev, V cur) { return alignRight<7>(prev, cur); }
    // {prev[6], prev[7], cur[0], ..., cur[5]}
    static V shiftInPair(V prev, V cur) { return alignRight<6>(prev, cur); }

    static V mergeAdd(V src, Mask mask, V a, V b) { return _mm512_mask_add_pd(src, mask, a, b); }
    static V mergeSub(V src, Mask mask, V a, V b) { return _mm512_mask_sub_pd(src, mask, a, b); }
    static Mask laneRange(int first, int count) {
        const int from = first < 0 ? 0 : first, to = first + count > kWidth ? kWidth : first + count;
        return from >= to ? Mask{0} : static_cast<Mask>(((1u << (to - from)) - 1u) << from);
    }

    // The word less 2^31 as a signed integer, converted: exact.
    static V centredWords(const NoiseWord* w) {
        const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w));
        return _mm512_cvtepi32_pd(_mm256_xor_si256(words, _mm256_set1_epi32(static_cast<int>(0x80000000u))));
    }

    static void narrowToFloats(float* p, V v) { _mm256_storeu_ps(p, _mm512_cvtpd_ps(v)); }

    // 2^(e+62) for the frexpf exponent e of each lane rounded to float, as
    // core/wavefront/samples.h forms it for narrower vectors, on eight floats.
    static V exponentScale(V v) {
        const __m256i magnitude =
            _mm256_and_si256(_mm256_castps_si256(_mm512_cvtpd_ps(v)), _mm256_set1_epi32(0x7fffffff));
        const __mmask8 special = _mm256_cmpgt_epi32_mask(magnitude, _mm256_set1_epi32(0x7f7fffff)) |
                                 _mm256_cmpeq_epi32_mask(magnitude, _mm256_setzero_si256());
        const __mmask8 subnormal =
            _mm256_mask_cmplt_epi32_mask(static_cast<__mmask8>(~special), magnitude, _mm256_set1_epi32(0x00800000));
        if (subnormal == 0) {
            // Zero, infinities and NaN take e = 0.
            const __m256i e = _mm256_maskz_sub_epi32(static_cast<__mmask8>(~special), _mm256_srli_epi32(magnitude, 23),
                                                     _mm256_set1_epi32(126));
            return powersOfTwo(_mm256_add_epi32(e, _mm256_set1_epi32(wavefront::kDitherExponentBias)));
        }
        alignas(64) double x[kWidth];
        alignas(32) int biased[kWidth];
        store(x, v);
        for (int i = 0; i < kWidth; ++i) biased[i] = referenceFloatExponent(x[i]) + wavefront::kDitherExponentBias;
        return powersOfTwo(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(biased)));
    }

private:
    // Lanes n..7 of prev, then lanes 0..n-1 of cur.
    template <int N>
    static V alignRight(V prev, V cur) {
        return _mm512_castsi512_pd(_mm512_alignr_epi64(_mm512_castpd_si512(cur), _mm512_castpd_si512(prev), N));
    }
    // Each biased exponent in the top of its 64-bit lane.
    static V powersOfTwo(__m256i biased) {
        return _mm512_castsi512_pd(_mm512_slli_epi64(_mm512_cvtepu32_epi64(biased), 52));
    }
};

static_assert(wavefront::InstructionSet<Avx512>);

}  // namespace
}  // namespace ferrowind::avx512

namespace ferrowind {

constinit const BlockProcessor kAvx512Processor{"avx512", &wavefront::Processor<avx512::Avx512>::floatBlock,
                                                &wavefront::Processor<avx512::Avx512>::doubleBlock,
                                                &wavefront::Processor<avx512::Avx512>::monoExtendedBlock};

}  // namespace ferrowind
