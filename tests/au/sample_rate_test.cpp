// An effect renders at one rate: the built bundle refuses to initialize with
// its input and output at different rates, however they came to differ (the
// stream formats, the sample-rate property, a connection to another unit), and
// while initialized no change can make them differ, as formats are not
// writable then. A refusal changes nothing: not the formats, not the
// connection, not the kernels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "loaded_bundle.h"

namespace ferrowind::testing {
namespace {

// Length of a full render here. Inputs hold one such render, or two where a test renders before
// and after the attempted changes.
constexpr UInt32 kFrames = 300;

// Returns a value, so it can't use ASSERT; if the read fails, the 0.0 it returns matches none of
// the rates expected below.
Float64 rateOf(Host& host, AudioUnitScope scope) {
    Float64 rate = 0.0;
    EXPECT_EQ(host.getProperty(kAudioUnitProperty_SampleRate, scope, 0, rate), noErr);
    return rate;
}

// The draw that comes after `used` draws since srand(start).
int drawAfter(unsigned start, int used) {
    std::srand(start);
    for (int i = 0; i < used; ++i) std::rand();
    return std::rand();
}

// Property listener that counts whatever it is told of; refCon must point to an int that outlives
// the listening unit.
void countChange(void* refCon, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) {
    ++*static_cast<int*>(refCon);
}

// Fixture with one counter shared by the units a test follows. The units are locals of the test
// body, destroyed before the fixture, so the pointer to changes stays valid for as long as they
// can notify.
class SampleRates : public LoadedBundle {
protected:
    // Listens to every property that tells of a format or connection.
    void follow(Host& host) {
        // Three separate registrations, so one call that alters format, rate and connection counts
        // three.
        for (AudioUnitPropertyID id : {kAudioUnitProperty_StreamFormat, kAudioUnitProperty_SampleRate,
                                       kAudioUnitProperty_MakeConnection})
            ASSERT_EQ(AudioUnitAddPropertyListener(host.unit, id, &countChange, &changes), noErr);
    }
    // Starts at zero for each test, as gtest builds a new fixture; within a test it accumulates
    // until set back.
    int changes = 0;
};

TEST_F(SampleRates, InitializeRefusesAnInputAtAnotherRateAndChangesNothing) {
    struct Case {
        const char* what;
        // Returns the status of the change itself, which must succeed; the refusal is expected
        // later, from initialize.
        std::function<OSStatus(Host&, Host&)> mismatch;  // (the unit, a source unit)
        Float64 input;
        Float64 output;
    };
    const Case cases[] = {
        {"the input's stream format",
         [](Host& unit, Host&) { return unit.setFormat(kAudioUnitScope_Input, Format{96000.0, 2, false}); }, 96000.0,
         44100.0},
        {"the output's stream format",
         [](Host& unit, Host&) { return unit.setFormat(kAudioUnitScope_Output, Format{48000.0, 2, false}); }, 44100.0,
         48000.0},
        {"the input's sample rate",
         [](Host& unit, Host&) {
             return unit.setProperty(kAudioUnitProperty_SampleRate, kAudioUnitScope_Input, 0, Float64{22050.0});
         },
         22050.0, 44100.0},
        {"the global sample rate, which is the output's",
         [](Host& unit, Host&) {
             // Global scope stands for the output here, so the input keeps 44100 and the output
             // moves to 88200.
             return unit.setProperty(kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, Float64{88200.0});
         },
         44100.0, 88200.0},
        {"a connection from a unit at 96 kHz",
         [](Host& unit, Host& source) {
             // Source unit, its output 0, this unit's input 0. Connecting copies the source's 96
             // kHz to the input and leaves the output at 44100.
             const AudioUnitConnection connection{source.unit, 0, 0};
             return unit.setProperty(kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, 0, connection);
         },
         96000.0, 44100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before host and so destroyed after it, which keeps the source alive for as long
        // as host may be connected to it.
        Host source(component);
        ASSERT_EQ(source.setFormats(Format{96000.0, 2, false}), noErr);
        Host host(component);
        ASSERT_EQ(host.connectInput(noiseChannels(2, kFrames, 3)), noErr);
        ASSERT_EQ(c.mismatch(host, source), noErr) << "uninitialized, the buses may differ for a while";
        // Listening starts after the mismatch is made, so its own notifications are not counted.
        follow(host);
        // The counter outlives the loop's units, so each case has to start it again.
        changes = 0;
        std::srand(77);
        EXPECT_EQ(host.initialize(), kAudioUnitErr_FormatNotSupported);
        // Taken before drawAfter is called, because that function reseeds std::rand and an
        // EXPECT_EQ holding both calls would depend on the order in which they run.
        const int next = std::rand();
        EXPECT_EQ(next, drawAfter(77, 0)) << "no kernel was made and reset";
        // An input is connected in every case, so the error tells of the missing initialization
        // and not of a missing source.
        EXPECT_EQ(host.render(64), kAudioUnitErr_Uninitialized) << "the unit stays uninitialized";
        EXPECT_EQ(rateOf(host, kAudioUnitScope_Input), c.input);
        EXPECT_EQ(rateOf(host, kAudioUnitScope_Output), c.output);
        EXPECT_EQ(changes, 0) << "no property changed";
    }
}

// A refused initialize can be recovered from: the input is at 96000 and the output at 44100, and
// raising the output is enough for the second attempt.
TEST_F(SampleRates, OnceTheRatesAgreeItInitializesAndRendersAtThatRate) {
    Host host(component);
    const Channels input = noiseChannels(2, kFrames, 5);
    ASSERT_EQ(host.connectInput(input), noErr);
    ASSERT_EQ(host.setFormat(kAudioUnitScope_Input, Format{96000.0, 2, false}), noErr);
    ASSERT_EQ(host.initialize(), kAudioUnitErr_FormatNotSupported);
    ASSERT_EQ(host.setFormat(kAudioUnitScope_Output, Format{96000.0, 2, false}), noErr)
        << "the refused initialize left the formats writable";
    // Seeded after the refused attempt and right before the one that makes the kernels.
    std::srand(21);
    ASSERT_EQ(host.initialize(), noErr);
    ASSERT_EQ(host.render(kFrames), noErr);
    const Channels expected = referenceOutput(input, defaultValues(), 96000.0, seededWords(21, 2));
    for (std::size_t c = 0; c < 2; ++c) EXPECT_EQ(firstDifference(expected[c], host.output[c], c), "");
}

// Renders half the input, tries every change, then renders the other half. One unbroken reference
// over all 600 frames would show a reset, a new rate or another source in the second half.
TEST_F(SampleRates, WhileInitializedNoChangeCanMakeThemDiffer) {
    Host source(component);
    ASSERT_EQ(source.setFormats(Format{48000.0, 2, false}), noErr);
    Host host(component);
    const Channels input = noiseChannels(2, 2 * kFrames, 7);
    ASSERT_EQ(host.connectInput(input), noErr);
    std::srand(33);
    ASSERT_EQ(host.initialize(), noErr);
    ASSERT_EQ(host.render(kFrames), noErr);
    follow(host);
    // The default format at 44100 Hz, which the unit was never moved from; each refused change is
    // checked against it.
    const AudioStreamBasicDescription before = streamFormat(Format{});
    const Float64 rate = 48000.0;
    struct Case {
        const char* what;
        std::function<OSStatus()> change;
    };
    const Case cases[] = {
        {"the input's stream format",
         [&] { return host.setFormat(kAudioUnitScope_Input, Format{48000.0, 2, false}); }},
        {"the output's stream format",
         [&] { return host.setFormat(kAudioUnitScope_Output, Format{48000.0, 2, false}); }},
        {"the input's sample rate",
         [&] { return host.setProperty(kAudioUnitProperty_SampleRate, kAudioUnitScope_Input, 0, rate); }},
        {"the global sample rate", [&] { return host.setProperty(kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, rate); }},
        {"a connection from a unit at 48 kHz",
         [&] {
             // The source is at 48 kHz, so accepting the connection would change the input's
             // format.
             const AudioUnitConnection connection{source.unit, 0, 0};
             return host.setProperty(kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, 0, connection);
         }},
    };
    for (const Case& c : cases) {
        changes = 0;
        EXPECT_EQ(c.change(), kAudioUnitErr_PropertyNotWritable) << c.what;
        EXPECT_EQ(changes, 0) << c.what;
        for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output}) {
            AudioStreamBasicDescription now{};
            ASSERT_EQ(host.getProperty(kAudioUnitProperty_StreamFormat, scope, 0, now), noErr);
            // Comparing bytes is sound because the structure has no padding: an 8-byte rate
            // followed by eight 4-byte fields, 40 bytes in all.
            EXPECT_EQ(std::memcmp(&now, &before, sizeof now), 0) << c.what << ": the format of scope " << scope;
        }
    }
    // Still initialized, still fed by its own callback, not by the source.
    ASSERT_EQ(host.render(kFrames), noErr);
    const Channels expected = referenceOutput(input, defaultValues(), 44100.0, seededWords(33, 2));
    for (std::size_t c = 0; c < 2; ++c) EXPECT_EQ(firstDifference(expected[c], host.output[c], c), "");
    // One pull for each of the two renders, so the callback served the second as well.
    EXPECT_EQ(host.pulls(), 2u);
}

// Chains two units: rendering host pulls source, which pulls its own callback. The source has to
// be initialized before host renders, and seeding the two with 40 and 41 keeps their noise words
// apart and known.
TEST_F(SampleRates, AConnectionAtTheSameRateFeedsTheInputFromTheOtherUnit) {
    const Format f{48000.0, 2, false};
    const Channels input = noiseChannels(2, kFrames, 11);
    Host source(component);
    ASSERT_EQ(source.setFormats(f), noErr);
    ASSERT_EQ(source.connectInput(input), noErr);
    std::srand(40);
    ASSERT_EQ(source.initialize(), noErr);
    Host host(component);
    follow(host);
    const AudioUnitConnection connection{source.unit, 0, 0};
    ASSERT_EQ(host.setProperty(kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, 0, connection), noErr);
    EXPECT_EQ(rateOf(host, kAudioUnitScope_Input), 48000.0) << "the input takes the source's format";
    // Nothing has been counted before, as the fixture is new and only host is followed.
    EXPECT_EQ(changes, 3) << "stream format, sample rate, connection";
    ASSERT_EQ(host.initialize(), kAudioUnitErr_FormatNotSupported) << "the output is still at 44.1 kHz";
    // With a connection in place the output is the side to move; both then stand at 48000.
    ASSERT_EQ(host.setFormat(kAudioUnitScope_Output, f), noErr);
    std::srand(41);
    ASSERT_EQ(host.initialize(), noErr);
    ASSERT_EQ(host.render(kFrames), noErr);
    // The source's output, processed again.
    const Channels once = referenceOutput(input, defaultValues(), 48000.0, seededWords(40, 2));
    // The first stage's reference output is the second's input, so a mistake in either unit shows
    // in the final samples.
    const Channels twice = referenceOutput(once, defaultValues(), 48000.0, seededWords(41, 2));
    for (std::size_t c = 0; c < 2; ++c) EXPECT_EQ(firstDifference(twice[c], host.output[c], c), "");

    // A unit feeding itself would pull itself without end, so the connection is refused as an
    // invalid value.
    const AudioUnitConnection toItself{host.unit, 0, 0};
    EXPECT_EQ(host.setProperty(kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, 0, toItself),
              kAudioUnitErr_InvalidPropertyValue);
    // A null source unit disconnects. It is accepted while host is initialized because it alters
    // no format, and so it sends one notification where connecting sent three.
    const AudioUnitConnection none{nullptr, 0, 0};
    changes = 0;
    ASSERT_EQ(host.setProperty(kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, 0, none), noErr);
    EXPECT_EQ(changes, 1);
    // No callback was ever set on host, so nothing takes over once the connection is gone.
    EXPECT_EQ(host.render(64), kAudioUnitErr_NoConnection) << "disconnected";
}

}  // namespace
}  // namespace ferrowind::testing
