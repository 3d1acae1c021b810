/*
 * Runs the stereo core block by block and checks its samples, its parameters and the state each
 * channel carries between blocks. Most cases build two cores with equal noise words, feed them
 * input that should be equivalent, and demand identical output or identical channel state. Others
 * replay part of a block by hand from the per-sample functions, which pins the order in which
 * samples and noise words are handled. The noise words shape output and state, so two cores are
 * comparable only if they start with the same words.
 */
#include "core/signal_core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "support/signals.h"

namespace ferrowind {
namespace {

using testing::bitsOf;
using testing::noiseBlock;
using testing::sameBytes;

// A core with fixed starting words, so runs are repeatable.
std::unique_ptr<SignalCore> makeCore(NoiseWord left = 4294934529u, NoiseWord right = 4294960000u) {
    // The constructor takes its words from std::rand, so both are overwritten here before a block
    // runs. The two defaults differ, so the channels do not start with the same word.
    auto core = std::make_unique<SignalCore>();
    core->left.noise = left;
    core->right.noise = right;
    return core;
}

// Two channels of noise, the right one seeded 1000 higher so that swapped or shared channels show
// up. Samples are generated as float and then converted, so Stereo<float> and Stereo<double> with
// one seed hold the same values exactly. Output buffers start as noise too, so a sample the core
// fails to write is not mistaken for silence.
template <class T>
struct Stereo {
    std::vector<T> l, r;
    explicit Stereo(std::size_t n, std::uint32_t seed = 1, float amplitude = 0.8f) {
        for (float v : noiseBlock(seed, n, amplitude)) l.push_back(T(v));
        for (float v : noiseBlock(seed + 1000, n, amplitude)) r.push_back(T(v));
    }
    const T* in[2] = {};
    T* out[2] = {};
    // The pointers are set again on each call, so they follow this object's own vectors even after
    // a copy. The returned array is a member and lives only as long as the object.
    const T* const* inputs() {
        in[0] = l.data();
        in[1] = r.data();
        return in;
    }
};

// The sample type picks the overload and so the float or double entry point. The frame count is
// separate from the buffer length: it may be smaller or negative, but must not exceed it.
void process(SignalCore& core, Stereo<float>& in, Stereo<float>& out, int frames, double rate) {
    float* o[2] = {out.l.data(), out.r.data()};
    core.processFloatBlock(in.inputs(), o, frames, rate);
}
void process(SignalCore& core, Stereo<double>& in, Stereo<double>& out, int frames, double rate) {
    double* o[2] = {out.l.data(), out.r.data()};
    core.processDoubleBlock(in.inputs(), o, frames, rate);
}

// Covers everything a channel carries, including its noise word, but not the parameters.
bool sameChannels(const SignalCore& a, const SignalCore& b) {
    return sameBytes(a.left, b.left) && sameBytes(a.right, b.right);
}

TEST(SignalCore, ConstructionClearsAndSeedsLeftThenRight) {
    // Seeding twice with 777 rewinds the sequence, so r1 and r2 are the values the constructor is
    // about to draw.
    std::srand(777);
    const int r1 = std::rand(), r2 = std::rand();
    std::srand(777);
    auto core = std::make_unique<SignalCore>();
    // Unsigned negation wraps: with 32 bits, a draw of 5 gives 4294967291. Matching r1 on the left
    // also fixes the drawing order.
    EXPECT_EQ(core->left.noise, NoiseWord(0u - unsigned(r1)));
    EXPECT_EQ(core->right.noise, NoiseWord(0u - unsigned(r2)));
    for (int i = 0; i < kParameterCount; ++i) EXPECT_EQ(core->parameters.get(i), 0.5f);
    ChannelState zero{};
    // The noise word is the one part of a new channel that is not zero, so it is copied before the
    // comparison.
    zero.noise = core->left.noise;
    EXPECT_TRUE(sameBytes(core->left, zero));
}

TEST(SignalCore, NoFramesChangeNothing) {
    // The most negative int has no positive counterpart, so a core that negated the count or took
    // it as unsigned would fail here.
    for (int frames : {0, -1, -512, std::numeric_limits<int>::min()}) {
        auto core = makeCore();
        // Built with the same words and never run, this core serves as the snapshot of the
        // starting state.
        auto before = makeCore();
        Stereo<float> in(4), out(4, 9);
        const auto untouched = out.l;
        process(*core, in, out, frames, 44100);
        EXPECT_TRUE(sameChannels(*core, *before)) << frames;
        EXPECT_EQ(out.l, untouched) << frames;
        Stereo<double> din(4), dout(4, 9);
        process(*core, din, dout, frames, 44100);
        EXPECT_TRUE(sameChannels(*core, *before)) << frames;
    }
}

TEST(SignalCore, InPlaceEqualsSeparateBuffers) {
    for (double rate : {44100.0, 96000.0}) {
        auto a = makeCore(), b = makeCore();
        a->parameters.set(2, 0.9f);
        b->parameters.set(2, 0.9f);
        Stereo<float> in(300, 3), out(300), inPlace(300, 3);
        process(*a, in, out, 300, rate);
        float* io[2] = {inPlace.l.data(), inPlace.r.data()};
        // Input and output are the same arrays, so each input sample must be read before its
        // output is stored over it.
        b->processFloatBlock(io, io, 300, rate);
        EXPECT_EQ(out.l, inPlace.l);
        EXPECT_EQ(out.r, inPlace.r);

        Stereo<double> din(300, 3), dout(300), dInPlace(300, 3);
        // The double pass continues on the cores the float pass used, so the final state check
        // covers both passes.
        process(*a, din, dout, 300, rate);
        double* dio[2] = {dInPlace.l.data(), dInPlace.r.data()};
        b->processDoubleBlock(dio, dio, 300, rate);
        EXPECT_EQ(dout.l, dInPlace.l);
        EXPECT_EQ(dout.r, dInPlace.r);
        EXPECT_TRUE(sameChannels(*a, *b));
    }
}

TEST(SignalCore, StagesAboveTheCountKeepTheirState) {
    auto core = makeCore();
    Stereo<double> in(256, 4), out(256);
    core->parameters.set(6, 1.0f);  // 15 stages
    process(*core, in, out, 256, 48000);
    // A copy taken after all 15 stages have run, so stages 11 to 14 hold real history and not
    // zeros.
    ChannelState held = core->left;
    core->parameters.set(6, 0.5f);  // back to 11
    process(*core, in, out, 256, 48000);
    for (int s = 11; s < kMaxStages; ++s) {
        EXPECT_TRUE(sameBytes(core->left.sections[s], held.sections[s])) << "stage " << s;
        EXPECT_TRUE(sameBytes(core->left.stageHistory[s], held.stageHistory[s])) << "stage " << s;
    }
    // Stage 10 is the last of the 11 still active. Its change proves that the second block ran and
    // that the loop above did not pass on an idle core.
    EXPECT_FALSE(sameBytes(core->left.sections[10], held.sections[10]));

    // Raised again, stage 11 resumes from the state it held: running the same
    // block from a copy of that state by hand gives the same numbers.
    ChannelState manual = core->left;
    core->parameters.set(6, 1.0f);
    process(*core, in, out, 1, 48000);
    ParameterValues p;
    // Repeats the core's own settings: 0.5 is the value each parameter has after construction, and
    // only number 6 was changed.
    p.fill(0.5f);
    p[6] = 1.0f;
    const DerivedCoefficients k = deriveCoefficients(p, 48000);
    // One frame is enough, so the noise word need not be advanced. The guard has to see the word
    // as it stood before the sample, as it does in the block.
    const double expected = processChannelSample(manual, k, guardInput(in.l[0], manual.noise));
    EXPECT_EQ(bitsOf(out.l[0]), bitsOf(expected));
    // Index 14 is the last of 15 stages, so a match here depends on the stages before it as well.
    EXPECT_TRUE(sameBytes(core->left.sections[14], manual.sections[14]));
}

TEST(SignalCore, FloatAndDoublePathsEndInTheSameState) {
    auto f = makeCore(), d = makeCore();
    for (auto* c : {f.get(), d.get()}) {
        c->parameters.set(0, 0.8f);
        c->parameters.set(9, 0.3f);
    }
    // Both inputs use seed 8, so the double samples are the float ones widened without loss.
    // Without that the states could not agree byte for byte.
    Stereo<float> fin(1000, 8), fout(1000);
    Stereo<double> din(1000, 8), dout(1000);
    process(*f, fin, fout, 1000, 44100);
    process(*d, din, dout, 1000, 44100);
    EXPECT_TRUE(sameChannels(*f, *d));
    for (int i = 0; i < 1000; ++i) {
        // The float output is the double one, dithered and rounded: at most one
        // float step apart.
        const float rounded = float(dout.l[i]);
        // The allowed step scales with the sample: for 0.5 it is 2^-24, about 6e-8.
        EXPECT_LE(std::fabs(fout.l[i] - rounded), std::fabs(std::nextafter(rounded, 10.f) - rounded))
            << "sample " << i;
    }
}

TEST(SignalCore, AnyParameterAtZeroSilencesAllButTheDither) {
    auto core = makeCore();
    core->parameters.set(4, 0.0f);
    Stereo<double> din(500, 2), dout(500, 5);
    process(*core, din, dout, 500, 44100);
    for (int i = 0; i < 500; ++i) {
        // The buffer held noise before the call, so a zero must have been written. The comparison
        // accepts -0.0 as well.
        ASSERT_EQ(dout.l[i], 0.0) << "sample " << i;
        ASSERT_EQ(dout.r[i], 0.0) << "sample " << i;
    }
    Stereo<float> fin(500, 2), fout(500, 5);
    process(*core, fin, fout, 500, 44100);
    for (int i = 0; i < 500; ++i) {
        // The float path adds its dither after the signal has been silenced, so the result is
        // bounded and not compared with zero.
        ASSERT_LT(std::fabs(fout.l[i]), 4e-16f) << "sample " << i;
        ASSERT_LT(std::fabs(fout.r[i]), 4e-16f) << "sample " << i;
    }
}

TEST(SignalCore, SilenceComesOutAsLowNoise) {
    auto core = makeCore();
    Stereo<float> in(512, 1, 0.0f), out(512);
    process(*core, in, out, 512, 44100);
    int nonzero = 0;
    for (float v : out.l) {
        nonzero += v != 0.0f;
        EXPECT_LT(std::fabs(v), 1e-6f);
    }
    // Leaves room for at most 11 exact zeros among the 512 samples.
    EXPECT_GT(nonzero, 500);
}

TEST(SignalCore, NonFiniteInputIsTreatedAsSilenceAndTheChannelRecovers) {
    const double inf = std::numeric_limits<double>::infinity();
    // Beyond 1e300 a double sample would overflow the cascade; it counts as zero too.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e306, -std::numeric_limits<double>::max()}) {
        auto a = makeCore(), b = makeCore();
        Stereo<double> in(400, 6), out(400), zeroed(400, 6), outZeroed(400);
        // Covers the very first sample, two in a row and one much later, after the state has built
        // up.
        for (int i : {0, 17, 18, 200}) {
            in.l[i] = bad;
            in.r[i] = bad;
            zeroed.l[i] = 0.0;
            zeroed.r[i] = 0.0;
        }
        process(*a, in, out, 400, 44100);
        // Both cores need equal noise words, because a zero input is itself turned into low noise.
        process(*b, zeroed, outZeroed, 400, 44100);
        // NaN equals nothing, so this also fails if a NaN reaches both outputs.
        EXPECT_EQ(out.l, outZeroed.l) << bad;
        EXPECT_EQ(out.r, outZeroed.r) << bad;
        EXPECT_TRUE(sameChannels(*a, *b)) << bad;
        for (double v : out.l) ASSERT_TRUE(std::isfinite(v)) << bad;
    }
    auto c = makeCore();
    Stereo<float> in(64, 7), out(64);
    // The float path gets its bad samples at different places in the two channels, so each has to
    // recover by itself.
    in.l[3] = std::numeric_limits<float>::quiet_NaN();
    in.r[5] = std::numeric_limits<float>::infinity();
    process(*c, in, out, 64, 48000);
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(std::isfinite(out.l[i]) && std::isfinite(out.r[i])) << i;
}

TEST(SignalCore, LowRatesStayFiniteAndBounded) {
    for (double rate : {8000.0, 11025.0, 16000.0, 22050.0}) {
        auto core = makeCore();
        core->parameters.set(1, 1.0f);  // all 15 stages at full drive
        Stereo<float> out(1024);
        double peak = 0.0;
        // About three seconds at each rate, in whole blocks: at 8000 Hz, 24000 / 1024 gives 23.
        for (int block = 0; block < 3 * int(rate) / 1024; ++block) {
            // A new seed for each block keeps the noise from repeating with the block length.
            Stereo<float> in(1024, 100 + block, 1.0f);
            process(*core, in, out, 1024, rate);
            for (int i = 0; i < 1024; ++i) {
                ASSERT_TRUE(std::isfinite(out.l[i])) << rate << " Hz, block " << block << ", sample " << i;
                peak = std::max(peak, double(std::fabs(out.l[i])));
            }
        }
        EXPECT_LT(peak, 4.0) << rate << " Hz";
    }
}

TEST(SignalCore, AbsurdRatesDoNotPoisonTheState) {
    // A host that once sets 1 GHz and then goes back to 48 kHz gets a working
    // plug-in back.
    auto core = makeCore();
    core->parameters.set(3, 1.0f);
    Stereo<double> out(4096);
    // The order matters: one core goes through all three rates, so the 48 kHz blocks start from
    // whatever state the extreme rates left behind.
    for (double rate : {1e9, 5e6, 48000.0}) {
        for (int block = 0; block < 20; ++block) {
            Stereo<double> in(4096, 50 + block, 1.0f);
            process(*core, in, out, 4096, rate);
            for (int i = 0; i < 4096; ++i)
                ASSERT_TRUE(std::isfinite(out.l[i]) && std::fabs(out.l[i]) < 4.0)
                    << rate << " Hz, block " << block << ", sample " << i << ": " << out.l[i];
        }
    }
}

TEST(SignalCore, OutputIsNeverSubnormal) {
    // Parameters in the smallest float range (stored bit for bit) silence the
    // high bands and trim the output to about 3e-11, so while a fresh state's
    // low bands build up the chain's output passes far below the smallest
    // normal float (and, at 384 kHz, double). Such samples come out as zero.
    const float tiny[kParameterCount] = {3.1389e-43f, 7.27668e-12f, 8.03561e-41f, 4.1317e-40f, 2.05712e-38f,
                                         1.0f,        1.0f,         1.0f,         1.0f,         0.7f};
    for (double rate : {44100.0, 384000.0}) {
        auto f = makeCore(), d = makeCore();
        for (int i = 0; i < kParameterCount; ++i) {
            f->parameters.set(i, tiny[i]);
            d->parameters.set(i, tiny[i]);
        }
        Stereo<float> fin(64, 3, 1.0f), fout(64);
        Stereo<double> din(64, 3, 1.0f), dout(64);
        process(*f, fin, fout, 64, rate);
        process(*d, din, dout, 64, rate);
        int flushed = 0;
        for (int i = 0; i < 64; ++i) {
            for (float v : {fout.l[i], fout.r[i]}) {
                EXPECT_NE(std::fpclassify(v), FP_SUBNORMAL) << rate << " Hz, float sample " << i << ": " << v;
                // Counts float zeros only, over both channels; the check after the loop uses them
                // to show that flushing really took place.
                flushed += v == 0.0f;
            }
            for (double v : {dout.l[i], dout.r[i]})
                EXPECT_NE(std::fpclassify(v), FP_SUBNORMAL) << rate << " Hz, double sample " << i << ": " << v;
        }
        if (rate == 44100.0) {
            EXPECT_GT(flushed, 0) << "the case no longer reaches the subnormal range";
        }
    }
    // Compares bits because -0.0f == 0.0f is true: a flushed negative value has to keep its sign.
    EXPECT_EQ(bitsOf(flushSubnormal(-1e-40f)), bitsOf(-0.0f));
    // The smallest normal number is the boundary and must pass unchanged.
    EXPECT_EQ(flushSubnormal(std::numeric_limits<float>::min()), std::numeric_limits<float>::min());
    EXPECT_EQ(bitsOf(flushSubnormal(4e-320)), bitsOf(0.0));
}

TEST(SignalCore, TheRateChangesOnlyTheCoefficients) {
    // Switching rates mid-stream continues the same state.
    auto a = makeCore(), b = makeCore();
    Stereo<double> in(128, 12), out(128);
    process(*a, in, out, 128, 44100);
    process(*a, in, out, 128, 96000);
    // Core b takes only the first block through the core; the loop below replays the second by
    // hand.
    process(*b, in, out, 128, 44100);
    ParameterValues p;
    p.fill(0.5f);
    const DerivedCoefficients k = deriveCoefficients(p, 96000);
    for (int i = 0; i < 128; ++i) {
        // The return value is dropped because only the state is compared. Each guard reads its
        // channel's word before that word advances; swapping the two would change the noise and
        // every later state.
        processChannelSample(b->left, k, guardInput(in.l[i], b->left.noise));
        advance(b->left.noise);
        processChannelSample(b->right, k, guardInput(in.r[i], b->right.noise));
        advance(b->right.noise);
        // Takes both words, so it runs once per frame, after both have advanced.
        separateWords(b->left.noise, b->right.noise);
    }
    EXPECT_TRUE(sameChannels(*a, *b));
}

}  // namespace
}  // namespace ferrowind
