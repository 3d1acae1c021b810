// Parameter events scheduled for the next render: they split it into slices,
// each a separate block for every kernel, and take effect from their slice.
#include <gtest/gtest.h>

#include <cstdlib>

#include "au_host.h"
#include "effect_component.h"

namespace ferrowind::testing {
namespace {

// No test renders more frames than this in total, whether in one render or in two of 128. The
// input is twice as long, so the callback never reaches its end and never pads with zeros.
constexpr UInt32 kFrames = 256;

// Zero initialization leaves the element at 0, the one global element. The offset counts frames
// from the start of the next render.
AudioUnitParameterEvent immediate(AudioUnitParameterID id, UInt32 offset, float value) {
    AudioUnitParameterEvent e{};
    e.scope = kAudioUnitScope_Global;
    e.parameter = id;
    e.eventType = kParameterEvent_Immediate;
    e.eventValues.immediate.bufferOffset = offset;
    e.eventValues.immediate.value = value;
    return e;
}

// The start is signed, unlike an immediate event's offset. The end value is reached at start +
// duration, so a ramp from 64 that lasts 128 frames ends at 192.
AudioUnitParameterEvent ramp(AudioUnitParameterID id, SInt32 start, UInt32 duration, float from, float to) {
    AudioUnitParameterEvent e{};
    e.scope = kAudioUnitScope_Global;
    e.parameter = id;
    e.eventType = kParameterEvent_Ramped;
    e.eventValues.ramp = {start, duration, from, to};
    return e;
}

// One segment of a render: frames [begin, end) processed with these values.
struct Segment {
    // Positions count from the first render of the test, because host_.output grows from render to
    // render. After a render of 128 frames the next one begins at 128.
    UInt32 begin;
    UInt32 end;
    ParameterValues values;
};

class Scheduled : public ::testing::Test {
protected:
    void SetUp() override {
        input_ = noiseChannels(2, kFrames * 2, 101);
        ASSERT_EQ(host_.connectInput(input_), noErr);
        // The seed has to be set before initialize for the channels to start from the noise words
        // that seededWords(2024, 2) draws for the reference.
        std::srand(2024);
        ASSERT_EQ(host_.initialize(), noErr);
    }

    // The reference for segments processed one after the other on each channel.
    void expectSegments(const std::vector<Segment>& segments) {
        const std::vector<NoiseWord> words = seededWords(2024, 2);
        for (std::size_t c = 0; c < 2; ++c) {
            // One reference serves all segments of a channel, so filter state and noise run on
            // across the slice borders. A new one per segment would restart both.
            ReferenceChannel reference(words[c]);
            std::vector<float> expected;
            for (const Segment& s : segments) {
                // Each segment is a call of its own because process derives its coefficients once
                // per call.
                const auto part = reference.process({input_[c].begin() + s.begin, input_[c].begin() + s.end}, s.values,
                                                    44100.0);
                expected.insert(expected.end(), part.begin(), part.end());
            }
            // The lengths are compared too, so the segments must cover every frame rendered so
            // far, without gaps.
            EXPECT_EQ(firstDifference(expected, host_.output[c], c), "");
        }
    }

