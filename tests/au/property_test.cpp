// The properties a host reads and writes, and the property calls' rules on
// sizes, scopes and elements.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "au_host.h"
#include "effect_component.h"
#include "support/signals.h"

namespace ferrowind::testing {
namespace {

class Properties : public ::testing::Test {
protected:
    Host host{effectComponent()};

    // Reads a property that is expected to exist. A failure is recorded without stopping the test,
    // and whatever value holds is returned. For a property that holds a CF reference, the caller
    // must release the result.
    template <class T>
    T get(AudioUnitPropertyID id, AudioUnitScope scope = kAudioUnitScope_Global, AudioUnitElement element = 0) {
        T value{};
        EXPECT_EQ(host.getProperty(id, scope, element, value), noErr) << "property " << id;
        return value;
    }
};

TEST_F(Properties, LatencyAndTailAreZeroAtEveryRate) {
    // The rate can be changed repeatedly because the unit is not initialized in this test.
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        ASSERT_EQ(host.setFormats(Format{rate, 2, false}), noErr);
        EXPECT_EQ(bitsOf(get<Float64>(kAudioUnitProperty_Latency)), bitsOf(0.0)) << rate << " Hz";
        EXPECT_EQ(bitsOf(get<Float64>(kAudioUnitProperty_TailTime)), bitsOf(0.0)) << rate << " Hz";
    }
    UInt32 size = 0;
    Boolean writable = true;
    EXPECT_EQ(AudioUnitGetPropertyInfo(host.unit, kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, &size,
                                       &writable),
              noErr)
        << "the tail time is supported";
    // One Float64.
    EXPECT_EQ(size, 8u);
    EXPECT_FALSE(writable);
}

TEST_F(Properties, TheDefaultFormatIs44100HzStereoFloatNonInterleaved) {
    // The global scope is asked too: it answers with the same format although it has no stream of
    // its own in these tests.
    for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output, kAudioUnitScope_Global}) {
        const auto f = get<AudioStreamBasicDescription>(kAudioUnitProperty_StreamFormat, scope);
        EXPECT_EQ(f.mSampleRate, 44100.0) << "scope " << scope;
        EXPECT_EQ(f.mFormatID, kAudioFormatLinearPCM);
        // Float (0x1), packed (0x8) and non-interleaved (0x20).
        EXPECT_EQ(f.mFormatFlags, 0x29u);
        EXPECT_EQ(f.mBytesPerPacket, 4u);
        EXPECT_EQ(f.mFramesPerPacket, 1u);
        // In non-interleaved data, a frame's size covers one channel, so it stays 4 bytes although
        // there are two channels.
        EXPECT_EQ(f.mBytesPerFrame, 4u);
        EXPECT_EQ(f.mChannelsPerFrame, 2u);
        EXPECT_EQ(f.mBitsPerChannel, 32u);
        EXPECT_EQ(get<Float64>(kAudioUnitProperty_SampleRate, scope), 44100.0);
    }
    EXPECT_EQ(get<UInt32>(kAudioUnitProperty_ElementCount, kAudioUnitScope_Input), 1u);
    EXPECT_EQ(get<UInt32>(kAudioUnitProperty_ElementCount, kAudioUnitScope_Output), 1u);
    EXPECT_EQ(get<UInt32>(kAudioUnitProperty_InPlaceProcessing), 1u);
    EXPECT_EQ(get<UInt32>(kAudioUnitProperty_BypassEffect), 0u);
    EXPECT_EQ(get<UInt32>(kAudioUnitProperty_MaximumFramesPerSlice), 1156u);
}

TEST_F(Properties, FormatsChangeOnlyWhileUninitialized) {
    // Passes null for the size, which the call allows when only the writable flag is wanted.
    auto writable = [&](AudioUnitScope scope) {
        Boolean w = false;
        EXPECT_EQ(AudioUnitGetPropertyInfo(host.unit, kAudioUnitProperty_StreamFormat, scope, 0, nullptr, &w), noErr);
        return w != 0;
    };
    EXPECT_TRUE(writable(kAudioUnitScope_Input));
    EXPECT_TRUE(writable(kAudioUnitScope_Output));
    ASSERT_EQ(host.setFormats(Format{48000.0, 1, false}), noErr);
    ASSERT_EQ(host.initialize(), noErr);
    EXPECT_FALSE(writable(kAudioUnitScope_Input));
    EXPECT_FALSE(writable(kAudioUnitScope_Output));
    // While initialized, setting a format is refused only if it would change something, so a host
    // may safely repeat its setup.
    EXPECT_EQ(host.setFormat(kAudioUnitScope_Output, Format{48000.0, 1, false}), noErr) << "the same format is no change";
    EXPECT_EQ(host.setFormat(kAudioUnitScope_Output, Format{96000.0, 1, false}), kAudioUnitErr_PropertyNotWritable);
    // The sample rate is another way to the same stream format, so it must be locked along with
    // it.
    EXPECT_EQ(host.setProperty(kAudioUnitProperty_SampleRate, kAudioUnitScope_Input, 0, Float64{96000.0}),
              kAudioUnitErr_PropertyNotWritable);
    // The refused sets must leave the old rate in place.
    EXPECT_EQ(get<Float64>(kAudioUnitProperty_SampleRate, kAudioUnitScope_Output), 48000.0);
    ASSERT_EQ(host.uninitialize(), noErr);
    EXPECT_EQ(host.setProperty(kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0, Float64{96000.0}), noErr);
    // A rate set on its own shows up in the full format, so the two properties cannot disagree.
    EXPECT_EQ(get<AudioStreamBasicDescription>(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output).mSampleRate,
              96000.0);
}

