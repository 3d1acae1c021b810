// The diagonal (wavefront) form of the block loops, shared by the SSE2 and
// AVX2 block processors.
//
// Stage s of a channel depends on stage s-1 at the same sample and on its own
// state from the previous sample only. So at step t stage s works on sample
// t-s, and within one step every stage of every channel is independent: a lane
// is one (stage, channel) pair, and a vector of lanes runs one stage update for
// several of them at once. A block is a pipeline that fills during the first
// stageCount-1 steps and drains after the last input. Every lane performs the
// scalar chain's IEEE double operations in the scalar order (no fused
// multiply-add, no reassociation), so outputs and state are the reference's
// bits. Lanes are laid out as lane = stage * channels + channel.
//
// Lanes outside the block: a stage's state is copied into the lanes when the
// stage takes its first sample and copied back after its last, so the values
// that partly filled vectors compute in the other lanes before and after are
// thrown away. Stages at or above stageCount are never copied in or out.
//
// The guard values and the noise words of a stretch of samples are formed
// ahead of the stages; the output shaper and the dither, whose only recursion
// is a chain of differences, run across samples after them.
//
// Linkage: everything here is a member of a class template over the
// instruction set type A, which each processor's translation unit defines in an
// unnamed namespace, so every instantiation is internal to that unit. Do not
// add a non-template function, and call no inline function of another header
// at run time: a copy of it compiled for AVX2 could be the one the linker keeps
// for the whole program. From core/ come only types, constexpr constants, the
// helpers written over the lane arithmetic (core/lane_arithmetic.h), each
// instantiated with A, and two functions defined out of line in baseline units
// (ExtendedSeries::evaluate and referenceFloatExponent).
//
// [audio thread] No allocation, no lock, no system call; about 20 KiB of stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

#include "core/channel.h"
#include "core/simd_processors.h"

#if defined(__i386__)
// Hosts may call a 32-bit plug-in with a stack aligned to 4 bytes only.
#define FERROWIND_REALIGN_STACK __attribute__((force_align_arg_pointer))
#else
#define FERROWIND_REALIGN_STACK
#endif

namespace ferrowind::wavefront {

inline constexpr int kStageSlots = 16;  // kMaxStages, rounded up to whole vectors
inline constexpr int kChunk = 128;      // steps per pass over the scratch buffers

inline constexpr double kWordCentre = 2147483648.0;  // 2^31, which centredWords takes from each word
inline constexpr int kDoubleExponentBias = 1023;

static_assert(kMaxStages <= kStageSlots);

// A supplies: V (kWidth doubles), load/store (unaligned), broadcast, zero,
// max/min with the second operand returned when the first is NaN, abs,
// select(mask, a, b), lessThan/notLessEqual masks, shiftIn(prev, cur) =
// {prev[last], cur[0..last-1]}, centredWords (word - 2^31, exact, kWidth
// words), narrow (the values rounded to float, in an __m128), powersOfTwo
// (2^(b-1023) from kWidth 32-bit biased exponents b) and narrowToFloats
// (kWidth floats).
template <class A>
class Processor {
    using V = typename A::V;
    static constexpr int W = A::kWidth;

    // The core's helpers, instantiated for A. v is never NaN or infinite from
    // finite inputs within the float range; inputs near the largest doubles
    // overflow in the cascade, and then a NaN v gives -pi/2 as fmax does
    // (maxpd returns its second operand).
    static V clamp(V v) { return clampToHalfPi<A>(v); }
    static V multiplier(V d2, V d3, V previousD3) { return slewMultiplier<A>(d2, d3, previousD3); }
    static V series(V c) { return sineSeries<A>(c); }

    static constexpr double kSeriesCoefficients[10] = {kSineK3,  kSineK5,  kSineK7,  kSineK9,  kSineK11,
                                                       kSineK13, kSineK15, kSineK17, kSineK19, kSineK21};

