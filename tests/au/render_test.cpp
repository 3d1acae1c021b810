// Rendering as a host and a validator drive it: rates and sizes, slicing,
// the render checks, interleaved and separate buffers, in place, silence and
// bypass. Every output is compared bit for bit with the reference processor run
// on cleared channels seeded as the unit seeds its kernels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "au_host.h"
#include "effect_component.h"
#include "support/signals.h"

namespace ferrowind::testing {
namespace {

// One test's setup, kept in one object so that both sides use the same values: prepare() seeds
// std::rand from start just before initializing the unit, and expectReference() derives the
// reference's noise words from the same start, format and input.
struct Prepared {
    Format format;
    unsigned start;
    Channels input;
};

// Formats, maximum slice, input and initialize, with the kernels seeded after srand(start).
void prepare(Host& host, const Prepared& p, UInt32 maxFrames = 0, Host::InputMode mode = Host::InputMode::FillGiven) {
    // The ASSERT macros return from the function they stand in, so this must return void, and a
    // failure here ends the helper while the calling test runs on.
    ASSERT_EQ(host.openResult, noErr);
    ASSERT_EQ(host.setFormats(p.format), noErr);
    // Zero keeps the unit's own maximum, which the refusal test below puts at 1156 frames.
    if (maxFrames) {
        ASSERT_EQ(host.setMaxFrames(maxFrames), noErr);
    }
    ASSERT_EQ(host.connectInput(p.input, mode), noErr);
    // Initializing draws the kernels' seeds from std::rand, so nothing that draws may come between
    // these two calls, or the words differ from seededWords(p.start, ...).
    std::srand(p.start);
    ASSERT_EQ(host.initialize(), noErr);
}

// Runs the reference over the whole of p.input in one go. host.output grows with successive
// renders, so the renders before this call must add up to exactly the input's length, in whatever
// slices.
void expectReference(const Host& host, const Prepared& p, const ParameterValues& values = defaultValues()) {
    const Channels expected = referenceOutput(p.input, values, p.format.rate, seededWords(p.start, p.format.channels));
    ASSERT_EQ(host.output.size(), expected.size());
    // firstDifference gives an empty string when the channels agree; otherwise the failure message
    // shows where they part.
    for (std::size_t c = 0; c < expected.size(); ++c) EXPECT_EQ(firstDifference(expected[c], host.output[c], c), "");
}

TEST(Render, TheValidatorsRatesAndSizes) {
    struct Case {
        UInt32 frames;
        double rate;
    };
    for (const Case& c : {Case{64, 22050.0}, Case{137, 96000.0}, Case{512, 44100.0}, Case{4096, 48000.0},
                          Case{4096, 192000.0}, Case{4096, 11025.0}}) {
        SCOPED_TRACE(::testing::Message() << c.frames << " frames at " << c.rate << " Hz");
        Host host(effectComponent());
        const Prepared p{Format{c.rate, 2, false}, 100, noiseChannels(2, c.frames, 21, 0.9f)};
        // The 4096-frame cases exceed the default maximum of 1156 and need it raised before
        // initialize; 64, 137 and 512 run with the default.
        prepare(host, p, c.frames > 1156 ? 4096 : 0);
        ASSERT_EQ(host.render(c.frames), noErr);
        // Checked apart from the reference, since a reference that went to infinity or NaN in the
        // same bits would still compare equal.
        for (const auto& channel : host.output)
            for (float v : channel) ASSERT_TRUE(std::isfinite(v));
        expectReference(host, p);
    }
}

// Filter and noise state must carry across render calls: 8 slices of 64 frames make the same 512.
// Both units are seeded with 7 right before their own initialize, so they start from equal
// kernels.
TEST(Render, SlicesOfSixtyFourEqualOneWholeRender) {
    const Prepared p{Format{44100.0, 2, false}, 7, noiseChannels(2, 512, 33)};
    Host whole(effectComponent());
    prepare(whole, p);
    ASSERT_EQ(whole.render(512), noErr);
    Host sliced(effectComponent());
    prepare(sliced, p);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(sliced.render(64), noErr);
    for (std::size_t c = 0; c < 2; ++c) EXPECT_EQ(firstDifference(whole.output[c], sliced.output[c], c), "");
    // Two units could agree and both be wrong; the reference rules that out, and for the whole
    // render too, as it equals the sliced one.
    expectReference(sliced, p);
}

TEST(Render, MoreFramesThanTheMaximumSliceAreRefused) {
    Host host(effectComponent());
    // The 2000 frames of input exceed the 1157 asked for, so a shortage of input cannot be the
    // reason for the refusal.
    prepare(host, Prepared{Format{}, 1, noiseChannels(2, 2000, 1)});
    EXPECT_EQ(host.render(1157), kAudioUnitErr_TooManyFramesToProcess);
    OSStatus last = noErr;
    ASSERT_EQ(host.getProperty(kAudioUnitProperty_LastRenderError, kAudioUnitScope_Global, 0, last), noErr);
    EXPECT_EQ(last, kAudioUnitErr_TooManyFramesToProcess);
    // The variable still holds the error from the first read, so this passes only if the second
    // read really writes noErr over it.
    ASSERT_EQ(host.getProperty(kAudioUnitProperty_LastRenderError, kAudioUnitScope_Global, 0, last), noErr);
    EXPECT_EQ(last, noErr) << "reading the last error clears it";
    EXPECT_EQ(host.pulls(), 0u) << "a refused render pulls no input";
    // The limit itself is allowed, and the refusal before it leaves the unit able to render.
    EXPECT_EQ(host.render(1156), noErr);
}

// Goes through the refusals one at a time, restoring what the previous step spoiled, so that a
// single thing is wrong in each call. The last call is valid and shows that the refusals left the
// unit usable.
TEST(Render, CallsThatCannotRenderAreRefused) {
    Host host(effectComponent());
    ASSERT_EQ(host.initialize(), noErr);
    EXPECT_EQ(host.render(64), kAudioUnitErr_NoConnection) << "no input callback";
    ASSERT_EQ(host.connectInput(noiseChannels(2, 64, 2)), noErr);
    // A null callback of size 0 disconnects the input, so the next render must fail as it did
    // before any callback was set.
    ASSERT_EQ(AudioUnitSetProperty(host.unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, nullptr,
                                   0),
              noErr)
        << "removing the callback";
    EXPECT_EQ(host.render(64), kAudioUnitErr_NoConnection);
    ASSERT_EQ(host.connectInput(noiseChannels(2, 64, 2)), noErr);

    float left[64], right[64];
    AudioTimeStamp stamp{};
    AudioUnitRenderActionFlags flags = 0;
    // The default format has separate channels, one buffer each: 64 floats of 4 bytes are 256
    // bytes, just enough for the 64-frame calls.
    BufferList two(2);
    two[0] = AudioBuffer{1, sizeof left, left};
    two[1] = AudioBuffer{1, sizeof right, right};
    // Element 1 does not exist on the output, which has a single bus. Calling AudioUnitRender
    // directly lets the test spoil one argument at a time.
    EXPECT_EQ(AudioUnitRender(host.unit, &flags, &stamp, 1, 64, two.get()), kAudioUnitErr_InvalidElement);
    EXPECT_EQ(AudioUnitRender(host.unit, &flags, nullptr, 0, 64, two.get()), kAudio_ParamError);
    EXPECT_EQ(AudioUnitRender(host.unit, &flags, &stamp, 0, 64, nullptr), kAudio_ParamError);
    BufferList one(1);
    // The byte count is right, so that the number of buffers is what gets refused: 32 frames of 2
    // channels at 4 bytes are 256 bytes, the size of left.
    one[0] = AudioBuffer{2, sizeof left, left};
    EXPECT_EQ(AudioUnitRender(host.unit, &flags, &stamp, 0, 32, one.get()), kAudio_ParamError) << "one buffer, two wanted";
    // 252 bytes hold 63 frames, one short of the 64 asked for.
    two[1].mDataByteSize = 63 * 4;
    EXPECT_EQ(AudioUnitRender(host.unit, &flags, &stamp, 0, 64, two.get()), kAudio_ParamError) << "a buffer too short";
    // A null pointer asks the unit to supply the memory. That is accepted for all buffers
    // together, as the in-place tests do, but not for one of two.
    two[1] = AudioBuffer{1, 0, nullptr};
    EXPECT_EQ(AudioUnitRender(host.unit, &flags, &stamp, 0, 64, two.get()), kAudio_ParamError)
        << "some buffers given and some left to the unit";
    two[1] = AudioBuffer{1, sizeof right, right};
    EXPECT_EQ(AudioUnitRender(host.unit, nullptr, &stamp, 0, 64, two.get()), noErr) << "no flags is no flags";
}

// Interleaved audio shares one buffer, with a channel's samples a whole frame apart: with 6
// channels, channel 3 of frame 2 lies at index 2 * 6 + 3 = 15. Six channels catch a stride fixed
// at 2.
TEST(Render, InterleavedBuffersCarryEveryChannelAtItsStride) {
    for (UInt32 channels : {2u, 6u}) {
        SCOPED_TRACE(::testing::Message() << channels << " channels");
        Host host(effectComponent());
        const Prepared p{Format{48000.0, channels, true}, 300 + channels, noiseChannels(channels, 400, 41)};
        prepare(host, p);
        ASSERT_EQ(host.render(400), noErr);
        expectReference(host, p);
    }
}

// Where the samples live must not change their values. The cases combine the in-place setting,
// output memory given by the host or left to the unit, and a callback that fills the buffers it is
// given or points the list at its own.
TEST(Render, InPlaceEqualsSeparateBuffers) {
    const Prepared p{Format{44100.0, 2, false}, 55, noiseChannels(2, 700, 61)};
    struct Case {
        const char* what;
        bool inPlace;
        bool hostBuffers;
        Host::InputMode mode;
    };
    for (const Case& c : {Case{"separate, host buffers", false, true, Host::InputMode::FillGiven},
                          Case{"in place, host buffers", true, true, Host::InputMode::FillGiven},
                          Case{"separate, unit buffers", false, false, Host::InputMode::FillGiven},
                          Case{"in place, unit buffers", true, false, Host::InputMode::FillGiven},
                          Case{"in place, input in the host's memory", true, true, Host::InputMode::OwnBuffers},
                          Case{"separate, input in the host's memory", false, false, Host::InputMode::OwnBuffers}}) {
        SCOPED_TRACE(c.what);
        Host host(effectComponent());
        ASSERT_EQ(host.setInPlace(c.inPlace), noErr);
        prepare(host, p, 0, c.mode);
        // Two renders of 350 use up the 700 frames, so the second one meets buffers already used
        // and kernels already running.
        for (int i = 0; i < 2; ++i) ASSERT_EQ(host.render(350, c.hostBuffers), noErr);
        expectReference(host, p);
    }
}

// Looks at addresses where the test before looks at samples. No setInPlace call comes first, so
// this also pins in-place processing as the default.
TEST(Render, InPlaceTheOutputTakesTheInputsBuffers) {
    Host host(effectComponent());
    prepare(host, Prepared{Format{}, 3, noiseChannels(2, 128, 71)}, 0, Host::InputMode::OwnBuffers);
    // Passing false leaves the output pointers to the unit, which is what lets it hand back the
    // input's memory.
    ASSERT_EQ(host.render(128, false), noErr);
    // The callback pointed the input at the host's own memory; the output is that memory.
    ASSERT_EQ(host.outputPointers.size(), 2u);
    for (std::size_t b = 0; b < 2; ++b) EXPECT_EQ(host.outputPointers[b], host.ownInputMemory().at(b).data());
    // Changed while initialized and effective at the next render; the callback still supplies its
    // own memory, so equal pointers would mean the setting was ignored.
    ASSERT_EQ(host.setInPlace(false), noErr);
    ASSERT_EQ(host.render(128, false), noErr);
    for (std::size_t b = 0; b < 2; ++b)
        EXPECT_NE(host.outputPointers[b], host.ownInputMemory().at(b).data()) << "not in place: the unit's own memory";
}

TEST(Render, SilentInputIsProcessedAndTheOutputNotFlaggedSilent) {
    const Channels zeros(2, std::vector<float>(256, 0.0f));
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "separate buffers");
        Host host(effectComponent());
        ASSERT_EQ(host.setInPlace(inPlace), noErr);
        const Prepared p{Format{}, 8, zeros};
        prepare(host, p);
        host.flagInputSilent(true);
        // Starts clear, so the flag could appear in the result only if the unit set it.
        host.renderFlags = 0;
        ASSERT_EQ(host.render(256), noErr);
        // The kernels write their low-level noise wherever the output is; the
        // flag would tell the host to drop it as zeros.
        EXPECT_EQ(host.renderFlags & kAudioUnitRenderAction_OutputIsSilence, 0u);
        // Must come before the next render, which would bring the output to 320 frames against an
        // input of 256.
        expectReference(host, p);
        host.flagInputSilent(false);
        // Set in advance this time, so the check fails unless the unit actively clears it.
        host.renderFlags = kAudioUnitRenderAction_OutputIsSilence;
        ASSERT_EQ(host.render(64), noErr);
        EXPECT_EQ(host.renderFlags & kAudioUnitRenderAction_OutputIsSilence, 0u) << "a live input clears the flag";
    }
}

