// Property listeners as a host uses them on the built bundle: which changes
// call which listeners (and which calls change nothing), with what unit,
// scope and element, on which thread, and how adding and removing behave.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "loaded_bundle.h"

namespace ferrowind::testing {
namespace {

// Records listener calls and compares them with the calls a change should cause. The fixture opens
// a unit from the bundle and registers record once for each followed property, with the heard
// vector as its data, so a change made through the host appends one entry for each call. Tests
// clear heard, make a change and compare the whole list, order included. Entries carry the calling
// thread, and a test that uses another thread joins it before it reads the list.
struct Heard {
    AudioUnit unit;
    AudioUnitPropertyID id;
    AudioUnitScope scope;
    AudioUnitElement element;
    std::thread::id thread;
    // The thread counts too, so comparing with entries built by at() also shows that the call came
    // on the test's own thread.
    bool operator==(const Heard& o) const {
        return unit == o.unit && id == o.id && scope == o.scope && element == o.element && thread == o.thread;
    }
};

// Lets a failed comparison print readable entries. Unit and thread are left out, so two entries
// that print alike can still differ in those.
std::ostream& operator<<(std::ostream& out, const Heard& h) {
    return out << "{property " << h.id << ", scope " << h.scope << ", element " << h.element << "}";
}

// refCon is the pointer given at registration and must be a std::vector<Heard> that outlives the
// calls. Nothing locks the vector, so changes must not come from two threads at once.
void record(void* refCon, AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element) {
    static_cast<std::vector<Heard>*>(refCon)->push_back({unit, id, scope, element, std::this_thread::get_id()});
}

// The properties a host follows, each with the recording listener.
constexpr AudioUnitPropertyID kFollowed[] = {
    kAudioUnitProperty_ClassInfo,        kAudioUnitProperty_MakeConnection,  kAudioUnitProperty_SampleRate,
    kAudioUnitProperty_ParameterList,    kAudioUnitProperty_ParameterInfo,   kAudioUnitProperty_StreamFormat,
    kAudioUnitProperty_Latency,          kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitProperty_TailTime,
    kAudioUnitProperty_BypassEffect,     kAudioUnitProperty_LastRenderError, kAudioUnitProperty_SetRenderCallback,
    kAudioUnitProperty_InPlaceProcessing, kAudioUnitProperty_ElementName,    kAudioUnitProperty_PresentPreset,
};

class Listeners : public LoadedBundle {
protected:
    void SetUp() override {
        // The base class goes first because component, from which the host opens its unit, comes
        // from there.
        LoadedBundle::SetUp();
        host = std::make_unique<Host>(component);
        ASSERT_EQ(host->openResult, noErr);
        for (AudioUnitPropertyID id : kFollowed)
            ASSERT_EQ(AudioUnitAddPropertyListener(host->unit, id, &record, &heard), noErr) << "property " << id;
    }
    void TearDown() override {
        // The host goes first, while what the base class set up is still there for its unit. It
        // also goes before heard is destroyed; as members alone, heard would go first, being
        // declared last, and the unit would hold a pointer to a dead vector.
        host.reset();
        LoadedBundle::TearDown();
    }

    // Builds the entry expected for a change on this host. It takes the calling thread's id, so it
    // has to be called on the thread that makes the change.
    Heard at(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element = 0) const {
        return {host->unit, id, scope, element, std::this_thread::get_id()};
    }

