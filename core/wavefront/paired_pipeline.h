// The stages as lanes with two independent steps at a time, for instruction
// sets with merge masks (AVX-512).
//
// In pipeline.h, step t runs stage s on sample t - s: every step needs the
// outputs of the step before, so the steps follow one another at the latency
// of a whole stage (twelve dependent sections and the shaper), however few
// vectors a step has. Here step t runs stage s on sample t - 2s: a stage's
// input comes from two steps before, and steps t and t + 1 (t even) depend on
// each other only through the stages' states, each section's a few
// operations after the one before. So they run interleaved, section by
// section, and the second takes the first's state in registers: each state
// vector is loaded and stored once for two samples.
//
// Stage s takes its first sample at step 2s (the first of a pair: its state
// is copied in before the pair) and its last at step frames - 1 + 2s. Each
// step changes only the state of its working stages: the last operation of
// every state update is merged under the step's mask of working lanes. So
// every stage's state is copied out once, after the block's last step, and
// the other lanes' work is thrown away.
//
// Lanes are laid out as in pipeline.h (lane = stage * C + channel).
//
// [audio thread] No allocation, no lock.
#pragma once

#include <concepts>
#include <cstddef>

#include "core/channel.h"
#include "core/stage.h"
#include "core/wavefront/instruction_set.h"
#include "core/wavefront/pipeline.h"
#include "core/wavefront/spread_coefficients.h"
#include "core/wavefront/x87_series.h"

namespace ferrowind::wavefront {

// Merge masks: src where a lane's mask bit is clear, else the sum or
// difference; and the mask of lanes first .. first + count - 1 of a vector
// (counted from the vector's first lane, any of them outside it).
template <class A>
concept MergesMasks =
    InstructionSet<A> && requires(typename A::V a, typename A::Mask mask, int first, int count) {
        { A::mergeAdd(a, mask, a, a) } -> std::same_as<typename A::V>;
        { A::mergeSub(a, mask, a, a) } -> std::same_as<typename A::V>;
        { A::laneRange(first, count) } -> std::same_as<typename A::Mask>;
    };

template <MergesMasks A, int C, bool Extended>
struct PairedPipeline {
    using V = typename A::V;
    using Mask = typename A::Mask;
    static constexpr int W = A::kWidth;
    static constexpr int P = W / C;  // stage slots per vector
    static constexpr int kLanes = kStageSlots * C;
    static constexpr int kVectors = kLanes / W;
    static constexpr int kSkew = 2;  // steps from a stage's sample to the next stage's
    static constexpr bool kCopiesOutAfterBlock = true;  // copyOut once, after the block
    static constexpr int kGroup = A::kGroup < kVectors ? A::kGroup : kVectors;  // vectors a cascade interleaves
    static_assert(W % C == 0 && kLanes % W == 0 && C < W);

    // [field][lane]; a vector j covers lanes j*W .. j*W+W-1. x and v for each
    // step of the pair.
    struct Lanes {
        double level[kSectionCount][kLanes];
        double diff[kSectionCount][kLanes];
        double residue[kLanes], delta1[kLanes], delta2[kLanes], delta3[kLanes];
        double x[2][kLanes + C + W];  // x[step][lane]: that stage's input; a stage writes the next one's
        double v[2][kLanes];          // the stage values
        // Clamped stage values and their series results (x87 series only),
        // with room for the series' whole groups past the last lane.
        double c[2][kLanes + X87Series<A>::kAtOnce - 1];
        double s[2][kLanes + X87Series<A>::kAtOnce - 1];
    };

    // The stages' inputs for step k of the pair after (0 or 1).
    static double* inputs(Lanes& lanes, int k) { return lanes.x[k]; }

    static void copyIn(Lanes& lanes, ChannelState* const* channels, int stage) {
        copyStateIn<C>(lanes, channels, stage);
    }
    static void copyOut(const Lanes& lanes, ChannelState* const* channels, int stage) {
        copyStateOut<C>(lanes, channels, stage);
    }

