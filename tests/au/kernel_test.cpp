// One kernel driven directly, as the platform drives it, and compared with
// the left channel of the VST float path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "au/ferrowind.h"
#include "au_host.h"
#include "core/signal_core.h"
#include "effect_component.h"
#include "support/signals.h"

namespace ferrowind::testing {
namespace {

using au::Ferrowind;

// Runs kernels outside the unit's render path: the fixture opens a unit without initializing it,
// and the tests build their own kernels on its effect, each starting from a known word. Outputs
// are compared with a ReferenceChannel or a SignalCore that starts from the same word. Process
// takes no rate or parameter values, so a test sets them on host_ before calling it. The sentinel
// fills buffers to show which samples were left unwritten.
constexpr float kSentinel = -1234.5f;

// effect_ is borrowed from the unit that host_ opened. Kernels are locals of a test and so are
// destroyed before host_, which keeps the effect they were built on alive long enough.
class Kernel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(host_.openResult, noErr);
        // The storage must be the address of the Ferrowind object itself, since reinterpret_cast
        // neither checks the type nor adjusts the pointer.
        effect_ = reinterpret_cast<Ferrowind*>(GetComponentInstanceStorage(host_.unit));
        ASSERT_NE(effect_, nullptr);
    }

    // A kernel of the open effect, reset after srand(start).
    std::unique_ptr<Ferrowind::FerrowindKernel> freshKernel(unsigned start) {
        auto kernel = std::make_unique<Ferrowind::FerrowindKernel>(effect_);
        // Seeding after the constructor leaves the first draw to Reset, so the kernel's word
        // equals seededWords(start, 1)[0].
        std::srand(start);
        kernel->Reset();
        return kernel;
    }

    Host host_{effectComponent()};
    Ferrowind* effect_ = nullptr;
};

TEST_F(Kernel, StrideTwoReadsAndWritesOnlyItsChannel) {
    const std::vector<float> mine = noiseBlock(5, 200);
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "separate buffers");
        // Channel 1 of an interleaved pair; channel 0 holds values that would
        // change the result if they were read.
        std::vector<float> source(400), destination(400, kSentinel);
        // The kernel may touch indexes 1, 3 and so on up to 399. A NaN read from channel 0 would
        // spread through the arithmetic, and 1e30 would swamp it.
        for (std::size_t n = 0; n < 200; ++n) {
            source[2 * n] = n % 2 ? std::nanf("") : 1e30f;
            source[2 * n + 1] = mine[n];
        }
        std::vector<float>& out = inPlace ? source : destination;
        // Copied before Process, because in place the same buffer is written. It then holds NaN,
        // which does not equal itself, so firstDifference has to compare bits.
        const std::vector<float> otherChannel = [&] {
            std::vector<float> v;
            for (std::size_t n = 0; n < 200; ++n) v.push_back(out[2 * n]);
            return v;
        }();
        auto kernel = freshKernel(61);
        bool silence = false;
        kernel->Process(source.data() + 1, out.data() + 1, 200, 2, silence);

        std::vector<float> written, untouched;
        for (std::size_t n = 0; n < 200; ++n) {
            written.push_back(out[2 * n + 1]);
            untouched.push_back(out[2 * n]);
        }
        EXPECT_EQ(firstDifference(otherChannel, untouched, 0), "") << "the even samples are left alone";
        ReferenceChannel reference(seededWords(61, 1)[0]);
        EXPECT_EQ(firstDifference(reference.process(mine, defaultValues(), 44100.0), written, 1), "");
    }
}

TEST_F(Kernel, ZeroFramesWriteNothingAndChangeNoState) {
    auto kernel = freshKernel(62);
    std::vector<float> source = noiseBlock(6, 128), destination(128, kSentinel);
    bool silence = false;
    kernel->Process(source.data(), destination.data(), 0, 1, silence);
    EXPECT_EQ(firstDifference(std::vector<float>(128, kSentinel), destination, 0), "");
    // This call is the check on state: had the one with 0 frames moved the word or the history,
    // these 128 samples would not equal a reference that starts fresh.
    kernel->Process(source.data(), destination.data(), 128, 1, silence);
    ReferenceChannel reference(seededWords(62, 1)[0]);
    EXPECT_EQ(firstDifference(reference.process(source, defaultValues(), 44100.0), destination, 0), "");
}

TEST_F(Kernel, InPlaceEqualsSeparateBuffers) {
    std::vector<float> input = noiseBlock(7, 300);
    std::vector<float> separate(300);
    bool silence = false;
    // The run into a separate buffer goes first, because the in-place run overwrites input. Both
    // kernels are seeded with 63 and so start from one word.
    freshKernel(63)->Process(input.data(), separate.data(), 300, 1, silence);
    freshKernel(63)->Process(input.data(), input.data(), 300, 1, silence);
    EXPECT_EQ(firstDifference(separate, input, 0), "");
}

// The block is noise, so a flag that comes in true must stay true even though the samples are not
// silent.
TEST_F(Kernel, TheSilenceFlagIsLeftAsItCame) {
    std::vector<float> samples = noiseBlock(8, 64);
    for (bool in : {false, true}) {
        bool silence = in;
        freshKernel(64)->Process(samples.data(), samples.data(), 64, 1, silence);
        EXPECT_EQ(silence, in);
    }
}