    std::unique_ptr<Host> host;
    std::vector<Heard> heard;
};

// Stands in as an input callback to set, repeat and remove. The test that uses it never renders,
// so only its address matters.
OSStatus leaveInput(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32, AudioBufferList*) {
    return noErr;
}

TEST_F(Listeners, EachChangeCallsTheListenersOfWhatChanged) {
    CFStringRef warm = CFStringCreateWithCString(kCFAllocatorDefault, "Warm", kCFStringEncodingUTF8);
    CFPropertyListRef state = nullptr;
    // Taken before any change, so it holds the starting name. The later row that restores it
    // therefore changes the name back from Warm, and the preset is heard before the class info.
    // The caller owns the list and releases it at the end.
    ASSERT_EQ(host->getProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state), noErr);
    const AURenderCallbackStruct input{&leaveInput, nullptr};
    const AURenderCallbackStruct none{nullptr, nullptr};
    const Float64 rate96 = 96000.0;
    struct Case {
        const char* what;
        std::function<OSStatus()> change;
        std::vector<Heard> expected;
        // The default lets a row leave the result out; only the refused changes give one.
        OSStatus result = noErr;
    };
    // The rows share one unit and run in order, so each relies on the state left before it. "Set
    // as it is" expects no call because the row above has just set the same value. When both buses
    // go to 96 kHz in stereo, the input comes from 48 kHz and reports format and rate, while the
    // output reports only its format: the global rate row had already moved it to 96 kHz, and just
    // its channel count changes from 1 to 2. Moving or removing a row can change what later rows
    // should expect.
    const Case cases[] = {
        {"the input's format at another rate",
         [&] { return host->setFormat(kAudioUnitScope_Input, Format{48000.0, 2, false}); },
         {at(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input),
          at(kAudioUnitProperty_SampleRate, kAudioUnitScope_Input)}},
        {"the output's channel count",
         [&] { return host->setFormat(kAudioUnitScope_Output, Format{44100.0, 1, false}); },
         {at(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output)}},
        {"the output's format set as it is",
         [&] { return host->setFormat(kAudioUnitScope_Output, Format{44100.0, 1, false}); }, {}},
        {"the global rate",
         [&] { return host->setProperty(kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, rate96); },
         {at(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Global),
          at(kAudioUnitProperty_SampleRate, kAudioUnitScope_Global)}},
        {"the largest slice", [&] { return host->setMaxFrames(4096); },
         {at(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global)}},
        {"the largest slice set as it is", [&] { return host->setMaxFrames(4096); }, {}},
        {"bypass on", [&] { return host->setBypass(true); }, {at(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global)}},
        {"bypass on again", [&] { return host->setBypass(true); }, {}},
        {"in-place processing off", [&] { return host->setInPlace(false); },
         {at(kAudioUnitProperty_InPlaceProcessing, kAudioUnitScope_Global)}},
        {"a preset name",
         [&] { return host->setProperty(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, AUPreset{-2, warm}); },
         {at(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global)}},
        {"the same preset name",
         [&] { return host->setProperty(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, AUPreset{-2, warm}); },
         {}},
        {"an element name",
         [&] { return host->setProperty(kAudioUnitProperty_ElementName, kAudioUnitScope_Output, 0, CFStringRef{warm}); },
         {at(kAudioUnitProperty_ElementName, kAudioUnitScope_Output)}},
        {"the element name removed",
         [&] { return AudioUnitSetProperty(host->unit, kAudioUnitProperty_ElementName, kAudioUnitScope_Output, 0, nullptr, 0); },
         {at(kAudioUnitProperty_ElementName, kAudioUnitScope_Output)}},
        {"the input callback",
         [&] { return host->setProperty(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, input); },
         {at(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input)}},
        {"the same input callback",
         [&] { return host->setProperty(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, input); }, {}},
        {"the input callback removed",
         [&] { return host->setProperty(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, none); },
         {at(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input)}},
        {"a saved state restored (its name is Untitled)",
         [&] { return host->setProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state); },
         {at(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global),
          at(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global)}},
        {"a parameter", [&] { return host->setParameter(3, 0.75f); }, {}},
        {"both buses at 96 kHz in stereo", [&] { return host->setFormats(Format{96000.0, 2, false}); },
         {at(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input),
          at(kAudioUnitProperty_SampleRate, kAudioUnitScope_Input),
          at(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output)}},
        {"initialize", [&] { return host->initialize(); }, {}},
        {"a format refused while initialized", [&] { return host->setFormat(kAudioUnitScope_Output, Format{}); }, {},
         kAudioUnitErr_PropertyNotWritable},
        {"the largest slice refused while initialized", [&] { return host->setMaxFrames(512); }, {},
         kAudioUnitErr_Initialized},
        {"reset", [&] { return host->reset(); }, {}},
    };
    for (const Case& c : cases) {
        // Drops the calls of the row before, so the list holds those of this change alone. A
        // refused change must return its error and leave the list empty.
        heard.clear();
        EXPECT_EQ(c.change(), c.result) << c.what;
        EXPECT_EQ(heard, c.expected) << c.what;
    }
    // Released only after the loop, because the lambdas in the table refer to both objects and use
    // them when they are called.
    CFRelease(state);
    CFRelease(warm);
}

TEST_F(Listeners, AListenerIsCalledOnTheThreadThatMadeTheChange) {
    std::thread::id changer;
    // Joining at once makes the append happen before heard is read here, so the vector needs no
    // lock.
    std::thread([&] {
        changer = std::this_thread::get_id();
        EXPECT_EQ(host->setBypass(true), noErr);
    }).join();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].thread, changer);
    EXPECT_NE(heard[0].thread, std::this_thread::get_id());
}