// Each case takes a format the unit accepts and changes one aspect of it, so a refusal can be put
// down to that aspect. The second half checks the size, element and scope rules with a format that
// is itself valid.
TEST_F(Properties, FormatsOutsideWhatTheUnitProcessesAreRefused) {
    struct Case {
        const char* what;
        void (*change)(AudioStreamBasicDescription&);
    };
    const Case cases[] = {
        {"16-bit integer", [](AudioStreamBasicDescription& f) {
             // The width and the byte counts change together with the flags: 16 bits in 2 bytes is
             // a consistent integer format, so it is refused for its type and not for sizes that
             // disagree.
             f.mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
             f.mBitsPerChannel = 16;
             f.mBytesPerFrame = f.mBytesPerPacket = 2;
         }},
        {"big-endian float", [](AudioStreamBasicDescription& f) { f.mFormatFlags |= kAudioFormatFlagIsBigEndian; }},
        {"64-bit float", [](AudioStreamBasicDescription& f) {
             // Again the sizes agree, 64 bits in 8 bytes, leaving the width as the only ground for
             // refusal.
             f.mBitsPerChannel = 64;
             f.mBytesPerFrame = f.mBytesPerPacket = 8;
         }},
        {"not linear PCM", [](AudioStreamBasicDescription& f) { f.mFormatID = FourCharCodeOf("aac "); }},
        {"rate 0", [](AudioStreamBasicDescription& f) { f.mSampleRate = 0.0; }},
        {"rate -44100", [](AudioStreamBasicDescription& f) { f.mSampleRate = -44100.0; }},
        {"rate NaN", [](AudioStreamBasicDescription& f) { f.mSampleRate = std::nan(""); }},
        {"rate infinite", [](AudioStreamBasicDescription& f) { f.mSampleRate = HUGE_VAL; }},
        {"interleaved with a mono frame size", [](AudioStreamBasicDescription& f) {
             // Only the flag changes, so the frame size still covers one channel; interleaved
             // stereo float needs 2 * 4 = 8 bytes a frame.
             f.mFormatFlags &= ~kAudioFormatFlagIsNonInterleaved;
         }},
        {"two frames a packet", [](AudioStreamBasicDescription& f) { f.mFramesPerPacket = 2; }},
    };
    for (const Case& c : cases) {
        AudioStreamBasicDescription f = streamFormat(Format{});
        c.change(f);
        EXPECT_EQ(host.setProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, f),
                  kAudioUnitErr_FormatNotSupported)
            << c.what;
    }
    const AudioStreamBasicDescription good = streamFormat(Format{48000.0, 2, true});
    // The record is 40 bytes: an 8-byte rate and eight 4-byte fields. Without the last field 36
    // remain, while 35 cuts into the bits-per-channel field.
    EXPECT_EQ(AudioUnitSetProperty(host.unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &good, 35),
              kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(AudioUnitSetProperty(host.unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &good, 36),
              noErr)
        << "the reserved last field may be left off";
    EXPECT_EQ(host.setProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 1, good),
              kAudioUnitErr_InvalidElement);
    EXPECT_EQ(host.setProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Group, 0, good),
              kAudioUnitErr_InvalidScope);
}

TEST_F(Properties, MaximumFramesPerSliceChangesOnlyWhileUninitialized) {
    EXPECT_EQ(host.setMaxFrames(4096), noErr);
    EXPECT_EQ(get<UInt32>(kAudioUnitProperty_MaximumFramesPerSlice), 4096u);
    // The number would fit, but eight bytes are passed where the property holds four, and the size
    // alone gets it refused.
    const UInt64 wide = 512;
    EXPECT_EQ(host.setProperty(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, wide),
              kAudioUnitErr_InvalidPropertyValue);
    ASSERT_EQ(host.initialize(), noErr);
    // This property reports Initialized when locked, where the stream format reports
    // PropertyNotWritable. Hosts can see the difference, so the two must not be merged.
    EXPECT_EQ(host.setMaxFrames(512), kAudioUnitErr_Initialized);
    EXPECT_EQ(get<UInt32>(kAudioUnitProperty_MaximumFramesPerSlice), 4096u);
}

