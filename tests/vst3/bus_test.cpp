// The buses and the arrangements a host may ask for: one main audio bus
// each way, stereo, or mono both ways; no event buses.
#include <gtest/gtest.h>

#include <cstring>

#include "vst3_host.h"

namespace ferrowind::testing {
namespace {

using namespace vst3;

// GoogleTest builds a new fixture for each test, so each starts with its own plug-in in the
// default arrangement, whatever another test set.
class Vst3Buses : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugin.ready()) << vst3Module().error(); }

    SpeakerArrangement arrangement(BusDirection dir) {
        // A start value that is none of the expected arrangements, so a call that answers
        // kResultOk without writing is noticed.
        SpeakerArrangement a = 0xDEAD;
        // EXPECT rather than ASSERT, because the fatal form returns without a value and works only
        // in void functions.
        EXPECT_EQ(plugin.processor->getBusArrangement(dir, 0, &a), kResultOk);
        return a;
    }
    Plugin plugin;
};

TEST_F(Vst3Buses, CountsAndInfo) {
    EXPECT_EQ(plugin.component->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(plugin.component->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(plugin.component->getBusCount(kEvent, kInput), 0);
    EXPECT_EQ(plugin.component->getBusCount(kEvent, kOutput), 0);
    // Direction 2 is neither input nor output; the count is 0 rather than that of some other bus.
    EXPECT_EQ(plugin.component->getBusCount(kAudio, 2), 0);
    for (BusDirection dir : {kInput, kOutput}) {
        BusInfo info;
        // Filled with a non-zero pattern because several expected values, such as kAudio, kInput
        // and kMain, are zero: in a cleared struct, a field the plug-in forgot to write would
        // pass.
        std::memset(&info, 0x55, sizeof info);
        ASSERT_EQ(plugin.component->getBusInfo(kAudio, dir, 0, &info), kResultOk);
        EXPECT_EQ(info.mediaType, kAudio);
        EXPECT_EQ(info.direction, dir);
        EXPECT_EQ(info.channelCount, 2);
        EXPECT_EQ(asciiOf(info.name), dir == kInput ? "Input" : "Output");
        EXPECT_EQ(info.busType, kMain);
        EXPECT_EQ(info.flags, BusInfo::kDefaultActive);
    }
    // Stereo is in force before any host has asked for an arrangement.
    EXPECT_EQ(arrangement(kInput), kStereo);
    EXPECT_EQ(arrangement(kOutput), kStereo);
}

// The cases leave the valid set in one respect at a time: an index after or before the only bus,
// the event type, which has no buses, an unknown direction and an unknown media type.
TEST_F(Vst3Buses, BusesThatDoNotExistAreRefused) {
    struct Case {
        MediaType type;
        BusDirection dir;
        int32 index;
    } cases[] = {{kAudio, kInput, 1}, {kAudio, kOutput, -1}, {kEvent, kInput, 0}, {kEvent, kOutput, 0},
                 {kAudio, 2, 0},      {2, kInput, 0}};
    for (const Case& c : cases) {
        BusInfo info{};
        EXPECT_NE(plugin.component->getBusInfo(c.type, c.dir, c.index, &info), kResultOk)
            << "type " << c.type << ", direction " << c.dir << ", index " << c.index;
        // Activation has to refuse the same buses as the query. The checks accept any answer but
        // kResultOk, so the exact error code is left open.
        EXPECT_NE(plugin.component->activateBus(c.type, c.dir, c.index, 1), kResultOk);
    }
    SpeakerArrangement a = 0;
    EXPECT_NE(plugin.processor->getBusArrangement(kInput, 1, &a), kResultOk);
    // The bus exists here; it is the missing place for the answer that must be refused.
    EXPECT_NE(plugin.processor->getBusArrangement(kOutput, 0, nullptr), kResultOk);
    EXPECT_NE(plugin.component->getBusInfo(kAudio, kInput, 0, nullptr), kResultOk);
    // The buses that do exist accept both switching off and switching on.
    EXPECT_EQ(plugin.component->activateBus(kAudio, kInput, 0, 0), kResultOk);
    EXPECT_EQ(plugin.component->activateBus(kAudio, kOutput, 0, 1), kResultOk);
}

// A refused arrangement leaves the one in force; mono is accepted only both
// ways, and stereo brings the plug-in back.
TEST_F(Vst3Buses, Arrangements) {
    // The rows build on each other: "after" is the arrangement in force once the row and those
    // before it have run. The refused rows after "mono in and out" therefore expect mono, and
    // those after "back to stereo" expect stereo. Moving or inserting an accepted row changes what
    // the following ones must expect.
    struct Case {
        const char* what;
        std::vector<SpeakerArrangement> in, out;
        tresult answer;
        SpeakerArrangement after;
    } cases[] = {
        {"stereo in and out", {kStereo}, {kStereo}, kResultTrue, kStereo},
        {"mono in and out", {kMono}, {kMono}, kResultTrue, kMono},
        {"mono in, stereo out", {kMono}, {kStereo}, kResultFalse, kMono},
        {"stereo in, mono out", {kStereo}, {kMono}, kResultFalse, kMono},
        {"left speaker only (not mono)", {kSpeakerL}, {kSpeakerL}, kResultFalse, kMono},
        {"back to stereo", {kStereo}, {kStereo}, kResultTrue, kStereo},
        {"5.1", {k51}, {k51}, kResultFalse, kStereo},
        {"three channels", {k30Cine}, {k30Cine}, kResultFalse, kStereo},
        {"empty", {kEmpty}, {kEmpty}, kResultFalse, kStereo},
        {"two input buses", {kStereo, kStereo}, {kStereo}, kResultFalse, kStereo},
        {"no output bus", {kStereo}, {}, kResultFalse, kStereo},
        {"no buses", {}, {}, kResultFalse, kStereo},
    };
    for (auto& c : cases) {
        // The counts come from the vectors, so {kEmpty} is one bus without channels while {} is no
        // bus at all. Both are refused.
        EXPECT_EQ(plugin.processor->setBusArrangements(c.in.data(), int32(c.in.size()), c.out.data(),
                                                        int32(c.out.size())),
                  c.answer)
            << c.what;
        // Both directions are read back, so a refused request such as mono in, stereo out cannot
        // have changed just one side.
        EXPECT_EQ(arrangement(kInput), c.after) << c.what;
        EXPECT_EQ(arrangement(kOutput), c.after) << c.what;
        BusInfo info{};
        ASSERT_EQ(plugin.component->getBusInfo(kAudio, kOutput, 0, &info), kResultOk);
        // The bus info must follow the arrangement: 1 channel while mono is in force, 2 after the
        // return to stereo.
        EXPECT_EQ(info.channelCount, channelCount(c.after)) << c.what;
    }
    // The counts promise one bus each way but the arrays are null, so this must be refused without
    // reading them.
    EXPECT_NE(plugin.processor->setBusArrangements(nullptr, 1, nullptr, 1), kResultOk);
}

// Sample size 2 stands for neither kSample32 nor kSample64: the query says no to it, and a setup
// that asks for it is refused as well.
TEST_F(Vst3Buses, SampleSizesAndSetup) {
    EXPECT_EQ(plugin.processor->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(plugin.processor->canProcessSampleSize(kSample64), kResultTrue);
    EXPECT_EQ(plugin.processor->canProcessSampleSize(2), kResultFalse);
    EXPECT_EQ(plugin.setup(48000, kSample32), kResultOk);
    // A different rate, 64-bit samples and offline mode are accepted straight after the first
    // setup, with no activation in between.
    EXPECT_EQ(plugin.setup(96000, kSample64, 64, kOffline), kResultOk);
    EXPECT_NE(plugin.setup(48000, 2), kResultOk);
    EXPECT_NE(plugin.processor->setupProcessing(nullptr), kResultOk);
    // Hosts call these in any order: deactivation without activation, setup
    // while active.
    EXPECT_EQ(plugin.processor->setProcessing(0), kResultOk);
    EXPECT_EQ(plugin.component->setActive(0), kResultOk);
    EXPECT_EQ(plugin.component->setActive(1), kResultOk);
    EXPECT_EQ(plugin.setup(44100, kSample32), kResultOk);
    EXPECT_EQ(plugin.processor->setProcessing(1), kResultOk);
    EXPECT_EQ(plugin.processor->setProcessing(0), kResultOk);
    EXPECT_EQ(plugin.component->setActive(0), kResultOk);
}

}  // namespace
}  // namespace ferrowind::testing