    // Steps t (even) and t + 1: stages firstA..last work in the first, and
    // firstB..last (firstB is firstA or the stage after) in the second.
    // feed[k], when not null, holds the first stage's next inputs for x[k]
    // (one per channel) in its last C of W doubles.
    static void pairStep(Lanes& lanes, const SpreadCoefficients<A>& spread, int firstA, int firstB, int last,
                         const double* const (&feed)[2]) {
        // Until the first stage takes its last sample every stage from the
        // first works in both steps: no masks, whose merges would add a cycle
        // to each section's chain.
        if (firstB == 0)
            pairStepWith<false>(lanes, spread, firstA, firstB, last, feed);
        else
            pairStepWith<true>(lanes, spread, firstA, firstB, last, feed);
    }

private:
    // a + b or a - b, or src where the lane's mask bit is clear when Masked.
    template <bool Masked>
    static V add(V src, Mask mask, V a, V b) {
        if constexpr (Masked)
            return A::mergeAdd(src, mask, a, b);
        else
            return a + b;
    }
    template <bool Masked>
    static V sub(V src, Mask mask, V a, V b) {
        if constexpr (Masked)
            return A::mergeSub(src, mask, a, b);
        else
            return a - b;
    }

    template <bool Masked>
    static void pairStepWith(Lanes& lanes, const SpreadCoefficients<A>& spread, int firstA, int firstB, int last,
                             const double* const (&feed)[2]) {
        const int first = firstA;
        const int jlo = first / P, jhi = last / P;
        Mask working[2][kVectors];
        for (int j = 0; j < kVectors; ++j) {
            working[0][j] = A::laneRange(firstA * C - j * W, (last + 1 - firstA) * C);
            working[1][j] = A::laneRange(firstB * C - j * W, (last + 1 - firstB) * C);
        }
        int j = jlo;
        for (; j + kGroup <= jhi + 1; j += kGroup)
            cascade<kGroup, Masked>(lanes, spread, j, working[0] + j, working[1] + j);
        cascadeRest<kGroup - 1, Masked>(lanes, spread, j, jhi + 1 - j, working[0] + j, working[1] + j);
        if constexpr (Extended) {
            for (int k = 0; k < 2; ++k) {
                for (j = jlo; j <= jhi; ++j)
                    A::store(lanes.c[k] + j * W, clampToHalfPi<A>(A::load(lanes.v[k] + j * W)));
                X87Series<A>::evaluate(lanes.c[k] + first * C, lanes.s[k] + first * C, (last + 1 - first) * C);
            }
        }
        V previous[2];
        for (int k = 0; k < 2; ++k) previous[k] = feed[k] != nullptr && jlo == 0 ? A::load(feed[k]) : A::zero();
        for (j = jlo; j <= jhi; ++j) {
            const int o = j * W;
            const V va = A::load(lanes.v[0] + o), vb = A::load(lanes.v[1] + o);
            V sa, sb;
            if constexpr (Extended) {
                sa = A::load(lanes.s[0] + o);
                sb = A::load(lanes.s[1] + o);
            } else {
                sa = sineSeries<A>(clampToHalfPi<A>(va));
                sb = sineSeries<A>(clampToHalfPi<A>(vb));
            }
            // The first step's slew from the stored history, the second's
            // from the first's.
            const V r0 = A::load(lanes.residue + o), d10 = A::load(lanes.delta1 + o);
            const V d20 = A::load(lanes.delta2 + o), d30 = A::load(lanes.delta3 + o);
            const Mask ma = working[0][j];
            const V ra = sub<Masked>(r0, ma, va, sa);
            const V d1a = sub<Masked>(d10, ma, r0, ra);
            const V d2a = sub<Masked>(d20, ma, d10, d1a);
            const V d3a = sub<Masked>(d30, ma, d20, d2a);
            const V outA = sa * slewMultiplier<A>(d2a, d3a, d30);
            const Mask m = working[1][j];
            const V rb = sub<Masked>(ra, m, vb, sb);
            const V d1b = sub<Masked>(d1a, m, ra, rb);
            const V d2b = sub<Masked>(d2a, m, d1a, d1b);
            const V d3b = sub<Masked>(d3a, m, d2a, d2b);
            const V outB = sb * slewMultiplier<A>(d2b, d3b, d3a);
            A::store(lanes.residue + o, rb);
            A::store(lanes.delta1 + o, d1b);
            A::store(lanes.delta2 + o, d2b);
            A::store(lanes.delta3 + o, d3b);
            A::store(lanes.x[0] + o, nextInputs(previous[0], outA));
            A::store(lanes.x[1] + o, nextInputs(previous[1], outB));
            previous[0] = outA;
            previous[1] = outB;
        }
        for (int k = 0; k < 2; ++k) A::store(lanes.x[k] + (jhi + 1) * W, nextInputs(previous[k], A::zero()));
    }

