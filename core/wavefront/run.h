// The diagonal run of one block: step t runs stage s on sample t - s (or
// t - 2s, two steps at a time: paired_pipeline.h), so the pipeline fills
// during the first stages - 1 steps (twice as many) and drains after the
// last input. The steps go in chunks of kChunk; for each chunk three windows
// say which samples and stages it touches:
//
//   input window   the samples entering the first stage during the chunk's
//                  steps: read, guarded (with their noise words formed) first;
//   step window    at each step t, the working stages: those whose sample
//                  t - s (t - 2s) is one of the block's (0..frames-1);
//   output window  the samples leaving the last stage during the chunk's
//                  steps: shaped, dithered and written last.
//
// All inputs of a chunk are read before any output at or after them is
// written, so the outputs may be the input arrays. The windows' bounds are
// plain variables: held in small structs, they changed the code GCC 12 makes
// of the mono loop.
//
// [audio thread] No allocation, no lock, no system call; about 20 KiB of stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/channel.h"
#include "core/wavefront/instruction_set.h"
#include "core/wavefront/paired_pipeline.h"
#include "core/wavefront/pipeline.h"
#include "core/wavefront/samples.h"
#include "core/wavefront/spread_coefficients.h"

namespace ferrowind::wavefront {

// The stages' form: two steps at a time where the instruction set merges
// masks and asks for it (paired_pipeline.h), else one (pipeline.h).
template <InstructionSet A, int C, bool Extended>
struct StagesOf {
    using type = Pipeline<A, C, Extended>;
};
template <InstructionSet A, int C, bool Extended>
    requires MergesMasks<A> && (A::kPairedSteps)
struct StagesOf<A, C, Extended> {
    using type = PairedPipeline<A, C, Extended>;
};

// Io reads and writes the samples of one block form (see processor.h):
//   read(channel, first, n, x)            x[0..n-1] from the block's samples first..first+n-1
//   write(channel, first, n, y, words)    y[0..n-1] (shaped), with each sample's dither word
template <InstructionSet A, int C, bool Extended>
struct Run {
    static constexpr int W = A::kWidth;
    using Stages = typename StagesOf<A, C, Extended>::type;
    // Step t runs stage s on sample t - kSkew * s; the steps go kSkew at a time.
    static constexpr int kSkew = Stages::kSkew;
    static_assert(kChunk % kSkew == 0);
    // The stages' states go out of their lanes after the block, or each as
    // its stage takes its last sample.
    static constexpr bool kCopiesOutAfterBlock = requires { requires Stages::kCopiesOutAfterBlock; };

