// The stages of C channels as the lanes of vectors, and one step of the
// diagonal over them: every working stage takes one sample, the one its
// previous stage gave it on the step before.
//
// Lanes are laid out as lane = stage * C + channel, so a vector holds W / C
// whole stages. A stage's state is copied into its lanes when it takes the
// block's first sample and copied back after its last, so the values that
// partly filled vectors compute in the other lanes before and after are thrown
// away. Stages at or above stageCount are never copied in or out.
//
// [audio thread] No allocation, no lock.
#pragma once

#include <cstddef>

#include "core/channel.h"
#include "core/stage.h"
#include "core/wavefront/instruction_set.h"
#include "core/wavefront/spread_coefficients.h"
#include "core/wavefront/x87_series.h"

namespace ferrowind::wavefront {

// A stage's state between its channels' states and the lanes of a
// pipeline's Lanes (lane = stage * C + channel): level and diff of every
// section, and the residue history.
template <int C, class Lanes>
inline void copyStateIn(Lanes& lanes, ChannelState* const* channels, int stage) {
    for (int ch = 0; ch < C; ++ch) {
        const ChannelState& from = *channels[ch];
        const int lane = stage * C + ch;
        for (int i = 0; i < kSectionCount; ++i) {
            lanes.level[i][lane] = from.sections[stage][i].level;
            lanes.diff[i][lane] = from.sections[stage][i].diff;
        }
        const ResidueHistory& h = from.stageHistory[stage];
        lanes.residue[lane] = h.residue;
        lanes.delta1[lane] = h.delta1;
        lanes.delta2[lane] = h.delta2;
        lanes.delta3[lane] = h.delta3;
    }
}

template <int C, class Lanes>
inline void copyStateOut(const Lanes& lanes, ChannelState* const* channels, int stage) {
    for (int ch = 0; ch < C; ++ch) {
        ChannelState& to = *channels[ch];
        const int lane = stage * C + ch;
        for (int i = 0; i < kSectionCount; ++i) {
            to.sections[stage][i].level = lanes.level[i][lane];
            to.sections[stage][i].diff = lanes.diff[i][lane];
        }
        to.stageHistory[stage] =
            ResidueHistory{lanes.residue[lane], lanes.delta1[lane], lanes.delta2[lane], lanes.delta3[lane]};
    }
}

template <InstructionSet A, int C, bool Extended>
struct Pipeline {
    using V = typename A::V;
    static constexpr int W = A::kWidth;
    static constexpr int P = W / C;  // stage slots per vector
    static constexpr int kLanes = kStageSlots * C;
    static constexpr int kVectors = kLanes / W;
    static constexpr int kSkew = 1;  // steps from a stage's sample to the next stage's
    static_assert(W % C == 0 && kLanes % W == 0);

    // [field][lane]; a vector j covers lanes j*W .. j*W+W-1.
    struct Lanes {
        double level[kSectionCount][kLanes];
        double diff[kSectionCount][kLanes];
        double residue[kLanes], delta1[kLanes], delta2[kLanes], delta3[kLanes];
        double x[kLanes + C + W];  // x[lane]: that stage's input; a stage writes the next one's
        double v[kLanes];          // band sums in the cascade, then the stage values
        // Clamped stage values and their series results (x87 series only),
        // with room for the series' whole groups past the last lane.
        double c[kLanes + X87Series<A>::kAtOnce - 1];
        double s[kLanes + X87Series<A>::kAtOnce - 1];
    };

    // The stages' inputs (the step after's: one step at a time).
    static double* inputs(Lanes& lanes, int) { return lanes.x; }

    static void copyIn(Lanes& lanes, ChannelState* const* channels, int stage) {
        copyStateIn<C>(lanes, channels, stage);
    }
    static void copyOut(const Lanes& lanes, ChannelState* const* channels, int stage) {
        copyStateOut<C>(lanes, channels, stage);
    }

