// The component entry as the Component Manager reaches it: open, close,
// version, can-do, records built by hand, unknown selectors, concurrent opens.
// The Component Manager's own calls, which hosts used before the audio
// component calls, have their test here; every other test opens instances
// with the audio component calls.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "au/ferrowind_entry.h"
#include "au_host.h"
#include "effect_component.h"

namespace ferrowind::testing {
namespace {

using au::Ferrowind;

// A call record of `slots` slots, each slot's bytes written by hand.
struct RawRecord {
    // Aligned for a long, so that the bytes can be viewed as ComponentParameters. With 8-byte
    // longs, slot 5, the highest used here, starts 40 bytes after the start of params and still
    // fits. Bytes that are not written stay zero.
    alignas(8) unsigned char bytes[64] = {};
    // The selector lies at offset 2, behind the two single bytes for flags and parameter size,
    // which stay zero.
    explicit RawRecord(SInt16 what) { std::memcpy(bytes + 2, &what, 2); }
    template <class T>
    void slot(int index, T value) {
        // A slot is as wide as a long, but only the value's own bytes are written, at the start of
        // the slot. T therefore decides the layout: a float takes four bytes and is not widened to
        // a double.
        std::memcpy(bytes + offsetof(ComponentParameters, params) + sizeof(long) * index, &value, sizeof value);
    }
    ComponentParameters* get() { return reinterpret_cast<ComponentParameters*>(bytes); }
};

// Opening leaves the effect object in the instance's storage; this is the pointer the direct calls
// to the entry pass as their second argument.
Ferrowind* storageOf(AudioUnit unit) { return reinterpret_cast<Ferrowind*>(GetComponentInstanceStorage(unit)); }

TEST(Component, TheComponentManagerCallsFindOpenAndCloseIt) {
    ComponentDescription looking{};
    ASSERT_EQ(GetComponentInfo(effectComponentRecord(), &looking, nullptr, nullptr, nullptr), noErr);
    EXPECT_EQ(looking.componentType, kAudioUnitType_Effect);
    Component found = nullptr;
    // Null starts the search at the front, and each find is the starting point of the next. The
    // loop passes over other components with the same description and ends with null if the effect
    // is not registered, which the ASSERT reports.
    do {
        found = FindNextComponent(found, &looking);
    } while (found != nullptr && found != effectComponentRecord());
    ASSERT_EQ(found, effectComponentRecord()) << "found by its own description";

    ComponentInstance instance = nullptr;
    ASSERT_EQ(OpenAComponent(found, &instance), noErr);
    EXPECT_NE(GetComponentInstanceStorage(instance), nullptr);
    EXPECT_EQ(GetComponentVersion(instance), 0x10000) << "version 1.0.0 in the packed form";
    // The refusal is expected while the instance is open. It also leaves the effect registered for
    // the other tests, which use the same record.
    EXPECT_EQ(UnregisterComponent(found), validInstancesExist);
    EXPECT_EQ(CloseComponent(instance), noErr);
}

TEST(Component, AnEntryRegisteredWithoutAVersionIsAskedForItAndKeepsItsPascalName) {
    // Registered with RegisterComponent, which has no version: the version
    // selector of an instance opened for the question answers.
    UInt32 version = 0;
    // No instance is open here, and none is needed: the call returns the version that the entry
    // itself reports.
    ASSERT_EQ(AudioComponentGetVersion(effectComponent(), &version), noErr);
    EXPECT_EQ(version, 0x10000u);
    CFStringRef name = nullptr;
    ASSERT_EQ(AudioComponentCopyName(effectComponent(), &name), noErr);
    EXPECT_TRUE(CFEqual(name, CFSTR("mossbridge: Ferrowind")));
    CFRelease(name);

    // Codes of its own keep this second registration of the same entry apart from the effect's.
    ComponentDescription description{FourCharCodeOf("aufx"), FourCharCodeOf("Tst0"), FourCharCodeOf("Tsts"), 0, 0};
    const Component unnamed = RegisterComponent(&description, reinterpret_cast<ComponentRoutineUPP>(&FerrowindEntry),
                                                0, nullptr, nullptr, nullptr);
    ASSERT_NE(unnamed, nullptr);
    ASSERT_EQ(AudioComponentCopyName(reinterpret_cast<AudioComponent>(unnamed), &name), noErr);
    EXPECT_EQ(CFStringGetLength(name), 0) << "no name given, an empty one";
    CFRelease(name);
    // Removes the extra registration, so that later searches for any effect do not meet it.
    EXPECT_EQ(UnregisterComponent(unnamed), noErr);
}

TEST(Component, HandBuiltOpenAndCloseRecordsReachTheEntry) {
    // This makes an instance record without calling the entry, so the test has to send open and
    // close itself. The order is create, open, other calls, close, dispose.
    ComponentInstance instance = CreateComponentInstanceRecord(effectComponentRecord());
    ASSERT_NE(instance, nullptr);
    RawRecord open(kComponentOpenSelect);
    open.slot(0, instance);  // the open record holds the instance alone, in slot 0, on every ABI
    // There is no object yet, so the storage argument is null. Open creates the object and stores
    // it in the instance, where storageOf finds it.
    ASSERT_EQ(FerrowindEntry(open.get(), nullptr), noErr);
    Ferrowind* object = storageOf(instance);
    ASSERT_NE(object, nullptr);

    // Get parameter 3 with a record laid out by hand.
    AudioUnitParameterValue value = -1.0f;
    RawRecord get(kAudioUnitGetParameterSelect);
#if defined(__LP64__)
    // On 64-bit targets the instance comes first and the arguments follow in the order of the
    // call.
    get.slot(0, instance);
    get.slot(1, AudioUnitParameterID{3});
    get.slot(2, AudioUnitScope{kAudioUnitScope_Global});
    get.slot(3, AudioUnitElement{0});
    get.slot(4, &value);
#else
    // On other targets the slots run the other way: the last argument is in slot 0 and the
    // instance comes last. The braces give each value its exact type, so the right number of bytes
    // is copied.
    get.slot(0, &value);
    get.slot(1, AudioUnitElement{0});
    get.slot(2, AudioUnitScope{kAudioUnitScope_Global});
    get.slot(3, AudioUnitParameterID{3});
    get.slot(4, instance);
#endif
    EXPECT_EQ(FerrowindEntry(get.get(), object), noErr);
    // The default replaces the -1 put there beforehand, which shows that the call wrote through
    // the pointer in the record.
    EXPECT_EQ(value, 0.5f);

    // Set parameter 3 to 0.25: the value's bits in the first four bytes of its slot.
    RawRecord set(kAudioUnitSetParameterSelect);
#if defined(__LP64__)
    set.slot(0, instance);
    set.slot(1, AudioUnitParameterID{3});
    set.slot(2, AudioUnitScope{kAudioUnitScope_Global});
    set.slot(3, AudioUnitElement{0});
    set.slot(4, 0.25f);
    // The sixth slot is the buffer offset; zero applies the change at the start of the buffer.
    set.slot(5, UInt32{0});
#else
    set.slot(0, UInt32{0});
    set.slot(1, 0.25f);
    set.slot(2, AudioUnitElement{0});
    set.slot(3, AudioUnitScope{kAudioUnitScope_Global});
    set.slot(4, AudioUnitParameterID{3});
    set.slot(5, instance);
#endif
    EXPECT_EQ(FerrowindEntry(set.get(), object), noErr);
    value = -1.0f;
    // The get record can be sent again because it still holds the address of value, which was
    // reset to -1 so that an old result cannot pass.
    EXPECT_EQ(FerrowindEntry(get.get(), object), noErr);
    EXPECT_EQ(value, 0.25f);

    RawRecord close(kComponentCloseSelect);
    close.slot(0, instance);
    EXPECT_EQ(FerrowindEntry(close.get(), object), noErr);
    // Close has ended the object's life, so object must not be used any more. The record is freed
    // last, because close still needs the instance.
    DisposeComponentInstanceRecord(instance);
}

TEST(Component, CanDoAnswersForTheSelectorsItServes) {
    Host host(effectComponent());
    ASSERT_EQ(host.openResult, noErr);
    struct Case {
        SInt16 selector;
        ComponentResult answer;
    };
    // The two ways to remove a property listener differ: the one with user data is served, the
    // older one without it is not. 0x7FFF stands for a selector that nobody defines.
    const Case cases[] = {
        {kComponentOpenSelect, 1},           {kComponentCloseSelect, 1},
        {kComponentCanDoSelect, 1},          {kComponentVersionSelect, 1},
        {kAudioUnitInitializeSelect, 1},     {kAudioUnitUninitializeSelect, 1},
        {kAudioUnitGetPropertyInfoSelect, 1}, {kAudioUnitGetPropertySelect, 1},
        {kAudioUnitSetPropertySelect, 1},    {kAudioUnitGetParameterSelect, 1},
        {kAudioUnitSetParameterSelect, 1},   {kAudioUnitResetSelect, 1},
        {kAudioUnitScheduleParametersSelect, 1}, {kAudioUnitRenderSelect, 1},
        {kAudioUnitAddPropertyListenerSelect, 1}, {kAudioUnitRemovePropertyListenerWithUserDataSelect, 1},
        {kAudioUnitAddRenderNotifySelect, 1}, {kAudioUnitRemoveRenderNotifySelect, 1},
        {kAudioUnitRemovePropertyListenerSelect, 0},
        {kAudioUnitComplexRenderSelect, 0},  {kAudioUnitProcessSelect, 0},
        {kAudioUnitProcessMultipleSelect, 0}, {kComponentRegisterSelect, 0},
        {0x7FFF, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComponentFunctionImplemented(host.unit, c.selector), c.answer) << "selector " << c.selector;
}

TEST(Component, SelectorsItDoesNotServeAreBadSelectors) {
    Host host(effectComponent());
    Ferrowind* object = storageOf(host.unit);
    // The braced 0x7FFF is given the type SInt16 because a loop over a braced list needs all its
    // elements to have one type.
    for (SInt16 selector : {kAudioUnitComplexRenderSelect, kAudioUnitProcessSelect, kAudioUnitProcessMultipleSelect,
                            kAudioUnitRemovePropertyListenerSelect, kComponentTargetSelect, SInt16{0x7FFF}}) {
        RawRecord record(selector);
        record.slot(0, host.unit);
        // The object is a real one, so the refusal comes from the selector and not from missing
        // storage.
        EXPECT_EQ(FerrowindEntry(record.get(), object), badComponentSelector) << "selector " << selector;
    }
}

TEST(Component, ACallWithoutStoredObjectIsRefused) {
    RawRecord record(kAudioUnitInitializeSelect);
    // Open may arrive with null storage, as it does above, but initialize needs the object that
    // open made. The entry must answer with an error instead of using the null pointer.
    EXPECT_EQ(FerrowindEntry(record.get(), nullptr), kAudio_ParamError);
}

TEST(Component, OpensFromManyThreadsAllSucceed) {
    // The threads count failures here and leave the expectation to the main thread. Eight threads
    // with 20 rounds each make 160 opens.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                AudioComponentInstance instance = nullptr;
                // The storage is looked at only after a successful open, since || stops at the
                // first true condition. An instance without an object counts as a failure too.
                if (AudioComponentInstanceNew(effectComponent(), &instance) != noErr ||
                    GetComponentInstanceStorage(instance) == nullptr)
                    ++failures;
                // Each thread disposes of its instance at once, so opens and closes of different
                // threads overlap.
                if (instance) AudioComponentInstanceDispose(instance);
            }
        });
    }
    // All threads must end before the counter is read, and before it goes out of scope, because
    // they hold it by reference.
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace ferrowind::testing