    // Three values' series at once, written out for the x87 unit because the
    // compiler spills 80-bit values when it interleaves more than two chains.
    // Each sum is rounded to double through r after every term, so one chain
    // waits on a store and a load per term; three chains keep the unit busy.
    // At rest the stack holds s and p of lanes 0, 1, 2 (st0..st5) and st6 is
    // scratch. The operations are ExtendedSeries::evaluate's: s = ce*ce,
    // p3 = ce*s, then p = p*s, term = p*K and r = c - term or r +- term in 80
    // bits, each sum stored to r as a double.
#define FERROWIND_X87_LANE(C) "fldl " #C "(%[c])\n\tfld %%st(0)\n\tfmul %%st(0), %%st\n\tfmul %%st, %%st(1)\n\t"
#define FERROWIND_X87_FIRST(P, C) "fld %%st(" #P ")\n\tfmull 0(%[k])\n\tfsubrl " #C "(%[c])\n\tfstpl " #C "(%[r])\n\t"
#define FERROWIND_X87_POWER(S, P) "fld %%st(" #S ")\n\tfmulp %%st, %%st(" #P ")\n\t"
#define FERROWIND_X87_TERM(P, K, OP, R) "fld %%st(" #P ")\n\tfmull " #K "(%[k])\n\t" OP " " #R "(%[r])\n\tfstpl " #R "(%[r])\n\t"
#define FERROWIND_X87_STEP(K, OP)                                                                 \
    FERROWIND_X87_POWER(0, 2) FERROWIND_X87_POWER(2, 4) FERROWIND_X87_POWER(4, 6)                   \
    FERROWIND_X87_TERM(1, K, OP, 0) FERROWIND_X87_TERM(3, K, OP, 8) FERROWIND_X87_TERM(5, K, OP, 16)
    static void extendedSeries3(const double* c, double* r) {
        __asm__ volatile(FERROWIND_X87_LANE(16) FERROWIND_X87_LANE(8) FERROWIND_X87_LANE(0)
                         FERROWIND_X87_FIRST(1, 0) FERROWIND_X87_FIRST(3, 8) FERROWIND_X87_FIRST(5, 16)
                         FERROWIND_X87_STEP(8, "faddl") FERROWIND_X87_STEP(16, "fsubrl")
                         FERROWIND_X87_STEP(24, "faddl") FERROWIND_X87_STEP(32, "fsubrl")
                         FERROWIND_X87_STEP(40, "faddl") FERROWIND_X87_STEP(48, "fsubrl")
                         FERROWIND_X87_STEP(56, "faddl") FERROWIND_X87_STEP(64, "fsubrl")
                         FERROWIND_X87_STEP(72, "faddl")
                         "fstp %%st(0)\n\tfstp %%st(0)\n\tfstp %%st(0)\n\t"
                         "fstp %%st(0)\n\tfstp %%st(0)\n\tfstp %%st(0)\n\t"
                         :
                         : [c] "r"(c), [r] "r"(r), [k] "r"(kSeriesCoefficients)
                         : "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
    }
#undef FERROWIND_X87_STEP
#undef FERROWIND_X87_TERM
#undef FERROWIND_X87_POWER
#undef FERROWIND_X87_FIRST
#undef FERROWIND_X87_LANE

    static void extendedSeries(const double* c, double* out, int count) {
        int i = 0;
        for (; i + 3 <= count; i += 3) extendedSeries3(c + i, out + i);
        for (; i < count; ++i) out[i] = ExtendedSeries::evaluate(c[i]);
    }

    // What one block derives, spread over whole vectors.
    struct SpreadCoefficients {
        double w[kSectionCount][W];     // section coefficients, each from the one before
        double u[kSectionCount][W];     // 1 - w
        double gain[kSectionCount][W];  // band gains
        double drive[W];
        double trim;
        bool trimmed;  // trim < 1: the output shaper's input is multiplied by it
        int stages;
    };

    // Whole vectors past a stretch's end compute on zeros, never on stale
    // stack values (which could be subnormals or make a branch depend on
    // garbage); their results are not used.
    static int roundUp(int n) { return (n + W - 1) / W * W; }
    template <class T>
    static void padToVector(T* p, int from, int n) {
        for (int i = from; i < roundUp(n); ++i) p[i] = T(0);
    }

    static void fill(double (&to)[W], double value) {
        for (double& d : to) d = value;
    }

    static void spreadCoefficients(SpreadCoefficients& to, const DerivedCoefficients& coefficients) {
        double w = coefficients.firstSectionCoefficient;
        for (int i = 0; i < kSectionCount; ++i) {
            fill(to.w[i], w);
            fill(to.u[i], 1.0 - w);
            fill(to.gain[i], coefficients.bandGain[i]);
            w = w * coefficients.sectionRatio;
        }
        fill(to.drive, coefficients.drive);
        to.trim = coefficients.trim;
        to.trimmed = coefficients.trim < 1.0;
        const int s = coefficients.stageCount;
        to.stages = s < 0 ? 0 : (s > kMaxStages ? kMaxStages : s);
    }

    // The output shaper across n samples of one channel: y holds the last
    // stage's outputs and receives the shaped values. S is formed first for
    // all samples (by the double series here or the x87 one), then the
    // residue differences, each previous value minus the current one.
    template <bool Extended>
    static void outputShaper(double* y, int n, ResidueHistory& h, const SpreadCoefficients& spread) {
        alignas(64) double c[kChunk + W];
        alignas(64) double shaped[kChunk + W];
        const V trim = A::broadcast(spread.trim);
        for (int o = 0; o < n; o += W) {
            V v = A::load(y + o);
            if (spread.trimmed) v = v * trim;
            A::store(y + o, v);
            if constexpr (Extended)
                A::store(c + o, clamp(v));
            else
                A::store(shaped + o, series(clamp(v)));
        }
        if constexpr (Extended) extendedSeries(c, shaped, roundUp(n));
        V rPrev = A::broadcast(h.residue), d1Prev = A::broadcast(h.delta1);
        V d2Prev = A::broadcast(h.delta2), d3Prev = A::broadcast(h.delta3);
        for (int o = 0; o < n; o += W) {
            const V v = A::load(y + o);
            const V s = A::load(shaped + o);
            const V rv = v - s;
            const V d1v = A::shiftIn(rPrev, rv) - rv;
            const V d2v = A::shiftIn(d1Prev, d1v) - d1v;
            const V d3v = A::shiftIn(d2Prev, d2v) - d2v;
            A::store(y + o, s * multiplier(d2v, d3v, A::shiftIn(d3Prev, d3v)));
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

    // The input guard across n samples: x < 1.18e-23 in magnitude, beyond
    // kLargestInput or not a number becomes word * 1.18e-17 (word before its advance).
    static void guard(double* x, const NoiseWord* words, int n) {
        for (int o = 0; o < n; o += W) {
            const V v = A::load(x + o);
            const V a = A::abs(v);
            const V replace = A::orMask(A::lessThan(a, A::broadcast(kGuardThreshold)),
                                        A::notLessEqual(a, A::broadcast(kLargestInput)));
            const V word = A::centredWords(words + o) + A::broadcast(kWordCentre);
            A::store(x + o, A::select(replace, word * A::broadcast(kGuardNoiseScale), v));
        }
    }

    // 2^(e+62) for e the frexpf exponent of each value rounded to float (0
    // for zero, infinities and NaN), from the float's bits. A subnormal
    // float's exponent each C library finds in its own way, which
    // denormals-are-zero may change: it comes from the reference's own
    // function, built on the baseline in another unit.
    static V exponentScale(V v) {
        const __m128i magnitude = _mm_and_si128(_mm_castps_si128(A::narrow(v)), _mm_set1_epi32(0x7fffffff));
        const __m128i special = _mm_or_si128(_mm_cmpgt_epi32(magnitude, _mm_set1_epi32(0x7f7fffff)),
                                             _mm_cmpeq_epi32(magnitude, _mm_setzero_si128()));
        const __m128i subnormal = _mm_andnot_si128(special, _mm_cmplt_epi32(magnitude, _mm_set1_epi32(0x00800000)));
        constexpr int kBias = kDitherExponentOffset + kDoubleExponentBias;
        if (_mm_movemask_ps(_mm_castsi128_ps(subnormal)) == 0) {
            const __m128i e =
                _mm_andnot_si128(special, _mm_sub_epi32(_mm_srli_epi32(magnitude, 23), _mm_set1_epi32(126)));
            return A::powersOfTwo(_mm_add_epi32(e, _mm_set1_epi32(kBias)));
        }
        alignas(32) double x[W];
        alignas(32) int biased[W];
        A::store(x, v);
        for (int i = 0; i < W; ++i) biased[i] = referenceFloatExponent(x[i]) + kBias;
        return A::powersOfTwo(biased);
    }

    // The 64-bit dither of n shaped samples: x + 2^(e+62) * ((word - 2147483647) * 3.553e-44).
    static void ditherToFloats(const double* x, const NoiseWord* words, float* out, int n) {
        for (int o = 0; o < n; o += W) {
            const V v = A::load(x + o);
            // The word less the midpoint, exactly: the word less 2^31, plus 1.
            const V d = (A::centredWords(words + o) + A::broadcast(kWordCentre - kDitherMidpoint)) *
                        A::broadcast(kDitherScale);
            A::narrowToFloats(out + o, v + d * exponentScale(v));
        }
    }

    // Subnormal samples leave as a zero of their sign, as the reference's
    // flushSubnormal does (exponent field zero: zero or subnormal).
    static void flushSubnormals(float* out, int n) {
        for (int i = 0; i < n; ++i) {
            std::uint32_t bits;
            std::memcpy(&bits, out + i, sizeof bits);
            if ((bits & 0x7f800000u) == 0) bits &= 0x80000000u;
            std::memcpy(out + i, &bits, sizeof bits);
        }
    }
    static void flushSubnormals(double* out, int n) {
        for (int i = 0; i < n; ++i) {
            std::uint64_t bits;
            std::memcpy(&bits, out + i, sizeof bits);
            if ((bits & 0x7ff0000000000000u) == 0) bits &= 0x8000000000000000u;
            std::memcpy(out + i, &bits, sizeof bits);
        }
    }

    // The extended mono path's dither: the term in 80-bit extended, the sum rounded to
    // double, then to float. 2^(e+62) is exact in every format involved.
    static void ditherExtendedToFloats(const double* x, const NoiseWord* words, float* out, int n) {
        alignas(64) double scale[kChunk + W];
        alignas(64) double sum[kChunk + W];
        for (int o = 0; o < n; o += W) A::store(scale + o, exponentScale(A::load(x + o)));
        // Independent samples: the CPU overlaps their x87 chains.
        for (int i = 0; i < roundUp(n); ++i) {
            const long double term = (static_cast<long double>(words[i]) - static_cast<long double>(kDitherMidpoint)) *
                                     kDitherScaleExtended * static_cast<long double>(scale[i]);
            sum[i] = static_cast<double>(x[i] + term);
        }
        for (int o = 0; o < n; o += W) A::narrowToFloats(out + o, A::load(sum + o));
    }

    // The stages of C channels as lanes.
    template <int C, bool Extended>
    struct Pipeline {
        static constexpr int P = W / C;  // stage slots per vector
        static constexpr int kLanes = kStageSlots * C;
        static constexpr int kVectors = kLanes / W;
        static_assert(W % C == 0 && kLanes % W == 0);

        // [field][lane]; a vector j covers lanes j*W .. j*W+W-1.
        struct Lanes {
            double level[kSectionCount][kLanes];
            double diff[kSectionCount][kLanes];
            double residue[kLanes], delta1[kLanes], delta2[kLanes], delta3[kLanes];
            double x[kLanes + C + W];  // x[lane]: that stage's input; a stage writes the next one's
            double v[kLanes];          // band sums in the cascade, then the stage values
            double c[kLanes];          // clamped stage values (x87 series only)
            double s[kLanes];          // series results (x87 series only)
        };

        static void copyIn(Lanes& L, ChannelState* const* channels, int stage) {
            for (int ch = 0; ch < C; ++ch) {
                const ChannelState& from = *channels[ch];
                const int lane = stage * C + ch;
                for (int i = 0; i < kSectionCount; ++i) {
                    L.level[i][lane] = from.sections[stage][i].level;
                    L.diff[i][lane] = from.sections[stage][i].diff;
                }
                const ResidueHistory& h = from.stageHistory[stage];
                L.residue[lane] = h.residue;
                L.delta1[lane] = h.delta1;
                L.delta2[lane] = h.delta2;
                L.delta3[lane] = h.delta3;
            }
        }

        static void copyOut(const Lanes& L, ChannelState* const* channels, int stage) {
            for (int ch = 0; ch < C; ++ch) {
                ChannelState& to = *channels[ch];
                const int lane = stage * C + ch;
                for (int i = 0; i < kSectionCount; ++i) {
                    to.sections[stage][i].level = L.level[i][lane];
                    to.sections[stage][i].diff = L.diff[i][lane];
                }
                to.stageHistory[stage] =
                    ResidueHistory{L.residue[lane], L.delta1[lane], L.delta2[lane], L.delta3[lane]};
            }
        }

        // The cascade and band sum of G consecutive vectors from j0, section by
        // section, so that G independent chains are in flight. The band sums
        // accumulate in L.v: they are off the critical path, and the registers
        // are better spent on the chains.
        template <int G>
        static void cascade(Lanes& L, const SpreadCoefficients& spread, int j0) {
            V x[G];
            for (int g = 0; g < G; ++g) {
                x[g] = A::load(L.x + (j0 + g) * W);
                A::store(L.v + (j0 + g) * W, A::zero());
            }
            for (int i = 0; i < kSectionCount; ++i) {
                const V w = A::load(spread.w[i]);
                const V u = A::load(spread.u[i]);
                for (int g = 0; g < G; ++g) {
                    const int o = (j0 + g) * W;
                    const V level = A::load(L.level[i] + o);
                    const V diff = (x[g] - level) * w + u * A::load(L.diff[i] + o);
                    const V c = (diff * w + level) * u;
                    const V y = x[g] * w + c;
                    A::store(L.level[i] + o, y * w + c);
                    A::store(L.diff[i] + o, diff);
                    A::store(L.v + o, A::load(L.v + o) + (x[g] - y) * A::load(spread.gain[i]));
                    x[g] = y;
                }
            }
            const V drive = A::load(spread.drive);
            for (int g = 0; g < G; ++g) {
                const int o = (j0 + g) * W;
                A::store(L.v + o, (x[g] + A::load(L.v + o)) * drive);
            }
        }

        template <int G>
        static void cascadeRest(Lanes& L, const SpreadCoefficients& spread, int j0, int count) {
            if constexpr (G > 0) {
                if (count == G)
                    cascade<G>(L, spread, j0);
                else
                    cascadeRest<G - 1>(L, spread, j0, count);
            }
        }

        // The slew multiplier of vector j, with its series results s; the
        // shaped value becomes the input of the next stage.
        static void slew(Lanes& L, int j, V v, V s) {
            const int o = j * W;
            const V r = v - s;
            const V d1 = A::load(L.residue + o) - r;
            const V d2 = A::load(L.delta1 + o) - d1;
            const V d3 = A::load(L.delta2 + o) - d2;
            const V m = multiplier(d2, d3, A::load(L.delta3 + o));
            A::store(L.residue + o, r);
            A::store(L.delta1 + o, d1);
            A::store(L.delta2 + o, d2);
            A::store(L.delta3 + o, d3);
            A::store(L.x + o + C, s * m);
        }

        // One step over the stages lo..hi (all lanes of the vectors holding them).
        static void step(Lanes& L, const SpreadCoefficients& spread, int lo, int hi) {
            const int jlo = lo / P, jhi = hi / P;
            int j = jlo;
            for (; j + A::kGroup <= jhi + 1; j += A::kGroup) cascade<A::kGroup>(L, spread, j);
            cascadeRest<A::kGroup - 1>(L, spread, j, jhi + 1 - j);
            if constexpr (Extended) {
                for (j = jlo; j <= jhi; ++j) A::store(L.c + j * W, clamp(A::load(L.v + j * W)));
                extendedSeries(L.c + lo * C, L.s + lo * C, (hi + 1 - lo) * C);
                for (j = jlo; j <= jhi; ++j) slew(L, j, A::load(L.v + j * W), A::load(L.s + j * W));
            } else {
                for (j = jlo; j <= jhi; ++j) {
                    const V v = A::load(L.v + j * W);
                    slew(L, j, v, series(clamp(v)));
                }
            }
        }
    };

    // Reads and writes the samples of one block form.
    struct FloatStereo {
        const float* const* inputs;
        float* const* outputs;
        void read(int ch, std::int64_t at, int n, double* x) const {
            const float* in = inputs[ch] + at;
            for (int i = 0; i < n; ++i) x[i] = in[i];
        }
        void write(int ch, std::int64_t at, int n, const double* y, const NoiseWord* words) const {
            alignas(64) float out[kChunk + W];
            ditherToFloats(y, words, out, n);
            flushSubnormals(out, n);
            std::memcpy(outputs[ch] + at, out, sizeof(float) * static_cast<std::size_t>(n));
        }
    };

    struct DoubleStereo {
        const double* const* inputs;
        double* const* outputs;
        void read(int ch, std::int64_t at, int n, double* x) const {
            std::memcpy(x, inputs[ch] + at, sizeof(double) * static_cast<std::size_t>(n));
        }
        void write(int ch, std::int64_t at, int n, const double* y, const NoiseWord*) const {
            alignas(64) double out[kChunk + W];
            std::memcpy(out, y, sizeof(double) * static_cast<std::size_t>(n));
            flushSubnormals(out, n);
            std::memcpy(outputs[ch] + at, out, sizeof(double) * static_cast<std::size_t>(n));
        }
    };

    struct FloatMono {
        const float* source;
        float* destination;
        std::uint32_t stride;
        void read(int, std::int64_t at, int n, double* x) const {
            for (int i = 0; i < n; ++i) x[i] = source[static_cast<std::size_t>(at + i) * stride];
        }
        void write(int, std::int64_t at, int n, const double* y, const NoiseWord* words) const {
            alignas(64) float out[kChunk + W];
            ditherExtendedToFloats(y, words, out, n);
            flushSubnormals(out, n);
            for (int i = 0; i < n; ++i) destination[static_cast<std::size_t>(at + i) * stride] = out[i];
        }
    };

    // The whole block for C channels. Step t runs stage s on sample t - s. It
    // goes in chunks of kChunk steps: guard the chunk's inputs, run its steps,
    // then shape, dither and write the samples that left the last stage. All
    // inputs of a chunk are read before any output at or after them is
    // written, so outputs may be the input arrays.
    template <int C, bool Extended, class Io>
    static void run(ChannelState* const (&channels)[C], const DerivedCoefficients& coefficients, const Io& io,
                    std::int64_t frames) {
        if (frames <= 0) return;
        using Pipe = Pipeline<C, Extended>;
        SpreadCoefficients spread;
        spreadCoefficients(spread, coefficients);
        alignas(64) typename Pipe::Lanes L;
        std::memset(&L, 0, sizeof L);  // lanes outside the block compute on zeros

        const int stages = spread.stages;
        const int latency = stages > 0 ? stages - 1 : 0;
        const std::int64_t steps = frames + latency;
        NoiseWord word[C];
        for (int ch = 0; ch < C; ++ch) word[ch] = channels[ch]->noise;

        alignas(64) double x[C][kChunk + W];        // guarded inputs
        alignas(64) double y[C][kChunk + W];        // samples leaving the last stage
        alignas(64) NoiseWord pre[C][kChunk + W];   // each input's word before its advance
        alignas(64) NoiseWord post[C][kChunk + kStageSlots + W];  // each output's dither word
        int pending = 0;  // post words of samples read but not yet written

        for (std::int64_t t0 = 0; t0 < steps;) {
            const std::int64_t t1 = t0 + kChunk < steps ? t0 + kChunk : steps;
            const std::int64_t i0 = t0 < frames ? t0 : frames;
            const std::int64_t i1 = t1 < frames ? t1 : frames;
            const std::int64_t o0 = t0 - latency > 0 ? t0 - latency : 0;
            const std::int64_t o1 = t1 - latency;
            const int reads = static_cast<int>(i1 - i0);

            for (int i = 0; i < reads; ++i) {
                for (int ch = 0; ch < C; ++ch) {
                    pre[ch][i] = word[ch];
                    advance<A>(word[ch]);
                }
                if constexpr (C == 2) separateWords<A>(word[0], word[1]);
                for (int ch = 0; ch < C; ++ch) post[ch][pending + i] = word[ch];
            }
            for (int ch = 0; ch < C; ++ch) {
                io.read(ch, i0, reads, x[ch]);
                padToVector(x[ch], reads, reads);
                padToVector(pre[ch], reads, reads);
                guard(x[ch], pre[ch], reads);
            }

            for (std::int64_t t = t0; t < t1; ++t) {
                if (stages == 0) {
                    for (int ch = 0; ch < C; ++ch) y[ch][t - o0] = x[ch][t - i0];
                    continue;
                }
                if (t < stages) Pipe::copyIn(L, channels, static_cast<int>(t));
                if (t < frames)
                    for (int ch = 0; ch < C; ++ch) L.x[ch] = x[ch][t - i0];
                const int lo = t - frames + 1 > 0 ? static_cast<int>(t - frames + 1) : 0;
                const int hi = t < stages - 1 ? static_cast<int>(t) : stages - 1;
                Pipe::step(L, spread, lo, hi);
                if (t >= latency)
                    for (int ch = 0; ch < C; ++ch) y[ch][t - latency - o0] = L.x[stages * C + ch];
                if (t >= frames - 1 && t - frames + 1 < stages) Pipe::copyOut(L, channels, lo);
            }

            const int writes = static_cast<int>(o1 - o0);
            for (int ch = 0; ch < C; ++ch) {
                padToVector(y[ch], writes, writes);
                padToVector(post[ch], pending + reads, writes);
                outputShaper<Extended>(y[ch], writes, channels[ch]->outputHistory, spread);
                io.write(ch, o0, writes, y[ch], post[ch]);
            }
            pending += reads - writes;
            for (int ch = 0; ch < C; ++ch)
                std::memmove(post[ch], post[ch] + writes, sizeof(NoiseWord) * static_cast<std::size_t>(pending));
            t0 = t1;
        }
        for (int ch = 0; ch < C; ++ch) channels[ch]->noise = word[ch];
    }

public:
    FERROWIND_REALIGN_STACK
    static void floatBlock(ChannelState& left, ChannelState& right, const DerivedCoefficients& coefficients,
                           const float* const* inputs, float* const* outputs, std::int32_t frames) {
        ChannelState* const channels[2] = {&left, &right};
        run<2, false>(channels, coefficients, FloatStereo{inputs, outputs}, frames);
    }

    FERROWIND_REALIGN_STACK
    static void doubleBlock(ChannelState& left, ChannelState& right, const DerivedCoefficients& coefficients,
                            const double* const* inputs, double* const* outputs, std::int32_t frames) {
        ChannelState* const channels[2] = {&left, &right};
        run<2, false>(channels, coefficients, DoubleStereo{inputs, outputs}, frames);
    }

    FERROWIND_REALIGN_STACK
    static void monoExtendedBlock(ChannelState& channel, const DerivedCoefficients& coefficients,
                                  const float* source, float* destination, std::uint32_t frames,
                                  std::uint32_t stride) {
        ChannelState* const channels[1] = {&channel};
        run<1, true>(channels, coefficients, FloatMono{source, destination, stride}, frames);
    }
};

}  // namespace ferrowind::wavefront