TEST_F(Listeners, TheLastRenderErrorIsHeardOnTheRenderThreadWhenItChanges) {
    ASSERT_EQ(host->initialize(), noErr);
    // Starts from an empty list, so the entries counted below come from rendering alone. No input
    // is connected, which is why both renders fail in the same way.
    heard.clear();
    std::thread::id renderer;
    std::thread([&] {
        renderer = std::this_thread::get_id();
        EXPECT_EQ(host->render(64), kAudioUnitErr_NoConnection);
        EXPECT_EQ(host->render(64), kAudioUnitErr_NoConnection) << "the same error again";
    }).join();
    ASSERT_EQ(heard.size(), 1u) << "an error that is already the last one changes nothing";
    EXPECT_EQ(heard[0].id, kAudioUnitProperty_LastRenderError);
    EXPECT_EQ(heard[0].scope, kAudioUnitScope_Global);
    EXPECT_EQ(heard[0].thread, renderer);
    OSStatus last = noErr;
    ASSERT_EQ(host->getProperty(kAudioUnitProperty_LastRenderError, kAudioUnitScope_Global, 0, last), noErr);
    EXPECT_EQ(last, kAudioUnitErr_NoConnection);
    // 2000 frames are more than the largest slice, whose default is 1156, so this is a different
    // error from the one just read. It is rendered on the test's own thread and brings the count
    // to 2.
    EXPECT_EQ(host->render(2000), kAudioUnitErr_TooManyFramesToProcess);
    EXPECT_EQ(heard.size(), 2u) << "after the host read it, a new error is a change";
}

TEST_F(Listeners, AddingTwiceKeepsOneAndRemovingStopsOnlyThatOne) {
    std::vector<Heard> other;
    const AudioUnit unit = host->unit;
    // SetUp has already registered this routine with this data for bypass, so this is the second,
    // duplicate registration.
    ASSERT_EQ(AudioUnitAddPropertyListener(unit, kAudioUnitProperty_BypassEffect, &record, &heard), noErr);
    ASSERT_EQ(AudioUnitAddPropertyListener(unit, kAudioUnitProperty_BypassEffect, &record, &other), noErr);
    ASSERT_EQ(host->setBypass(true), noErr);
    EXPECT_EQ(heard.size(), 1u) << "added twice, called once";
    EXPECT_EQ(other.size(), 1u) << "the same routine with other data is another listener";

    ASSERT_EQ(AudioUnitRemovePropertyListenerWithUserData(unit, kAudioUnitProperty_BypassEffect, &record, &heard),
              noErr);
    EXPECT_EQ(AudioUnitRemovePropertyListenerWithUserData(unit, kAudioUnitProperty_BypassEffect, &record, &heard),
              noErr)
        << "removing what is not there is no error";
    // heard is no longer registered for bypass, so this change reaches only other and takes it to
    // 2. The in-place change then reaches only heard, which goes from 1 to 2, because removal
    // matches the property as well as the routine and its data.
    ASSERT_EQ(host->setBypass(false), noErr);
    ASSERT_EQ(host->setInPlace(false), noErr);
    EXPECT_EQ(heard.size(), 2u) << "the in-place listener still hears its property";
    EXPECT_EQ(heard.back().id, kAudioUnitProperty_InPlaceProcessing);
    EXPECT_EQ(other.size(), 2u);
}

TEST_F(Listeners, TheTableIsFixedAndRefusesWhatItCannotHold) {
    const AudioUnit unit = host->unit;
    EXPECT_EQ(AudioUnitAddPropertyListener(unit, kAudioUnitProperty_BypassEffect, nullptr, nullptr), kAudio_ParamError);
    // The fixture holds one listener for each followed property.
    std::vector<int> data(64);
    std::size_t added = std::size(kFollowed);
    // The address of each int is different data, so each registration counts as a new listener and
    // not a duplicate. Fifteen slots are taken by the fixture, so 17 more fit and the eighteenth
    // try is refused. record would treat these ints as vectors, so the property must be one that
    // does not change during the test.
    for (int& d : data) {
        const OSStatus r = AudioUnitAddPropertyListener(unit, kAudioUnitProperty_CPULoad, &record, &d);
        if (r != noErr) {
            EXPECT_EQ(r, kAudio_MemFullError);
            break;
        }
        ++added;
    }
    EXPECT_EQ(added, 32u) << "thirty-two listeners fit";
    // A slot freed by a removal takes a new listener.
    ASSERT_EQ(AudioUnitRemovePropertyListenerWithUserData(unit, kAudioUnitProperty_CPULoad, &record, &data[0]), noErr);
    // The loop stopped long before data[63], so this is a listener the table has not seen. It
    // needs the slot that removing data[0] gave back, since the table was full.
    EXPECT_EQ(AudioUnitAddPropertyListener(unit, kAudioUnitProperty_CPULoad, &record, &data[63]), noErr);
}

}  // namespace
}  // namespace ferrowind::testing