// Asks for several standard properties this unit does not offer, plus an ID outside that set.
// Info, get and set must all give the same answer, because hosts probe for optional features this
// way.
TEST_F(Properties, UnknownPropertiesAreInvalid) {
    for (AudioUnitPropertyID id : {kAudioUnitProperty_CPULoad, kAudioUnitProperty_SupportedNumChannels,
                                   kAudioUnitProperty_FactoryPresets, kAudioUnitProperty_CocoaUI,
                                   kAudioUnitProperty_GetUIComponentList, kAudioUnitProperty_ParameterClumpName,
                                   AudioUnitPropertyID{64000}}) {
        UInt32 size = 77;
        Boolean writable = true;
        EXPECT_EQ(AudioUnitGetPropertyInfo(host.unit, id, kAudioUnitScope_Global, 0, &size, &writable),
                  kAudioUnitErr_InvalidProperty)
            << "property " << id;
        // The size is cleared even on refusal, so a host that ignores the result does not go on
        // with its old 77.
        EXPECT_EQ(size, 0u);
        char data[64];
        size = sizeof data;
        EXPECT_EQ(AudioUnitGetProperty(host.unit, id, kAudioUnitScope_Global, 0, data, &size),
                  kAudioUnitErr_InvalidProperty);
        EXPECT_EQ(AudioUnitSetProperty(host.unit, id, kAudioUnitScope_Global, 0, data, 8), kAudioUnitErr_InvalidProperty)
            << "property " << id;
    }
}

TEST_F(Properties, BypassAndInPlaceAreWritableGlobalValues) {
    for (AudioUnitPropertyID id : {kAudioUnitProperty_BypassEffect, kAudioUnitProperty_InPlaceProcessing}) {
        UInt32 size = 0;
        Boolean writable = false;
        ASSERT_EQ(AudioUnitGetPropertyInfo(host.unit, id, kAudioUnitScope_Global, 0, &size, &writable), noErr);
        EXPECT_EQ(size, 4u);
        EXPECT_TRUE(writable);
        // Writes the opposite of the current state. Bypass starts at 0, gets 7 and reads back 1,
        // which shows that nonzero values are stored as one; in-place processing starts at 1, gets
        // 0 and reads back 0.
        const UInt32 before = get<UInt32>(id);
        EXPECT_EQ(host.setProperty(id, kAudioUnitScope_Global, 0, UInt32{before ? 0u : 7u}), noErr);
        EXPECT_EQ(get<UInt32>(id), before ? 0u : 1u) << "property " << id;
        EXPECT_EQ(AudioUnitGetPropertyInfo(host.unit, id, kAudioUnitScope_Input, 0, &size, &writable),
                  kAudioUnitErr_InvalidScope);
    }
}

TEST_F(Properties, ThePresentPresetStartsUntitledAndTakesAHostName) {
    auto preset = get<AUPreset>(kAudioUnitProperty_PresentPreset);
    EXPECT_EQ(preset.presetNumber, -1);
    EXPECT_TRUE(CFEqual(preset.presetName, CFSTR("Untitled")));
    // A get hands out a reference that the caller owns, so each successful read of the preset here
    // is paired with a release.
    CFRelease(preset.presetName);

    CFStringRef name = CFStringCreateWithCString(kCFAllocatorDefault, "Warm bus", kCFStringEncodingUTF8);
    // Negative numbers mark presets that are not factory ones, and the exact number is kept, not
    // turned into -1.
    EXPECT_EQ(host.setProperty(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, AUPreset{-3, name}), noErr);
    CFRelease(name);  // the unit keeps its own reference
    preset = get<AUPreset>(kAudioUnitProperty_PresentPreset);
    EXPECT_EQ(preset.presetNumber, -3);
    EXPECT_TRUE(CFEqual(preset.presetName, CFSTR("Warm bus")));
    CFRelease(preset.presetName);

    EXPECT_EQ(host.setProperty(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, AUPreset{0, CFSTR("x")}),
              kAudioUnitErr_InvalidPropertyValue)
        << "there are no factory presets";
    // The number is acceptable here, so the missing name is what gets it refused.
    EXPECT_EQ(host.setProperty(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, AUPreset{-1, nullptr}),
              kAudioUnitErr_InvalidPropertyValue);
}

