// The diagonal (wavefront) form of the block loops, shared by the SSE2, AVX2
// and AVX-512 block processors: wavefront::Processor<A> for an instruction
// set A.
//
// Stage s of a channel depends on stage s-1 at the same sample and on its own
// state from the previous sample only. So at step t stage s works on sample
// t-s, and within one step every stage of every channel is independent: a lane
// is one (stage, channel) pair, and a vector of lanes runs one stage update for
// several of them at once. A block is a pipeline that fills during the first
// stageCount-1 steps and drains after the last input. Every lane performs the
// scalar chain's IEEE double operations in the scalar order (no fused
// multiply-add, no reassociation), so outputs and state are the reference's
// bits.
//
// The parts, each in its own header:
//   instruction_set.h      what A supplies (the InstructionSet concept)
//   spread_coefficients.h  the block's coefficients spread over vectors
//   pipeline.h             the stages as lanes, and one step over them
//   paired_pipeline.h      the same with two independent steps at a time
//                          (stage s on sample t - 2s), for instruction sets
//                          with merge masks
//   samples.h              the guard before the stages; the output shaper,
//                          the dither and the flush after them, across samples
//   x87_series.h           the extended mono path's series on the x87 unit
//   run.h                  the block's run: chunks of steps, and their input,
//                          step and output windows
// and here the three block forms over the run.
//
// The guard values and the noise words of a stretch of samples are formed
// ahead of the stages; the output shaper and the dither, whose only recursion
// is a chain of differences, run across samples after them.
//
// Linkage: everything in these headers is a template over the instruction set
// type A, which each processor's translation unit defines in an unnamed
// namespace, so every instantiation is internal to that unit. Do not add a
// non-template function, and call no inline function of another header at run
// time: a copy of it compiled for AVX2 or AVX-512 could be the one the linker
// keeps for the whole program. From core/ come only types, constexpr constants, the
// helpers written over the lane arithmetic (core/lane_arithmetic.h), each
// instantiated with A, and two functions defined out of line in baseline units
// (ExtendedSeries::evaluate and referenceFloatExponent). The ProcessorIsolation
// test checks this on the built objects.
//
// [audio thread] No allocation, no lock, no system call; about 20 KiB of stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/channel.h"
#include "core/wavefront/instruction_set.h"
#include "core/wavefront/run.h"
#include "core/wavefront/samples.h"

#if defined(__i386__)
// Hosts may call a 32-bit plug-in with a stack aligned to 4 bytes only.
#define FERROWIND_REALIGN_STACK __attribute__((force_align_arg_pointer))
#else
#define FERROWIND_REALIGN_STACK
#endif

namespace ferrowind::wavefront {

template <InstructionSet A>
class Processor {
    static constexpr int W = A::kWidth;

    // The samples of each block form, as the run reads and writes them.
    struct FloatStereo {
        const float* const* inputs;
        float* const* outputs;
        void read(int ch, std::int64_t at, int n, double* x) const {
            const float* in = inputs[ch] + at;
            for (int i = 0; i < n; ++i) x[i] = in[i];
        }
        void write(int ch, std::int64_t at, int n, const double* y, const NoiseWord* words) const {
            alignas(64) float out[kChunk + W];
            ditherToFloats<A>(y, words, out, n);
            flushSubnormals<A>(out, n);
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
            flushSubnormals<A>(out, n);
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
            ditherExtendedToFloats<A>(y, words, out, n);
            flushSubnormals<A>(out, n);
            for (int i = 0; i < n; ++i) destination[static_cast<std::size_t>(at + i) * stride] = out[i];
        }
    };

public:
    // The three forms of BlockProcessor (core/block_processor.h).
    FERROWIND_REALIGN_STACK
    static void floatBlock(ChannelState& left, ChannelState& right, const DerivedCoefficients& coefficients,
                           const float* const* inputs, float* const* outputs, std::int32_t frames) {
        ChannelState* const channels[2] = {&left, &right};
        Run<A, 2, false>::block(channels, coefficients, FloatStereo{inputs, outputs}, frames);
    }

    FERROWIND_REALIGN_STACK
    static void doubleBlock(ChannelState& left, ChannelState& right, const DerivedCoefficients& coefficients,
                            const double* const* inputs, double* const* outputs, std::int32_t frames) {
        ChannelState* const channels[2] = {&left, &right};
        Run<A, 2, false>::block(channels, coefficients, DoubleStereo{inputs, outputs}, frames);
    }

    FERROWIND_REALIGN_STACK
    static void monoExtendedBlock(ChannelState& channel, const DerivedCoefficients& coefficients,
                                  const float* source, float* destination, std::uint32_t frames,
                                  std::uint32_t stride) {
        ChannelState* const channels[1] = {&channel};
        Run<A, 1, true>::block(channels, coefficients, FloatMono{source, destination, stride}, frames);
    }
};

}  // namespace ferrowind::wavefront
