// Blocks through the plug-in's processing entries: they reach the signal
// core unchanged, with the current rate, and the core's state carries over
// suspend, resume and everything else a host does between blocks.
//
// Instances created right after the same srand() are twins: they draw the
// same noise words from the C library that the plug-in shares with this
// test, so even their float outputs (with the dither) must be equal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "core/parameter_table.h"
#include "core/signal_core.h"
#include "support/core_oracle.h"
#include "support/vst_test_host.h"

namespace ferrowind::testing {
namespace {

constexpr unsigned kSeed = 4242;

TEST(Processing, BlocksMatchTheSignalCoreAtTheHostRate) {
    struct Step {
        float rate;  // 0: leave the rate as it is
        int changedParameter;
        float value;
        bool isDouble;
        int frames;
    };
    const Step steps[] = {
        {0, -1, 0, false, 64},        {0, -1, 0, true, 64},          {48000, -1, 0, false, 300},
        {0, 7, 0.9f, true, 300},      {0, 2, 0.3f, false, 1},        {96000, -1, 0, true, 512},
        {22050, 4, 0.65f, false, 128}, {44100.5f, -1, 0, true, 100}, {88200, 7, 0.5f, false, 257},
    };
    std::srand(kSeed);
    Instance plugin;
    std::srand(kSeed);
    auto core = std::make_unique<SignalCore>();
    float rate = 44100.0f;  // before any effSetSampleRate
    std::uint32_t seed = 10;
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << "block of " << s.frames << (s.isDouble ? " doubles" : " floats")
                                          << " at " << rate << " Hz, input seed " << seed);
        if (s.rate != 0) {
            plugin.dispatch(effSetSampleRate, 0, 0, nullptr, s.rate);
            rate = s.rate;
        }
        if (s.changedParameter >= 0) {
            plugin.set(s.changedParameter, s.value);
            core->parameters.set(s.changedParameter, s.value);
        }
        if (s.isDouble) {
            const auto in = StereoBuffer<double>::noise(s.frames, seed++);
            EXPECT_EQ(firstDifference(coreProcessed(*core, in, rate), plugin.processed(in)), "");
        } else {
            const auto in = StereoBuffer<float>::noise(s.frames, seed++);
            EXPECT_EQ(firstDifference(coreProcessed(*core, in, rate), plugin.processed(in)), "");
        }
    }
}

TEST(Processing, InPlaceGivesWhatSeparateBuffersGive) {
    std::srand(kSeed);
    Instance separate;
    std::srand(kSeed);
    Instance inPlace;
    for (int block = 0; block < 3; ++block) {
        const auto f = StereoBuffer<float>::noise(200, 50 + block);
        auto fBuffer = f;
        inPlace.process(fBuffer, fBuffer);
        EXPECT_EQ(firstDifference(separate.processed(f), fBuffer), "") << "float block " << block;
        const auto d = StereoBuffer<double>::noise(200, 60 + block);
        auto dBuffer = d;
        inPlace.process(dBuffer, dBuffer);
        EXPECT_EQ(firstDifference(separate.processed(d), dBuffer), "") << "double block " << block;
    }
}

TEST(Processing, NoFramesWriteNothingAndChangeNothing) {
    std::srand(kSeed);
    Instance plugin;
    std::srand(kSeed);
    Instance twin;
    for (VstInt32 frames : {0, -1, -4096}) {
        StereoBuffer<float> f(16, 7.0f);
        StereoBuffer<double> d(16, 7.0);
        plugin.effect->processReplacing(plugin.effect, f.update(), f.update(), frames);
        plugin.effect->processDoubleReplacing(plugin.effect, d.update(), d.update(), frames);
        EXPECT_EQ(firstDifference(StereoBuffer<float>(16, 7.0f), f), "") << frames << " frames";
        EXPECT_EQ(firstDifference(StereoBuffer<double>(16, 7.0), d), "") << frames << " frames";
    }
    const auto in = StereoBuffer<float>::noise(128, 5);
    EXPECT_EQ(firstDifference(twin.processed(in), plugin.processed(in)), "");
}

// Suspend and resume, a repeated open, rate and block size: none of them
// resets the core; the second block continues from the first.
TEST(Processing, HostCallsBetweenBlocksLeaveTheOutputUnchanged) {
    std::srand(kSeed);
    Instance straight;
    std::srand(kSeed);
    Instance interrupted;
    for (Instance* p : {&straight, &interrupted}) {
        p->dispatch(effOpen);
        p->dispatch(effMainsChanged, 0, 1);
    }
    const auto f1 = StereoBuffer<float>::noise(256, 1), f2 = StereoBuffer<float>::noise(256, 2);
    const auto d1 = StereoBuffer<double>::noise(256, 3), d2 = StereoBuffer<double>::noise(256, 4);
    EXPECT_EQ(firstDifference(straight.processed(f1), interrupted.processed(f1)), "");
    EXPECT_EQ(firstDifference(straight.processed(d1), interrupted.processed(d1)), "");

    interrupted.dispatch(effMainsChanged, 0, 0);
    interrupted.dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(firstDifference(straight.processed(f2), interrupted.processed(f2)), "") << "after suspend and resume";
    EXPECT_EQ(firstDifference(straight.processed(d2), interrupted.processed(d2)), "") << "after suspend and resume";

    interrupted.dispatch(effMainsChanged, 0, 0);
    interrupted.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    interrupted.dispatch(effSetBlockSize, 0, 32);
    interrupted.dispatch(effOpen);
    interrupted.dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(firstDifference(straight.processed(d1), interrupted.processed(d1)), "") << "after rate and block size";
    EXPECT_EQ(firstDifference(straight.processed(f1), interrupted.processed(f1)), "") << "after rate and block size";
}

// Two instances share nothing: what one is told and what it processes leave
// the other as a fresh instance with the same noise words would be.
TEST(Processing, TwoInstancesAreIndependent) {
    std::srand(kSeed);
    Instance first;
    Instance second;
    std::srand(kSeed);
    Instance firstTwin;  // takes the first two draws, as first did
    Instance secondTwin;

    for (int i = 0; i < ferrowind::kParameterCount; ++i) first.set(i, 0.1f * static_cast<float>(i));
    char name[] = "Changed";
    first.dispatch(effSetProgramName, 0, 0, name);
    first.dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
    for (int block = 0; block < 4; ++block) {
        first.processed(StereoBuffer<float>::noise(512, 70 + block));
        first.processed(StereoBuffer<double>::noise(512, 80 + block));
    }

    for (int i = 0; i < ferrowind::kParameterCount; ++i) EXPECT_EQ(second.get(i), 0.5f) << "parameter " << i;
    char got[25] = {};
    second.dispatch(effGetProgramName, 0, 0, got);
    EXPECT_STREQ(got, "Default");
    const auto f = StereoBuffer<float>::noise(300, 90);
    const auto d = StereoBuffer<double>::noise(300, 91);
    EXPECT_EQ(firstDifference(secondTwin.processed(f), second.processed(f)), "");
    EXPECT_EQ(firstDifference(secondTwin.processed(d), second.processed(d)), "");
}

}  // namespace
}  // namespace ferrowind::testing
