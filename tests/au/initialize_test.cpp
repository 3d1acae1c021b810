// Initialize, uninitialize and reset as a host drives them: channel
// configurations, one kernel per channel, each reset before its first block.
//
// A kernel's reset seeds its word from the next rand() draw, so after
// srand(s) the kernels of an initialize take the first draws in channel
// order. A render that equals, bit for bit, cleared channels seeded from those
// draws shows that each kernel was there and was reset before it processed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "au_host.h"
#include "core/parameter_table.h"
#include "effect_component.h"

namespace ferrowind::testing {
namespace {

// Used for both the length of the noise and the length of the render, so each comparison covers
// the whole input.
constexpr UInt32 kFrames = 300;

// Renders once and compares with a reference computed from cleared channels. It must be the first
// render after the initialize or reset under test, and start must be the seed given to srand just
// before that call; an earlier render would leave state in the kernels that the reference does not
// have.
void expectFreshKernels(Host& host, const Format& f, unsigned start, const Channels& input,
                        const ParameterValues& values = defaultValues()) {
    ASSERT_EQ(host.render(kFrames), noErr);
    const Channels expected = referenceOutput(input, values, f.rate, seededWords(start, f.channels));
    // Checked before the loop, which indexes the output by channel.
    ASSERT_EQ(host.output.size(), f.channels);
    for (std::size_t c = 0; c < f.channels; ++c) EXPECT_EQ(firstDifference(expected[c], host.output[c], c), "");
}

// The draw that comes after `used` draws since srand(start).
int drawAfter(unsigned start, int used) {
    // This reseeds the global generator, so a test has to take its own rand() value before calling
    // here. With used = 2 the loop discards two draws and the third is returned; with used = 0 it
    // is the very first.
    std::srand(start);
    for (int i = 0; i < used; ++i) std::rand();
    return std::rand();
}

TEST(Initialize, MakesOneResetKernelPerChannel) {
    for (UInt32 channels : {1u, 2u, 6u}) {
        for (bool interleaved : {false, true}) {
            SCOPED_TRACE(::testing::Message() << channels << " channels, " << (interleaved ? "" : "non-") << "interleaved");
            Host host(effectComponent());
            const Format f{48000.0, channels, interleaved};
            ASSERT_EQ(host.setFormats(f), noErr);
            const Channels input = noiseChannels(channels, kFrames, 11);
            ASSERT_EQ(host.connectInput(input), noErr);
            std::srand(500 + channels);
            ASSERT_EQ(host.initialize(), noErr);
            // Reads where initialize left the sequence. With 2 channels the seed is 502, and only
            // if exactly two draws were consumed does this equal the third draw after that seed.
            const int next = std::rand();
            EXPECT_EQ(next, drawAfter(500 + channels, static_cast<int>(channels))) << "one seed draw a kernel";
            expectFreshKernels(host, f, 500 + channels, input);
        }
    }
}

TEST(Initialize, UnequalOrZeroChannelCountsAreRefused) {
    struct Case {
        UInt32 inputs;
        UInt32 outputs;
    };
    // The pair of zeros is equal and still refused, so equality alone is not what makes a
    // configuration valid.
    for (const Case& c : {Case{1, 2}, Case{2, 1}, Case{0, 0}, Case{2, 6}}) {
        SCOPED_TRACE(::testing::Message() << c.inputs << " in, " << c.outputs << " out");
        Host host(effectComponent());
        ASSERT_EQ(host.setFormat(kAudioUnitScope_Input, Format{44100.0, c.inputs, false}), noErr);
        ASSERT_EQ(host.setFormat(kAudioUnitScope_Output, Format{44100.0, c.outputs, false}), noErr);
        ASSERT_EQ(host.connectInput(noiseChannels(2, kFrames, 3)), noErr);
        std::srand(77);
        EXPECT_EQ(host.initialize(), kAudioUnitErr_FormatNotSupported);
        // If this is the first draw after the seed, the refused initialize consumed none.
        const int next = std::rand();
        EXPECT_EQ(next, drawAfter(77, 0)) << "no kernel was reset";
        EXPECT_EQ(host.render(64), kAudioUnitErr_Uninitialized) << "the unit stays uninitialized";
        // The formats can still be changed, and then it initializes.
        ASSERT_EQ(host.setFormats(Format{44100.0, 2, false}), noErr);
        EXPECT_EQ(host.initialize(), noErr);
    }
}

TEST(Initialize, BusesMustLayOutTheirChannelsAlike) {
    Host host(effectComponent());
    ASSERT_EQ(host.setFormat(kAudioUnitScope_Input, Format{44100.0, 2, true}), noErr);
    // With two channels the input is one buffer of alternating samples and the output two separate
    // buffers, so the formats differ although rate and channel count agree.
    ASSERT_EQ(host.setFormat(kAudioUnitScope_Output, Format{44100.0, 2, false}), noErr);
    EXPECT_EQ(host.initialize(), kAudioUnitErr_FormatNotSupported);
    // One channel is the same either way.
    ASSERT_EQ(host.setFormat(kAudioUnitScope_Input, Format{44100.0, 1, true}), noErr);
    ASSERT_EQ(host.setFormat(kAudioUnitScope_Output, Format{44100.0, 1, false}), noErr);
    EXPECT_EQ(host.initialize(), noErr);
}

TEST(Initialize, ASecondInitializeChangesNothing) {
    Host host(effectComponent());
    // Formats are not set on this host, so f has to describe the ones a new unit starts with.
    const Format f{44100.0, 2, false};
    const Channels input = noiseChannels(2, kFrames, 5);
    ASSERT_EQ(host.connectInput(input), noErr);
    std::srand(31);
    ASSERT_EQ(host.initialize(), noErr);
    // Had this call rebuilt or reset the kernels, they would hold the third and fourth draws after
    // the seed, and the reference made from the first two would not match.
    ASSERT_EQ(host.initialize(), noErr);
    expectFreshKernels(host, f, 31, input);
}

TEST(Initialize, UninitializeThenInitializeGivesFreshKernels) {
    Host host(effectComponent());
    const Format f{44100.0, 2, false};
    const Channels input = noiseChannels(2, kFrames, 9);
    ASSERT_EQ(host.connectInput(input), noErr);
    ASSERT_EQ(host.initialize(), noErr);
    // Leaves the kernels with state from 300 frames, so that kernels carried over to the next
    // initialize would show up as a difference.
    ASSERT_EQ(host.render(kFrames), noErr);
    ASSERT_EQ(host.uninitialize(), noErr);
    EXPECT_EQ(host.render(64), kAudioUnitErr_Uninitialized);
    ASSERT_EQ(host.uninitialize(), noErr) << "uninitializing twice is harmless";
    // Drops the first render's output, so that the comparison sees only what the new kernels
    // produce.
    host.output.clear();
    ASSERT_EQ(host.connectInput(input), noErr);
    std::srand(4242);
    ASSERT_EQ(host.initialize(), noErr);
    expectFreshKernels(host, f, 4242, input);
}

TEST(Initialize, ResetClearsAndReseedsEveryKernel) {
    Host host(effectComponent());
    const Format f{96000.0, 2, false};
    ASSERT_EQ(host.setFormats(f), noErr);
    const Channels input = noiseChannels(2, kFrames, 13);
    ASSERT_EQ(host.connectInput(input), noErr);
    ASSERT_EQ(host.initialize(), noErr);
    ASSERT_EQ(host.render(kFrames), noErr);
    host.output.clear();
    ASSERT_EQ(host.connectInput(input), noErr);
    // Seeded after initialize and the first render, so that the draws counted below are those of
    // the reset alone.
    std::srand(999);
    ASSERT_EQ(host.reset(), noErr);
    const int next = std::rand();
    EXPECT_EQ(next, drawAfter(999, 2)) << "one draw a kernel";
    expectFreshKernels(host, f, 999, input);
}

TEST(Initialize, ParameterValuesSurviveResetAndReinitialize) {
    Host host(effectComponent());
    ParameterValues values = defaultValues();
    // Both values differ from the default of 0.5 and are exact in binary (7/8 and 1/16), so they
    // can be compared for equality.
    values[2] = 0.875f;
    values[9] = 0.0625f;
    ASSERT_EQ(host.setParameters(values), noErr);
    const Channels input = noiseChannels(2, kFrames, 17);
    ASSERT_EQ(host.connectInput(input), noErr);
    ASSERT_EQ(host.initialize(), noErr);
    ASSERT_EQ(host.reset(), noErr);
    ASSERT_EQ(host.uninitialize(), noErr);
    // Only the last initialize matters for the seeds, so the draws taken by the earlier initialize
    // and reset need no accounting.
    std::srand(12);
    ASSERT_EQ(host.initialize(), noErr);
    for (AudioUnitParameterID id = 0; id < AudioUnitParameterID(ferrowind::kParameterCount); ++id) EXPECT_EQ(host.parameter(id), values[id]) << "ID " << id;
    // Passing the values to the reference shows that the new kernels process with them, beyond the
    // unit merely reporting them back.
    expectFreshKernels(host, Format{}, 12, input, values);
}

}  // namespace
}  // namespace ferrowind::testing