// Walks through the size argument of get and set, which is both input and output for a get. Null
// data makes it a pure query, a short buffer gives a partial copy, and a size of zero with real
// data is an error.
TEST_F(Properties, GetPropertySizeRules) {
    AudioStreamBasicDescription f{};
    EXPECT_EQ(AudioUnitGetProperty(host.unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &f, nullptr),
              kAudio_ParamError);
    // Too small for anything, yet harmless: with no data pointer the incoming size is ignored and
    // only written.
    UInt32 size = 3;
    EXPECT_EQ(AudioUnitGetProperty(host.unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, nullptr, &size),
              noErr);
    EXPECT_EQ(size, sizeof f) << "no data pointer asks for the size";
    size = 0;
    EXPECT_EQ(AudioUnitGetProperty(host.unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &f, &size),
              kAudio_ParamError);
    // A shorter buffer gets the first bytes and keeps its size.
    Float64 rateOnly = 0.0;
    size = sizeof rateOnly;
    // The rate is the first field of the format record, so its eight bytes arrive whole in a
    // buffer of that length.
    EXPECT_EQ(AudioUnitGetProperty(host.unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &rateOnly,
                                   &size),
              noErr);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(rateOnly, 44100.0);
    // But a reference is never cut in two.
    UInt16 half = 0;
    size = sizeof half;
    // Class info is returned as a reference to an object. Two bytes of a pointer would be useless,
    // and the caller could not release the object, so the short copy allowed for plain data is
    // refused.
    EXPECT_EQ(AudioUnitGetProperty(host.unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &half, &size),
              kAudio_ParamError);
    EXPECT_EQ(size, 0u);
    // A set needs both a value and a size, or neither (a removal).
    EXPECT_EQ(AudioUnitSetProperty(host.unit, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, nullptr, 4),
              kAudio_ParamError);
    UInt32 one = 1;
    EXPECT_EQ(AudioUnitSetProperty(host.unit, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &one, 0),
              kAudio_ParamError);
    for (AudioUnitPropertyID id : {kAudioUnitProperty_Latency, kAudioUnitProperty_TailTime,
                                   kAudioUnitProperty_ParameterList, kAudioUnitProperty_ElementCount}) {
        // An element count is four bytes and the list forty, so an eight-byte value does not fit
        // them all; NotWritable still comes first, before any complaint about the size.
        Float64 v = 1.0;
        EXPECT_EQ(host.setProperty(id, kAudioUnitScope_Global, 0, v), kAudioUnitErr_PropertyNotWritable) << id;
    }
}

// Follows a name from unset, through set and refused, to removed. An element without a name
// answers PropertyNotInUse and not an empty string, so a host can tell the two apart.
TEST_F(Properties, ElementsTakeNames) {
    CFStringRef name = nullptr;
    EXPECT_EQ(host.getProperty(kAudioUnitProperty_ElementName, kAudioUnitScope_Input, 0, name),
              kAudioUnitErr_PropertyNotInUse);
    EXPECT_EQ(host.setProperty(kAudioUnitProperty_ElementName, kAudioUnitScope_Input, 0, CFSTR("Guitar")), noErr);
    ASSERT_EQ(host.getProperty(kAudioUnitProperty_ElementName, kAudioUnitScope_Input, 0, name), noErr);
    EXPECT_TRUE(CFEqual(name, CFSTR("Guitar")));
    // The get gave this test a reference of its own.
    CFRelease(name);
    EXPECT_EQ(host.setProperty(kAudioUnitProperty_ElementName, kAudioUnitScope_Input, 1, CFSTR("x")),
              kAudioUnitErr_InvalidElement);
    CFNumberRef notAString = nullptr;
    {
        SInt32 v = 1;
        // A CFNumber reference has the same size as a string reference, so a check of the size
        // would let it through; the unit has to look at the object's type.
        notAString = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &v);
    }
    EXPECT_EQ(host.setProperty(kAudioUnitProperty_ElementName, kAudioUnitScope_Input, 0, notAString),
              kAudioUnitErr_InvalidPropertyValue);
    CFRelease(notAString);
    // Null with size 0 is the removal form of a set, unlike null with size 4, which is an error.
    EXPECT_EQ(AudioUnitSetProperty(host.unit, kAudioUnitProperty_ElementName, kAudioUnitScope_Input, 0, nullptr, 0),
              noErr)
        << "removing the name";
    EXPECT_EQ(host.getProperty(kAudioUnitProperty_ElementName, kAudioUnitScope_Input, 0, name),
              kAudioUnitErr_PropertyNotInUse);
}

}  // namespace
}  // namespace ferrowind::testing