// The 600 input frames fall into three stretches: 0 to 99 processed, 100 to 299 bypassed, 300 to
// 599 processed by kernels that start afresh.
TEST(Render, BypassPassesTheInputAndSwitchingItOffResets) {
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "separate buffers");
        Host host(effectComponent());
        ASSERT_EQ(host.setInPlace(inPlace), noErr);
        const Channels input = noiseChannels(2, 600, 81);
        prepare(host, Prepared{Format{}, 9, input});
        ASSERT_EQ(host.render(100), noErr);
        ASSERT_EQ(host.setBypass(true), noErr);
        // Drops the first 100 frames, so that index 0 of the output matches input frame 100.
        host.output.clear();
        ASSERT_EQ(host.render(200), noErr);
        for (std::size_t c = 0; c < 2; ++c) {
            const std::vector<float> passed(input[c].begin() + 100, input[c].begin() + 300);
            EXPECT_EQ(firstDifference(passed, host.output[c], c), "") << "the input unchanged";
        }
        // Off again while initialized: the kernels start over from the next draws.
        std::srand(123);
        // Leaving bypass resets the kernels, which draw new seeds; hence the srand just before it.
        ASSERT_EQ(host.setBypass(false), noErr);
        host.output.clear();
        ASSERT_EQ(host.render(300), noErr);
        const Channels rest{std::vector<float>(input[0].begin() + 300, input[0].end()),
                            std::vector<float>(input[1].begin() + 300, input[1].end())};
        // A fresh reference starting at frame 300 matches only if nothing survives from the first
        // 100 frames or the bypassed ones.
        const Channels expected = referenceOutput(rest, defaultValues(), 44100.0, seededWords(123, 2));
        for (std::size_t c = 0; c < 2; ++c) EXPECT_EQ(firstDifference(expected[c], host.output[c], c), "");
        // Switching it off when it is off resets nothing.
        std::srand(5);
        // A reset would use up draws. If none is made, the next std::rand is the first after
        // srand(5), the same as the one taken after seeding again below.
        ASSERT_EQ(host.setBypass(false), noErr);
        const int first = std::rand();
        std::srand(5);
        EXPECT_EQ(first, std::rand());
    }
}

