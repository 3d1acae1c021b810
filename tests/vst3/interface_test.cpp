// What the plug-in object answers to queryInterface, and the slot order of
// our own interface definitions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/vst3/plugin_factory.h"
#include "vst3_host.h"

namespace ferrowind::testing {
namespace {

using namespace vst3;

// Checks what one plug-in object hands out when asked for interfaces, and that the interface
// declarations match the binary layout hosts call through. The fixture supplies the same object
// through three pointers (component, processor, controller), and the tests send queryInterface
// calls through them with identifiers from two tables, one that must be answered and one that must
// be refused. Each successful query adds a reference, so every pointer gained here is released
// again. The last test needs no plug-in object: it reads slot numbers out of member pointers and
// compares them with fixed expectations.
struct Claimed {
    const char* name;
    Uid iid;
};

// Interfaces hosts ask a plug-in for that this one does not have: no
// connection point (one object needs no messages), no units, no MIDI
// mapping, no editor.
const Claimed kRefused[] = {
    {"IConnectionPoint", {0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1}},
    {"IEditController2", {0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038}},
    {"IUnitInfo", {0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1}},
    {"IMidiMapping", {0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5}},
    {"INoteExpressionController", {0xB7F8F859, 0x41234872, 0x91169581, 0x4F3721A3}},
    {"IAudioPresentationLatency", {0x309ECE78, 0xEB7D4FAE, 0x8B2225D9, 0x09FD08B6}},
    {"IKeyswitchController", {0x1F2F76D3, 0xBFFB4B96, 0xB99527A5, 0x5EBCCEF4}},
    {"IPlugView", {0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29}},
    {"IPluginFactory", IPluginFactory::kIid},
    {"IBStream", IBStream::kIid},
    {"IParameterChanges", IParameterChanges::kIid},
    {"IComponentHandler", IComponentHandler::kIid},
    {"IHostApplication", {0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5}},
    {"IComponent with its Windows bytes on Linux", {0x31FF31E8, 0xD5F20143, 0x928EBBEE, 0x25697802}},
};

// GoogleTest builds a new fixture object for each test, so each one starts with its own Plugin and
// the initialize calls or references of one test do not carry over to the next.
class Vst3Interfaces : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the bodies may use the
    // plug-in's pointers without checking them first.
    void SetUp() override { ASSERT_TRUE(plugin.ready()) << vst3Module().error(); }
    Plugin plugin;
};

// Asks for six interfaces through each of three pointers, 18 queries in all. Starting from every
// pointer matters because each interface has its own table, and a query that works through one
// could still fail through another.
TEST_F(Vst3Interfaces, EveryClaimedInterfaceAnswersFromEveryOther) {
    const Claimed claimed[] = {{"FUnknown", FUnknown::kIid},
                               {"IPluginBase", IPluginBase::kIid},
                               {"IComponent", IComponent::kIid},
                               {"IAudioProcessor", IAudioProcessor::kIid},
                               {"IEditController", IEditController::kIid},
                               {"IProcessContextRequirements", IProcessContextRequirements::kIid}};
    FUnknown* from[] = {plugin.component, plugin.processor, plugin.controller};
    // The pointer got by asking for FUnknown is the object's identity under the COM rules; other
    // interface pointers to the same object may hold different addresses, so only this one can be
    // compared.
    FUnknown* identity = query<FUnknown>(plugin.component);
    ASSERT_NE(identity, nullptr);
    for (FUnknown* source : from) {
        for (const Claimed& c : claimed) {
            const UidBytes iid = bytesOf(c.iid);
            void* obj = nullptr;
            ASSERT_EQ(source->queryInterface(tuid(iid), &obj), kResultOk) << c.name;
            ASSERT_NE(obj, nullptr) << c.name;
            // A cast from void* adjusts no address. It works for every interface in the table
            // because each begins with the three FUnknown slots.
            auto* got = static_cast<FUnknown*>(obj);
            // One object: every interface leads back to the same identity.
            FUnknown* back = query<FUnknown>(got);
            EXPECT_EQ(back, identity) << c.name;
            // Two references were gained in this round, one by the query for the interface and one
            // by the query back to the identity.
            back->release();
            got->release();
        }
    }
    identity->release();
    // Each interface has its own table: the pointers differ where they must.
    EXPECT_NE(static_cast<void*>(plugin.component), static_cast<void*>(plugin.processor));
    // The casts to void* make this a comparison of raw addresses, with no conversion to a common
    // base.
    EXPECT_NE(static_cast<void*>(plugin.component), static_cast<void*>(plugin.controller));
}

TEST_F(Vst3Interfaces, OthersAreRefusedWithNull) {
    for (const Claimed& c : kRefused) {
        const UidBytes iid = bytesOf(c.iid);
        // Starts as a non-null value, so the null check below passes only if the refusing call
        // really wrote to it.
        void* obj = reinterpret_cast<void*>(1);
        EXPECT_EQ(plugin.component->queryInterface(tuid(iid), &obj), kNoInterface) << c.name;
        EXPECT_EQ(obj, nullptr) << c.name;
    }
    // IComponent is an interface the object has, so the null result pointer is the only reason
    // left for refusing this call.
    const UidBytes iid = bytesOf(IComponent::kIid);
    EXPECT_NE(plugin.component->queryInterface(tuid(iid), nullptr), kResultOk);
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_NE(plugin.component->queryInterface(nullptr, &obj), kResultOk);
    EXPECT_EQ(obj, nullptr);
}

// A refused query adds no reference.
TEST_F(Vst3Interfaces, RefusalsAddNoReference) {
    // addRef returns the new count, which already includes this extra reference. With 3 references
    // held, before is 4 and the release at the end must answer 3; if each of the 14 refused
    // queries left one behind, it would answer 17.
    const uint32 before = plugin.component->addRef();
    for (const Claimed& c : kRefused) {
        const UidBytes iid = bytesOf(c.iid);
        void* obj = nullptr;
        // The answer is ignored here, since only the count matters, and a refused query leaves
        // nothing to release.
        plugin.component->queryInterface(tuid(iid), &obj);
    }
    EXPECT_EQ(plugin.component->release(), before - 1);
}

// Hosts (Ardour among them) call initialize and terminate through the
// component and again through the controller of a one-object plug-in.
TEST_F(Vst3Interfaces, InitializeAndTerminateTwice) {
    // The calls need not pair up: three initialize calls, one of them without a context, are
    // followed by two terminate calls and a fourth initialize, and each must answer kResultOk.
    EXPECT_EQ(plugin.component->initialize(&plugin.context), kResultOk);
    EXPECT_EQ(plugin.controller->initialize(&plugin.context), kResultOk);
    EXPECT_EQ(plugin.controller->initialize(nullptr), kResultOk);
    EXPECT_EQ(plugin.controller->terminate(), kResultOk);
    EXPECT_EQ(plugin.component->terminate(), kResultOk);
    EXPECT_EQ(plugin.component->initialize(&plugin.context), kResultOk);
    TUID classId{};
    EXPECT_EQ(plugin.component->getControllerClassId(classId), kNotImplemented)
        << "the controller is the component itself";
    // A null handler is a valid argument and must be accepted.
    EXPECT_EQ(plugin.controller->setComponentHandler(nullptr), kResultOk);
    EXPECT_EQ(plugin.controller->createView("Editor"), nullptr) << "a view of another name";
    EXPECT_EQ(plugin.controller->createView(nullptr), nullptr);
    auto* requirements = query<IProcessContextRequirements>(plugin.component);
    ASSERT_NE(requirements, nullptr);
    // Zero means that no flag is set, so the plug-in asks the host for no field of the process
    // context.
    EXPECT_EQ(requirements->getProcessContextRequirements(), 0u);
    requirements->release();
    EXPECT_EQ(plugin.processor->getLatencySamples(), 0u);
    EXPECT_EQ(plugin.processor->getTailSamples(), 0u);
}

#if defined(__GNUC__) && !defined(_WIN32)
// Under the Itanium ABI a pointer to a virtual member holds 1 + the byte
// offset of its slot, so our definitions' slot order can be read back and
// compared with the interface's.
template <class Member>
long slotOf(Member member) {
    // Such a member pointer is two words, the slot value and an adjustment of this. The copy below
    // reads exactly that many bytes, so another size must stop the build.
    static_assert(sizeof(Member) == 2 * sizeof(void*));
    std::uintptr_t words[2];
    std::memcpy(words, &member, sizeof words);
    // With 8-byte pointers, the tenth slot is stored as 1 + 72 = 73, and (73 - 1) / 8 gives slot
    // 9.
    return long((words[0] - 1) / sizeof(void*));
}

// Host and plug-in find a method by its position alone, so a declaration out of order would call
// the wrong one. Slots count from 0 and include inherited ones: FUnknown takes 0 to 2, IPluginBase
// adds 3 and 4, and IComponent's own methods therefore start at 5. A late slot, such as process at
// 9, also moves when a method before it is added or lost.
TEST(Vst3InterfaceSlots, FollowTheInterfaceOrder) {
    struct Slot {
        const char* name;
        long slot, expected;
    } slots[] = {
        {"FUnknown::queryInterface", slotOf(&FUnknown::queryInterface), 0},
        {"FUnknown::release", slotOf(&FUnknown::release), 2},
        {"IPluginBase::terminate", slotOf(&IPluginBase::terminate), 4},
        {"IPluginFactory::getFactoryInfo", slotOf(&IPluginFactory::getFactoryInfo), 3},
        {"IPluginFactory::createInstance", slotOf(&IPluginFactory::createInstance), 6},
        {"IPluginFactory2::getClassInfo2", slotOf(&IPluginFactory2::getClassInfo2), 7},
        {"IPluginFactory3::getClassInfoUnicode", slotOf(&IPluginFactory3::getClassInfoUnicode), 8},
        {"IPluginFactory3::setHostContext", slotOf(&IPluginFactory3::setHostContext), 9},
        {"IComponent::getControllerClassId", slotOf(&IComponent::getControllerClassId), 5},
        {"IComponent::getBusInfo", slotOf(&IComponent::getBusInfo), 8},
        {"IComponent::activateBus", slotOf(&IComponent::activateBus), 10},
        {"IComponent::setState", slotOf(&IComponent::setState), 12},
        {"IComponent::getState", slotOf(&IComponent::getState), 13},
        {"IAudioProcessor::setBusArrangements", slotOf(&IAudioProcessor::setBusArrangements), 3},
        {"IAudioProcessor::getLatencySamples", slotOf(&IAudioProcessor::getLatencySamples), 6},
        {"IAudioProcessor::process", slotOf(&IAudioProcessor::process), 9},
        {"IAudioProcessor::getTailSamples", slotOf(&IAudioProcessor::getTailSamples), 10},
        {"IProcessContextRequirements::get", slotOf(&IProcessContextRequirements::getProcessContextRequirements), 3},
        {"IEditController::setComponentState", slotOf(&IEditController::setComponentState), 5},
        {"IEditController::getState", slotOf(&IEditController::getState), 7},
        {"IEditController::getParamValueByString", slotOf(&IEditController::getParamValueByString), 11},
        {"IEditController::getParamNormalized", slotOf(&IEditController::getParamNormalized), 14},
        {"IEditController::createView", slotOf(&IEditController::createView), 17},
        {"IComponentHandler::restartComponent", slotOf(&IComponentHandler::restartComponent), 6},
        {"IBStream::tell", slotOf(&IBStream::tell), 6},
        {"ISizeableStream::setStreamSize", slotOf(&ISizeableStream::setStreamSize), 4},
        {"IParameterChanges::addParameterData", slotOf(&IParameterChanges::addParameterData), 5},
        {"IParamValueQueue::addPoint", slotOf(&IParamValueQueue::addPoint), 6},
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports every shifted slot by name.
    for (const Slot& s : slots) EXPECT_EQ(s.slot, s.expected) << s.name;
}
#endif

}  // namespace
}  // namespace ferrowind::testing