    template <class Io>
    static void block(ChannelState* const (&channels)[C], const DerivedCoefficients& coefficients, const Io& io,
                      std::int64_t frames) {
        if (frames <= 0) return;
        const SpreadCoefficients<A> spread(coefficients);
        alignas(64) typename Stages::Lanes lanes;
        std::memset(&lanes, 0, sizeof lanes);  // lanes outside the block compute on zeros

        const int stages = spread.stages;
        // Steps from a sample's first stage to its last.
        const int latency = stages > 0 ? kSkew * (stages - 1) : 0;
        const std::int64_t steps = frames + latency;
        NoiseWord word[C];
        for (int ch = 0; ch < C; ++ch) word[ch] = channels[ch]->noise;

        alignas(64) double x[C][kChunk + W];        // guarded inputs, from inputBegin
        alignas(64) double y[C][kChunk + W];        // samples leaving the last stage, from outputBegin
        alignas(64) NoiseWord pre[C][kChunk + W];   // each input's word before its advance
        alignas(64) NoiseWord post[C][kChunk + kSkew * kStageSlots + W];  // each output's dither word
        int pending = 0;  // post words of samples read but not yet written
        // The first stage's next inputs for each step of a group, in the last C lanes.
        alignas(64) double feed[kSkew][W] = {};

        for (std::int64_t t0 = 0; t0 < steps;) {
            const std::int64_t t1 = t0 + kChunk < steps ? t0 + kChunk : steps;
            // The input window: samples inputBegin..inputEnd-1; the output
            // window: samples outputBegin..outputEnd-1.
            const std::int64_t inputBegin = t0 < frames ? t0 : frames;
            const std::int64_t inputEnd = t1 < frames ? t1 : frames;
            const std::int64_t outputBegin = t0 - latency > 0 ? t0 - latency : 0;
            const std::int64_t outputEnd = t1 - latency;
            const int reads = static_cast<int>(inputEnd - inputBegin);

            for (int i = 0; i < reads; ++i) {
                for (int ch = 0; ch < C; ++ch) {
                    pre[ch][i] = word[ch];
                    advance<A>(word[ch]);
                }
                if constexpr (C == 2) separateWords<A>(word[0], word[1]);
                for (int ch = 0; ch < C; ++ch) post[ch][pending + i] = word[ch];
            }
            for (int ch = 0; ch < C; ++ch) {
                io.read(ch, inputBegin, reads, x[ch]);
                padToVector<A>(x[ch], reads, reads);
                padToVector<A>(pre[ch], reads, reads);
                guard<A>(x[ch], pre[ch], reads);
            }

            // Steps t .. t + kSkew - 1 at a time (t a multiple of kSkew);
            // step u of them is the group's (u - t)th, k below.
            for (std::int64_t t = t0; t < t1; t += kSkew) {
                if (stages == 0) {
                    for (std::int64_t u = t; u < t + kSkew && u < t1; ++u)
                        for (int ch = 0; ch < C; ++ch) y[ch][u - outputBegin] = x[ch][u - inputBegin];
                    continue;
                }
                // Stage t / kSkew takes the block's first sample now.
                if (t < std::int64_t{kSkew} * stages) Stages::copyIn(lanes, channels, static_cast<int>(t / kSkew));
                const double* feeds[kSkew];
                for (int k = 0; k < kSkew; ++k) {
                    const std::int64_t u = t + k;
                    // Each step hands the first stage the input of kSkew
                    // steps later; the chunk's first inputs have no step
                    // before them in the chunk.
                    if (u < t0 + kSkew && u < frames)
                        for (int ch = 0; ch < C; ++ch) Stages::inputs(lanes, k)[ch] = x[ch][u - inputBegin];
                    feeds[k] = nullptr;
                    if (u + kSkew < frames && u + kSkew < t1) {
                        for (int ch = 0; ch < C; ++ch) feed[k][W - C + ch] = x[ch][u + kSkew - inputBegin];
                        feeds[k] = feed[k];
                    }
                }
                // The step window: stages firstWorking..lastWorking work in
                // at least one of the group's steps. A stage that takes its
                // last sample at step u leaves at u - frames + 1 = kSkew * stage.
                const std::int64_t leaving = t - frames + 1;
                const int firstWorking = leaving > 0 ? static_cast<int>((leaving + kSkew - 1) / kSkew) : 0;
                const int lastWorking = t / kSkew < stages - 1 ? static_cast<int>(t / kSkew) : stages - 1;
                if constexpr (kSkew == 1) {
                    Stages::step(lanes, spread, firstWorking, lastWorking, feeds[0]);
                } else {
                    // The second step's first working stage: the one after
                    // where the first's takes its last sample.
                    const bool leaves = leaving >= 0 && leaving % kSkew == 0;
                    Stages::pairStep(lanes, spread, firstWorking, leaves ? firstWorking + 1 : firstWorking,
                                     lastWorking, feeds);
                }
                for (int k = 0; k < kSkew; ++k) {
                    const std::int64_t u = t + k;
                    if (u >= t1) break;
                    if (u >= latency)
                        for (int ch = 0; ch < C; ++ch)
                            y[ch][u - latency - outputBegin] = Stages::inputs(lanes, k)[stages * C + ch];
                    // A stage has just taken the block's last sample.
                    const std::int64_t left = u - frames + 1;
                    if (!kCopiesOutAfterBlock && left >= 0 && left % kSkew == 0 && left / kSkew < stages)
                        Stages::copyOut(lanes, channels, static_cast<int>(left / kSkew));
                }
            }

            const int writes = static_cast<int>(outputEnd - outputBegin);
            for (int ch = 0; ch < C; ++ch) {
                padToVector<A>(y[ch], writes, writes);
                padToVector<A>(post[ch], pending + reads, writes);
                outputShaper<A, Extended>(y[ch], writes, channels[ch]->outputHistory, spread);
                io.write(ch, outputBegin, writes, y[ch], post[ch]);
            }
            pending += reads - writes;
            for (int ch = 0; ch < C; ++ch)
                std::memmove(post[ch], post[ch] + writes, sizeof(NoiseWord) * static_cast<std::size_t>(pending));
            t0 = t1;
        }
        if constexpr (kCopiesOutAfterBlock)
            for (int s = 0; s < stages; ++s) Stages::copyOut(lanes, channels, s);
        for (int ch = 0; ch < C; ++ch) channels[ch]->noise = word[ch];
    }
};

}  // namespace ferrowind::wavefront