TEST(Render, ValuesOutsideTheRangeReachTheCoreLimited) {
    Host host(effectComponent());
    ParameterValues values = defaultValues();
    values[0] = 7.0f;
    values[4] = -1.0f;
    // NaN compares false with everything, so a plain pair of range comparisons could let it
    // through to the samples.
    values[8] = std::nanf("");
    ASSERT_EQ(host.setParameters(values), noErr);
    const Prepared p{Format{}, 17, noiseChannels(2, 256, 91)};
    prepare(host, p);
    ASSERT_EQ(host.render(256), noErr);
    for (const auto& channel : host.output)
        for (float v : channel) ASSERT_TRUE(std::isfinite(v));
    // The reference gets the same raw values as the unit, so the two must limit them alike.
    expectReference(host, p, values);
    EXPECT_EQ(host.parameter(0), 7.0f) << "the stored value stays as the host wrote it";
}

TEST(Render, AParameterSetBetweenRendersTakesEffectAtTheNext) {
    Host host(effectComponent());
    const Prepared p{Format{}, 19, noiseChannels(2, 400, 93)};
    prepare(host, p);
    ASSERT_EQ(host.render(150), noErr);
    ParameterValues changed = defaultValues();
    changed[3] = 0.95f;
    ASSERT_EQ(host.setParameter(3, 0.95f), noErr);
    ASSERT_EQ(host.render(250), noErr);
    const std::vector<NoiseWord> words = seededWords(19, 2);
    for (std::size_t c = 0; c < 2; ++c) {
        // One reference object handles both stretches, so its state carries over frame 150 as the
        // unit's must; a new object for the second would expect a reset that a parameter change
        // does not cause.
        ReferenceChannel reference(words[c]);
        std::vector<float> expected = reference.process({p.input[c].begin(), p.input[c].begin() + 150}, defaultValues(), 44100.0);
        const std::vector<float> after = reference.process({p.input[c].begin() + 150, p.input[c].end()}, changed, 44100.0);
        expected.insert(expected.end(), after.begin(), after.end());
        EXPECT_EQ(firstDifference(expected, host.output[c], c), "");
    }
}

}  // namespace
}  // namespace ferrowind::testing
