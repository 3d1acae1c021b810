// The module as a host first meets it: its entries, its factory and the
// description of its one class, and making instances.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>

#include "core/version.h"
#include "vst3_host.h"

namespace ferrowind::testing {
namespace {

using namespace vst3;

// Calls the module's exported entry functions and its factory as a host would, then compares the
// class records and the reference counts of new instances with fixed values. The tests reach the
// module and its factory through vst3Module(), and they leave its entry count and the factory's
// references as they found them. Records are filled with a byte pattern before the calls that must
// fill them, and result pointers are preset to non-null where a refusal must clear them.
class Vst3Factory : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(vst3Module().factory(), nullptr) << vst3Module().error(); }
    // The pointer is borrowed: the tests release only references they gained themselves through a
    // query or GetPluginFactory.
    IPluginFactory* factory() { return vst3Module().factory(); }
};

// The open entries run 1 (the fixture's), 2 after entry, 1 after exit, 2 while the second module
// object lives, and 1 once it is gone. The next exit closes the last one and answers true, the one
// after finds none and answers false, and the final entry restores 1.
TEST_F(Vst3Factory, EntriesCanBeNestedAndASurplusExitAnswersFalse) {
    const PluginLibrary& library = vst3Module().library();
    const auto entry = library.function<ModuleEntryProc>("ModuleEntry");
    const auto exit = library.function<ModuleExitProc>("ModuleExit");
    void* const handle = vst3Module().handle();
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(exit, nullptr);
    EXPECT_TRUE(entry(handle));
    EXPECT_TRUE(exit());
    // The fixture's module entered once; a separate module object enters again.
    {
        // The inner block ends this object's life, and with it its own entry, before the exits
        // below are counted.
        Vst3Module second(FERROWIND_VST3_MODULE);
        ASSERT_NE(second.factory(), nullptr) << second.error();
        EXPECT_EQ(second.factory(), factory()) << "one factory for the module";
    }
    EXPECT_TRUE(exit()) << "the fixture's own entry is still open";
    EXPECT_FALSE(exit()) << "an exit without an entry";
    EXPECT_TRUE(entry(handle));  // give the fixture its entry back
}

TEST_F(Vst3Factory, EachGetPluginFactoryIsOneReference) {
    const auto get = vst3Module().library().function<GetFactoryProc>("GetPluginFactory");
    ASSERT_NE(get, nullptr);
    IPluginFactory* again = get();
    EXPECT_EQ(again, factory());
    // If the count was 1 before get(), it is now 3, the release below must answer 2, and the last
    // release returns the reference that get() gave, back to 1.
    const uint32 count = again->addRef();
    EXPECT_EQ(again->release(), count - 1);
    again->release();
}

TEST_F(Vst3Factory, FactoryInfo) {
    PFactoryInfo info;
    // The pattern makes a field the factory forgets to write show up, where zeroed memory could
    // pass for a correct value.
    std::memset(&info, 0x55, sizeof info);
    ASSERT_EQ(factory()->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "mossbridge");
    // The identity's (cmake/FerrowindIdentity.cmake): empty while no home
    // page or address is published.
    EXPECT_STREQ(info.url, kUrl);
    EXPECT_STREQ(info.email, kEmail);
    // Compared as a whole, so any further flag fails the test too.
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
    EXPECT_EQ(factory()->countClasses(), 1);
    EXPECT_NE(factory()->getFactoryInfo(nullptr), kResultOk);
}

// A record's text field as ASCII, 8-bit or UTF-16 alike.
std::string textOf(const char* field) { return field; }
// Taking the array by reference keeps its length N, which bounds the UTF-16 conversion. The 8-bit
// overload gets a plain pointer and relies on the terminator.
template <std::size_t N>
std::string textOf(const char16 (&field)[N]) {
    return asciiOf(field, N);
}

// What every generation of class record holds.
template <class Info>
void expectClass(const Info& info, const char* what) {
    const UidBytes cid = bytesOf(kClassId);
    // The identifier is 16 raw bytes that may include zeros, so it is compared by length and not
    // as a string.
    EXPECT_EQ(std::memcmp(info.cid, cid.data(), 16), 0) << what;
    EXPECT_EQ(info.cardinality, 0x7FFFFFFF) << what;
    // category and subCategories are 8-bit text in every generation that has them; name, vendor
    // and version go through textOf because PClassInfoW holds them as UTF-16.
    EXPECT_STREQ(info.category, "Audio Module Class") << what;
    EXPECT_EQ(textOf(info.name), "Ferrowind") << what;
    // PClassInfo has none of these fields, so the branch must be dropped at compile time; a plain
    // if would not build for it.
    if constexpr (!std::is_same_v<Info, PClassInfo>) {
        EXPECT_EQ(info.classFlags, 0u) << what << ": one object, not distributable";
        EXPECT_STREQ(info.subCategories, "Fx|Distortion|EQ") << what;
        EXPECT_EQ(textOf(info.vendor), "mossbridge") << what;
        EXPECT_EQ(textOf(info.version), kVersionString) << what;
        EXPECT_EQ(textOf(info.sdkVersion), "VST 3.7.14") << what;
    }
}