    // The cascades and band sums of both steps over G consecutive vectors
    // from j0, section by section: 2G chains in flight. The second step's
    // state comes from the first's in registers; each section's state is
    // loaded and stored once. workingA and workingB are the two steps'
    // masks of the vectors.
    template <int G, bool Masked>
    static void cascade(Lanes& lanes, const SpreadCoefficients<A>& spread, int j0, const Mask* workingA,
                        const Mask* workingB) {
        double* level = lanes.level[0] + j0 * W;
        const double* w = spread.w[0];
        constexpr int kDiff = offsetof(Lanes, diff) / sizeof(double) - offsetof(Lanes, level) / sizeof(double);
        constexpr int kU = offsetof(SpreadCoefficients<A>, u) / sizeof(double);
        constexpr int kGain = offsetof(SpreadCoefficients<A>, gain) / sizeof(double);
        V xa[G], xb[G], suma[G], sumb[G];
        for (int g = 0; g < G; ++g) {
            xa[g] = A::load(lanes.x[0] + (j0 + g) * W);
            xb[g] = A::load(lanes.x[1] + (j0 + g) * W);
            suma[g] = A::zero();
            sumb[g] = A::zero();
        }
#pragma GCC unroll 12
        for (int i = 0; i < kSectionCount; ++i, level += kLanes, w += W) {
            const V wi = A::load(w);
            const V ui = A::load(w + kU);
            const V gain = A::load(w + kGain);
            for (int g = 0; g < G; ++g) {
                double* const l = level + g * W;
                const V old = A::load(l), oldDiff = A::load(l + kDiff);
                const Mask ma = workingA[g];
                const V diffA = add<Masked>(oldDiff, ma, (xa[g] - old) * wi, ui * oldDiff);
                const V ca = (diffA * wi + old) * ui;
                const V ya = xa[g] * wi + ca;
                const V levelA = add<Masked>(old, ma, ya * wi, ca);
                suma[g] = suma[g] + (xa[g] - ya) * gain;
                xa[g] = ya;
                const Mask m = workingB[g];
                const V diffB = add<Masked>(diffA, m, (xb[g] - levelA) * wi, ui * diffA);
                const V cb = (diffB * wi + levelA) * ui;
                const V yb = xb[g] * wi + cb;
                A::store(l, add<Masked>(levelA, m, yb * wi, cb));
                A::store(l + kDiff, diffB);
                sumb[g] = sumb[g] + (xb[g] - yb) * gain;
                xb[g] = yb;
            }
        }
        const V drive = A::load(spread.drive);
        for (int g = 0; g < G; ++g) {
            A::store(lanes.v[0] + (j0 + g) * W, (xa[g] + suma[g]) * drive);
            A::store(lanes.v[1] + (j0 + g) * W, (xb[g] + sumb[g]) * drive);
        }
    }

    template <int G, bool Masked>
    static void cascadeRest(Lanes& lanes, const SpreadCoefficients<A>& spread, int j0, int count,
                            const Mask* workingA, const Mask* workingB) {
        if constexpr (G > 0) {
            if (count == G)
                cascade<G, Masked>(lanes, spread, j0, workingA, workingB);
            else
                cascadeRest<G - 1, Masked>(lanes, spread, j0, count, workingA, workingB);
        }
    }

    static V nextInputs(V before, V outputs) {
        if constexpr (C == 1)
            return A::shiftIn(before, outputs);
        else
            return A::shiftInPair(before, outputs);
    }
};

}  // namespace ferrowind::wavefront