    Host host_{effectComponent()};
    Channels input_;
};

// Works on a copy, so calls can be nested to change several parameters and the base values stay
// usable.
ParameterValues with(ParameterValues v, AudioUnitParameterID id, float value) {
    v[id] = value;
    return v;
}

TEST_F(Scheduled, AnEventMidBufferTakesEffectFromItsSlice) {
    const AudioUnitParameterEvent e = immediate(0, 100, 0.9f);
    ASSERT_EQ(AudioUnitScheduleParameters(host_.unit, &e, 1), noErr);
    ASSERT_EQ(host_.render(kFrames), noErr);
    const ParameterValues before = defaultValues();
    expectSegments({{0, 100, before}, {100, kFrames, with(before, 0, 0.9f)}});
    EXPECT_EQ(host_.parameter(0), 0.9f);
}

TEST_F(Scheduled, EventsSplitInOffsetOrderAndKeepTheHostsOrderAtOneOffset) {
    // The array is deliberately out of offset order: 200, 0, 60, 60. The event at 0 starts the
    // first slice and leaves no empty one before it.
    const AudioUnitParameterEvent events[] = {immediate(2, 200, 0.7f), immediate(5, 0, 0.25f),
                                              immediate(2, 60, 0.1f), immediate(2, 60, 0.3f)};
    ASSERT_EQ(AudioUnitScheduleParameters(host_.unit, events, 4), noErr);
    ASSERT_EQ(host_.render(kFrames), noErr);
    const ParameterValues a = with(defaultValues(), 5, 0.25f);
    const ParameterValues b = with(a, 2, 0.3f);  // the later of the two at frame 60
    const ParameterValues c = with(a, 2, 0.7f);
    expectSegments({{0, 60, a}, {60, 200, b}, {200, kFrames, c}});
}

TEST_F(Scheduled, EventsAreForTheNextRenderOnly) {
    const AudioUnitParameterEvent e = immediate(1, 50, 0.8f);
    ASSERT_EQ(AudioUnitScheduleParameters(host_.unit, &e, 1), noErr);
    // If the event were kept, it would strike again at frame 50 of the second render, which is
    // frame 178 overall, and replace the 0.2 set in between.
    ASSERT_EQ(host_.render(128), noErr);
    // A value the host sets afterwards is not undone by the spent event.
    ASSERT_EQ(host_.setParameter(1, 0.2f), noErr);
    ASSERT_EQ(host_.render(128), noErr);
    const ParameterValues d = defaultValues();
    expectSegments({{0, 50, d}, {50, 128, with(d, 1, 0.8f)}, {128, 256, with(d, 1, 0.2f)}});
}

TEST_F(Scheduled, AnEventAtOrPastTheEndHoldsFromTheNextRender) {
    // Offset 128 is one past the last frame, 127, of the render that follows.
    const AudioUnitParameterEvent e = immediate(4, 128, 0.6f);
    ASSERT_EQ(AudioUnitScheduleParameters(host_.unit, &e, 1), noErr);
    ASSERT_EQ(host_.render(128), noErr);
    // The value is already readable here although no frame has been processed with it.
    EXPECT_EQ(host_.parameter(4), 0.6f);
    ASSERT_EQ(host_.render(128), noErr);
    const ParameterValues d = defaultValues();
    expectSegments({{0, 128, d}, {128, 256, with(d, 4, 0.6f)}});
}

TEST_F(Scheduled, ARampGivesEachSliceItsValueThereAndItsEndValueAfter) {
    // A ramp over frames 64..192 with an event splitting it at 128.
    const AudioUnitParameterEvent events[] = {ramp(7, 64, 128, 0.5f, 1.0f), immediate(3, 128, 0.4f)};
    ASSERT_EQ(AudioUnitScheduleParameters(host_.unit, events, 2), noErr);
    ASSERT_EQ(host_.render(kFrames), noErr);
    const ParameterValues d = defaultValues();
    const ParameterValues atStart = with(d, 7, 0.5f);
    // Frame 128 is (128 - 64) / 128 = half way along the ramp, so the slice gets 0.5 + 0.5 * 0.5 =
    // 0.75 and holds it until 192.
    const ParameterValues atHalf = with(with(d, 7, 0.75f), 3, 0.4f);
    const ParameterValues atEnd = with(with(d, 7, 1.0f), 3, 0.4f);
    expectSegments({{0, 64, d}, {64, 128, atStart}, {128, 192, atHalf}, {192, kFrames, atEnd}});
}

TEST_F(Scheduled, EventsTheUnitCannotApplyAreRefusedWhole) {
    // The first event is valid and only the second names an ID outside 0 to 9, so this shows that
    // the valid one is dropped as well.
    const AudioUnitParameterEvent badID[] = {immediate(0, 10, 0.9f), immediate(10, 20, 0.9f)};
    EXPECT_EQ(AudioUnitScheduleParameters(host_.unit, badID, 2), kAudioUnitErr_InvalidParameter);
    AudioUnitParameterEvent badScope = immediate(0, 10, 0.9f);
    badScope.scope = kAudioUnitScope_Group;
    EXPECT_EQ(AudioUnitScheduleParameters(host_.unit, &badScope, 1), kAudioUnitErr_InvalidScope);
    AudioUnitParameterEvent badType = immediate(0, 10, 0.9f);
    badType.eventType = 3;
    EXPECT_EQ(AudioUnitScheduleParameters(host_.unit, &badType, 1), kAudio_ParamError);
    EXPECT_EQ(AudioUnitScheduleParameters(host_.unit, nullptr, 1), kAudio_ParamError);
    // Every event in the list is valid by itself; it is their number that gets the call refused.
    std::vector<AudioUnitParameterEvent> tooMany(257, immediate(0, 10, 0.9f));
    EXPECT_EQ(AudioUnitScheduleParameters(host_.unit, tooMany.data(), 257), kAudio_ParamError);
    // One render after all the refusals is enough to show an event kept from any of them, as the
    // valid ones would set parameter 0 to 0.9 at frame 10.
    ASSERT_EQ(host_.render(kFrames), noErr);
    EXPECT_EQ(host_.parameter(0), 0.5f) << "no event of a refused call was kept";
    expectSegments({{0, kFrames, defaultValues()}});
}

}  // namespace
}  // namespace ferrowind::testing