// The three generations of class record describe the same class.
TEST_F(Vst3Factory, ClassInfoInEveryGeneration) {
    PClassInfo one;
    std::memset(&one, 0x55, sizeof one);
    ASSERT_EQ(factory()->getClassInfo(0, &one), kResultOk);
    expectClass(one, "PClassInfo");

    auto* two = query<IPluginFactory2>(factory());
    ASSERT_NE(two, nullptr);
    PClassInfo2 info2;
    std::memset(&info2, 0x55, sizeof info2);
    ASSERT_EQ(two->getClassInfo2(0, &info2), kResultOk);
    expectClass(info2, "PClassInfo2");
    two->release();

    auto* three = query<IPluginFactory3>(factory());
    ASSERT_NE(three, nullptr);
    PClassInfoW wide;
    std::memset(&wide, 0x55, sizeof wide);
    ASSERT_EQ(three->getClassInfoUnicode(0, &wide), kResultOk);
    expectClass(wide, "PClassInfoW");
    EXPECT_EQ(three->setHostContext(nullptr), kResultOk);
    three->release();
}

TEST_F(Vst3Factory, ClassInfoOutsideTheOneClassIsRefused) {
    // IPluginFactory3 extends the two older interfaces, so this one pointer serves all three
    // generations of the call.
    auto* three = query<IPluginFactory3>(factory());
    ASSERT_NE(three, nullptr);
    // Index 0 is the only valid one: these are the value below it, the first two past the end and
    // the largest int32.
    for (int32 index : {-1, 1, 2, 0x7FFFFFFF}) {
        PClassInfo one{};
        PClassInfo2 two{};
        PClassInfoW wide{};
        EXPECT_NE(three->getClassInfo(index, &one), kResultOk) << index;
        EXPECT_NE(three->getClassInfo2(index, &two), kResultOk) << index;
        EXPECT_NE(three->getClassInfoUnicode(index, &wide), kResultOk) << index;
    }
    EXPECT_NE(three->getClassInfo(0, nullptr), kResultOk);
    three->release();
}

// The class identifier's bytes follow this platform's rule, and its text
// form is the one the bundle's description and hosts' caches carry.
TEST_F(Vst3Factory, ClassIdentifierBytesAndText) {
    PClassInfo info{};
    ASSERT_EQ(factory()->getClassInfo(0, &info), kResultOk);
    // The 16 bytes become 32 hexadecimal digits, and the 33rd character is the terminator.
    const std::array<char, 33> text = uidText(uidOf(info.cid));
    EXPECT_STREQ(text.data(), "CCB1B88150D74EEA8243EAD0A6A77DD7");
#if !defined(_WIN32)
    // The text starts with CCB1B881, so byte 0 is 0xCC here. Windows stores that first word
    // little-endian and would have 0x81 in its place, hence the platform check.
    EXPECT_EQ(static_cast<unsigned char>(info.cid[0]), 0xCC) << "Linux stores the words big-endian";
    EXPECT_EQ(static_cast<unsigned char>(info.cid[15]), 0xD7);
#endif
}

TEST_F(Vst3Factory, CreateInstanceRefusesOtherClassesAndInterfaces) {
    const UidBytes cid = bytesOf(kClassId), component = bytesOf(IComponent::kIid);
    UidBytes otherClass = cid;
    // Flips a single bit of the last byte, so a comparison that stops short of all 16 bytes would
    // take this for the real class.
    otherClass[15] ^= 1;
    const UidBytes factoryIid = bytesOf(IPluginFactory::kIid);
    struct Case {
        const char* what;
        const char* cid;
        const char* iid;
    } cases[] = {
        {"another class", tuid(otherClass), tuid(component)},
        {"the interface identifier as class", tuid(component), tuid(component)},
        {"an interface the object lacks", tuid(cid), tuid(factoryIid)},
    };
    for (const Case& c : cases) {
        void* obj = reinterpret_cast<void*>(1);
        EXPECT_EQ(factory()->createInstance(c.cid, c.iid, &obj), kNoInterface) << c.what;
        EXPECT_EQ(obj, nullptr) << c.what;
    }
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_NE(factory()->createInstance(nullptr, tuid(component), &obj), kResultOk);
    EXPECT_EQ(obj, nullptr);
    EXPECT_NE(factory()->createInstance(tuid(cid), tuid(component), nullptr), kResultOk);
}

// An instance comes with the caller's one reference; every query adds one.
TEST_F(Vst3Factory, ReferenceCounts) {
    const UidBytes cid = bytesOf(kClassId), iid = bytesOf(IAudioProcessor::kIid);
    void* obj = nullptr;
    ASSERT_EQ(factory()->createInstance(tuid(cid), tuid(iid), &obj), kResultOk);
    auto* processor = static_cast<IAudioProcessor*>(obj);
    // All interfaces of an instance share one count: creation gives 1, addRef 2, release 1, the
    // query for IComponent 2, its addRef 3, and three releases through either pointer bring it to
    // 0. Neither pointer may be used after that.
    EXPECT_EQ(processor->addRef(), 2u);
    EXPECT_EQ(processor->release(), 1u);
    auto* component = query<IComponent>(processor);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->addRef(), 3u);
    EXPECT_EQ(component->release(), 2u);
    EXPECT_EQ(component->release(), 1u);
    EXPECT_EQ(processor->release(), 0u);
}

TEST_F(Vst3Factory, InstancesAreMadeForEachOfTheirInterfaces) {
    const UidBytes cid = bytesOf(kClassId);
    for (const Uid& id : {FUnknown::kIid, IComponent::kIid, IAudioProcessor::kIid, IEditController::kIid}) {
        const UidBytes iid = bytesOf(id);
        void* obj = nullptr;
        ASSERT_EQ(factory()->createInstance(tuid(cid), tuid(iid), &obj), kResultOk) << uidText(id).data();
        ASSERT_NE(obj, nullptr);
        // An answer of 0 shows that creation left exactly one reference, whichever interface was
        // asked for.
        EXPECT_EQ(static_cast<FUnknown*>(obj)->release(), 0u) << uidText(id).data();
    }
}

}  // namespace
}  // namespace ferrowind::testing