    // One step over the working stages first..last (all lanes of the vectors
    // holding them). Each vector's outputs become the next stage's inputs
    // through registers, and every vector of inputs is stored whole and
    // aligned, so that the next step's loads take their values straight from
    // these stores: a load that spans two stores waits until both have left
    // the core, which would hold every step back until the last one retired.
    // feed, when not null, holds the first stage's next inputs (one per
    // channel) in its last C of W doubles; otherwise what the first vector's
    // first C lanes receive is not used.
    static void step(Lanes& lanes, const SpreadCoefficients<A>& spread, int first, int last, const double* feed) {
        const int jlo = first / P, jhi = last / P;
        int j = jlo;
        for (; j + A::kGroup <= jhi + 1; j += A::kGroup) cascade<A::kGroup>(lanes, spread, j);
        cascadeRest<A::kGroup - 1>(lanes, spread, j, jhi + 1 - j);
        V previous = feed != nullptr && jlo == 0 ? A::load(feed) : A::zero();
        if constexpr (Extended) {
            for (j = jlo; j <= jhi; ++j) A::store(lanes.c + j * W, clampToHalfPi<A>(A::load(lanes.v + j * W)));
            X87Series<A>::evaluate(lanes.c + first * C, lanes.s + first * C, (last + 1 - first) * C);
            for (j = jlo; j <= jhi; ++j) {
                const V out = slew(lanes, j, A::load(lanes.v + j * W), A::load(lanes.s + j * W));
                A::store(lanes.x + j * W, nextInputs(previous, out));
                previous = out;
            }
        } else {
            for (j = jlo; j <= jhi; ++j) {
                const V v = A::load(lanes.v + j * W);
                const V out = slew(lanes, j, v, sineSeries<A>(clampToHalfPi<A>(v)));
                A::store(lanes.x + j * W, nextInputs(previous, out));
                previous = out;
            }
        }
        A::store(lanes.x + (jhi + 1) * W, nextInputs(previous, A::zero()));
    }

private:
    // The cascade and band sum of G consecutive vectors from j0, section by
    // section, so that G independent chains are in flight. The band sums
    // accumulate in lanes.v: they are off the critical path, and the registers
    // are better spent on the chains.
    template <int G>
    static void cascade(Lanes& lanes, const SpreadCoefficients<A>& spread, int j0) {
        // Three pointers: the group's band sums, and the section's state and
        // coefficients, each field and vector at a fixed offset from them, so
        // that a section moves two of them and nothing else (32-bit x86 has
        // seven general registers).
        double* const sums = lanes.v + j0 * W;
        double* level = lanes.level[0] + j0 * W;
        const double* w = spread.w[0];
        constexpr int kDiff = offsetof(Lanes, diff) / sizeof(double) - offsetof(Lanes, level) / sizeof(double);
        constexpr int kU = offsetof(SpreadCoefficients<A>, u) / sizeof(double);
        constexpr int kGain = offsetof(SpreadCoefficients<A>, gain) / sizeof(double);
        V x[G];
        for (int g = 0; g < G; ++g) {
            x[g] = A::load(lanes.x + (j0 + g) * W);
            A::store(sums + g * W, A::zero());
        }
        for (int i = 0; i < kSectionCount; ++i, level += kLanes, w += W) {
            const V wi = A::load(w);
            const V ui = A::load(w + kU);
            for (int g = 0; g < G; ++g) {
                double* const l = level + g * W;
                const V old = A::load(l);
                const V diff = (x[g] - old) * wi + ui * A::load(l + kDiff);
                const V c = (diff * wi + old) * ui;
                const V y = x[g] * wi + c;
                A::store(l, y * wi + c);
                A::store(l + kDiff, diff);
                A::store(sums + g * W, A::load(sums + g * W) + (x[g] - y) * A::load(w + kGain));
                x[g] = y;
            }
        }
        const V drive = A::load(spread.drive);
        for (int g = 0; g < G; ++g) A::store(sums + g * W, (x[g] + A::load(sums + g * W)) * drive);
    }

    // The cascade of the last count (< G) vectors, as one group of count.
    template <int G>
    static void cascadeRest(Lanes& lanes, const SpreadCoefficients<A>& spread, int j0, int count) {
        if constexpr (G > 0) {
            if (count == G)
                cascade<G>(lanes, spread, j0);
            else
                cascadeRest<G - 1>(lanes, spread, j0, count);
        }
    }

    // The slew multiplier of vector j, with its series results s; returns
    // the shaped values, the outputs of its stages.
    static V slew(Lanes& lanes, int j, V v, V s) {
        const int o = j * W;
        const V r = v - s;
        const V d1 = A::load(lanes.residue + o) - r;
        const V d2 = A::load(lanes.delta1 + o) - d1;
        const V d3 = A::load(lanes.delta2 + o) - d2;
        const V m = slewMultiplier<A>(d2, d3, A::load(lanes.delta3 + o));
        A::store(lanes.residue + o, r);
        A::store(lanes.delta1 + o, d1);
        A::store(lanes.delta2 + o, d2);
        A::store(lanes.delta3 + o, d3);
        return s * m;
    }

    // The inputs of a vector's stages: the outputs C lanes below, from the
    // vector's own outputs and the last C of the vector before.
    static V nextInputs(V before, V outputs) {
        if constexpr (C == W)
            return before;
        else if constexpr (C == 1)
            return A::shiftIn(before, outputs);
        else
            return A::shiftInPair(before, outputs);
    }
};

}  // namespace ferrowind::wavefront