// The flag says silence on entry, yet 256 non-zero samples must come out: it is no leave to skip
// the work. The bound of 1e-6 is 120 dB below full scale.
TEST_F(Kernel, DigitalSilenceComesOutAsLowLevelNoise) {
    std::vector<float> samples(256, 0.0f);
    bool silence = true;
    freshKernel(65)->Process(samples.data(), samples.data(), 256, 1, silence);
    int nonZero = 0;
    for (float v : samples) {
        nonZero += v != 0.0f;
        EXPECT_LT(std::fabs(v), 1e-6f);
    }
    EXPECT_EQ(nonZero, 256);
}

// The kernel against the left channel of SignalCore::processFloatBlock with
// the same input, values, rate and starting word. Only the extended-precision
// series and dither may move a sample, by a unit in the last place at most.
TEST_F(Kernel, EqualsTheLeftChannelOfTheFloatPathButForLastBits) {
    struct Case {
        const char* what;
        double rate;
        ParameterValues values;
    };
    ParameterValues loud = defaultValues();
    loud[0] = 1.0f;  // fifteen stages, full drive
    ParameterValues trimmed = defaultValues();
    trimmed[6] = 0.2f;
    trimmed[1] = 0.8f;
    ParameterValues spread = {0.1f, 0.9f, 0.3f, 0.7f, 0.5f, 0.6f, 0.4f, 0.95f, 0.05f, 0.55f};
    const Case cases[] = {{"defaults, 44.1 kHz", 44100.0, defaultValues()},
                          {"A at 1, 96 kHz", 96000.0, loud},
                          {"trimmed, 48 kHz", 48000.0, trimmed},
                          {"spread, 22.05 kHz", 22050.0, spread}};
    constexpr std::size_t frames = 4096;
    int differing = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(host_.setFormats(Format{c.rate, 2, false}), noErr);
        ASSERT_EQ(host_.setParameters(c.values), noErr);
        const std::vector<float> left = noiseBlock(9, frames, 1.5f);
        const std::vector<float> right = noiseBlock(10, frames, 1.5f);

        // A new core for each case starts with clear history, as the kernel does after Reset; a
        // reused one would carry the case before into this one.
        auto core = std::make_unique<SignalCore>();
        for (int i = 0; i < kParameterCount; ++i) core->parameters.set(i, c.values[i]);
        core->left.noise = seededWords(66, 1)[0];
        std::vector<float> vstLeft(frames), vstRight(frames);
        const float* in[2] = {left.data(), right.data()};
        float* out[2] = {vstLeft.data(), vstRight.data()};
        core->processFloatBlock(in, out, static_cast<std::int32_t>(frames), c.rate);

        std::vector<float> au(frames);
        bool silence = false;
        freshKernel(66)->Process(left.data(), au.data(), static_cast<UInt32>(frames), 1, silence);
        for (std::size_t n = 0; n < frames; ++n) {
            // The gap between the sample's magnitude and the next float above it. At 0.5 that is
            // 2^-24, about 6e-8; at 0 it is the smallest denormal, so the tolerance shrinks with
            // the sample.
            const float ulp = std::nextafter(std::fabs(vstLeft[n]), INFINITY) - std::fabs(vstLeft[n]);
            ASSERT_LE(std::fabs(au[n] - vstLeft[n]), ulp)
                << "sample " << n << ": VST left " << vstLeft[n] << " (0x" << std::hex << bitsOf(vstLeft[n])
                << "), kernel " << au[n] << " (0x" << bitsOf(au[n]) << ")" << std::dec;
            // Feeds only the printed line, out of 4 * 4096 = 16384 samples; a difference within
            // the limit does not fail the test.
            differing += au[n] != vstLeft[n];
        }
    }
    std::printf("[          ] %d of %zu samples differ by one unit in the last place\n", differing,
                frames * std::size(cases));
}

// With a parameter at 0 the output shaper gets zero, so every output sample
// is the dither of that frame's word alone: the outputs spell out the words.
TEST_F(Kernel, AdvancesItsWordOnceAFrameAsTheLeftWordDoes) {
    ParameterValues values = defaultValues();
    values[5] = 0.0f;
    ASSERT_EQ(host_.setParameters(values), noErr);
    constexpr std::size_t frames = 2000;
    const std::vector<float> input = noiseBlock(12, frames);
    const NoiseWord start = seededWords(67, 1)[0];

    std::vector<float> au(frames);
    bool silence = false;
    freshKernel(67)->Process(input.data(), au.data(), static_cast<UInt32>(frames), 1, silence);

    auto core = std::make_unique<SignalCore>();
    for (int i = 0; i < kParameterCount; ++i) core->parameters.set(i, values[i]);
    core->left.noise = start;
    core->right.noise = start;  // equal words: the separation step fires on the right every frame
    std::vector<float> vstLeft(frames), vstRight(frames);
    const float* in[2] = {input.data(), input.data()};
    float* out[2] = {vstLeft.data(), vstRight.data()};
    core->processFloatBlock(in, out, static_cast<std::int32_t>(frames), 44100.0);

    NoiseWord word = start;
    std::vector<float> expectedAU, expectedVST;
    // The extended dither works on a copy, so both dithers of a frame start from the same word and
    // only ditherToFloat moves word on. After 2000 rounds word is where the core's left word must
    // stand.
    for (std::size_t n = 0; n < frames; ++n) {
        NoiseWord forAU = word;
        expectedAU.push_back(ditherToFloatExtended(0.0, forAU));
        expectedVST.push_back(ditherToFloat(0.0, word));
    }
    EXPECT_EQ(firstDifference(expectedAU, au, 0), "");
    EXPECT_EQ(firstDifference(expectedVST, vstLeft, 0), "");
    EXPECT_EQ(core->left.noise, word) << "the left word advanced once a frame";
}

}  // namespace
}  // namespace ferrowind::testing
