// Heap use seen from a host (support/heap_counter.h counts every block the
// module takes). Not built with AddressSanitizer.
#include <gtest/gtest.h>

#include "core/parameter_table.h"
#include "support/heap_counter.h"
#include "vst3_host.h"

namespace ferrowind::testing {
namespace {

using namespace vst3;

// The module is entered before any window opens, so that its loading is not
// counted; the host objects are made up front as well.
class Vst3Allocation : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the factory
    // without checking it again.
    void SetUp() override { ASSERT_NE(vst3Module().factory(), nullptr) << vst3Module().error(); }
};

TEST_F(Vst3Allocation, CountingSeesTheModule) {
    HeapWindow window;
    {
        // The inner scope ends the plug-in's life before the window is read; otherwise its blocks
        // would still count as live.
        Plugin plugin;
        ASSERT_TRUE(plugin.ready());
    }
    // The tests below that expect zero allocations mean something only if the counter sees the
    // module's blocks at all.
    EXPECT_GT(window.allocations(), 0) << "creating an instance took no counted block: the counting is blind";
    EXPECT_EQ(window.stillLive(), 0) << "the last release left blocks behind";
}

TEST_F(Vst3Allocation, ProcessingTakesNothing) {
    Plugin plugin;
    ASSERT_TRUE(plugin.ready());
    // The buffers hold 4096 frames, the longest block processed below, and are made before the
    // window opens.
    std::vector<float> f[2] = {std::vector<float>(4096, 0.25f), std::vector<float>(4096, -0.5f)};
    std::vector<double> d[2] = {std::vector<double>(4096, 0.25), std::vector<double>(4096, -0.5)};
    float* fp[2] = {f[0].data(), f[1].data()};
    double* dp[2] = {d[0].data(), d[1].data()};
    ParameterChanges changes;
    for (ParamID id = 0; id < ParamID(ferrowind::kParameterCount); ++id) changes.addQueue(id);
    SpeakerArrangement mono = kMono, stereo = kStereo;
    plugin.start(48000);
    {
        HeapWindow window;
        for (int block = 0; block < 8; ++block) {
            for (auto& q : changes.queues) {
                q.points.clear();
                // Adding the identifier to steps of 61 gives each point a frame of its own: queue
                // 0 has 0, 61 up to 427, queue 9 has 9, 70 up to 436. All of them fall inside the
                // 512-frame block. The values run through 0, 0.25, 0.5, 0.75 and 1, shifted by one
                // step with each block.
                for (int32 k = 0; k < 8; ++k) q.points.emplace_back(k * 61 + int32(q.id), (k + block) % 5 / 4.0);
            }
            plugin.process(fp, fp, 512, 2, &changes);
            plugin.process(dp, dp, 4096, 2, &changes);
            plugin.process(fp, fp, 17, 2, nullptr);
            plugin.flush(&changes);
        }
        // Processing is stopped before the arrangement changes, and the window stays open across
        // it, so the switch to mono, the restart at another rate and the way back to stereo are
        // held to zero allocations as well.
        plugin.stop();
        plugin.processor->setBusArrangements(&mono, 1, &mono, 1);
        plugin.start(96000, kSample64);
        plugin.process(dp, dp, 4096, 1, &changes);
        plugin.process(fp, fp, 1000, 1, &changes);
        plugin.stop();
        plugin.processor->setBusArrangements(&stereo, 1, &stereo, 1);
        EXPECT_EQ(window.allocations(), 0) << "blocks allocated on the audio path";
    }
}

// States, texts and queries need no heap either.
TEST_F(Vst3Allocation, StatesAndQueriesTakeNothing) {
    Plugin plugin;
    ASSERT_TRUE(plugin.ready());
    MemoryStream stream;
    // Room for the state is reserved ahead, so that the test's own stream need not grow inside the
    // window.
    stream.bytes.reserve(1024);
    String128 text;
    char16 number[] = u"0.25";
    ParameterInfo info;
    BusInfo bus;
    HeapWindow window;
    for (int i = 0; i < 3; ++i) {
        // Saving and both ways of loading share one stream, so it is rewound before each call;
        // without that, a load would start reading where the save had ended.
        stream.position = 0;
        plugin.component->getState(&stream);
        stream.position = 0;
        plugin.component->setState(&stream);
        stream.position = 0;
        plugin.controller->setComponentState(&stream);
        plugin.controller->getParameterInfo(i, &info);
        plugin.controller->getParamStringByValue(ParamID(i), 0.7, text);
        ParamValue v;
        plugin.controller->getParamValueByString(ParamID(i), number, &v);
        plugin.component->getBusInfo(kAudio, kOutput, 0, &bus);
        // The query hands out a reference of its own, which the release gives back.
        auto* p = query<IAudioProcessor>(plugin.component);
        p->release();
    }
    EXPECT_EQ(window.allocations(), 0);
}

// Whichever allocation of the creation fails, createInstance answers an
// error with null, and leaves nothing behind.
TEST_F(Vst3Allocation, FailedAllocationGivesNullAndLeaksNothing) {
    const UidBytes cid = bytesOf(kClassId), iid = bytesOf(IComponent::kIid);
    long blocks = 0;
    {
        HeapWindow window;
        void* obj = nullptr;
        ASSERT_EQ(vst3Module().factory()->createInstance(tuid(cid), tuid(iid), &obj), kResultOk);
        // A first creation without failures tells how many allocations there are to fail. With
        // three blocks the loop below runs k through 0, 1 and 2, which relies on each creation
        // taking the same number.
        blocks = window.allocations();
        static_cast<FUnknown*>(obj)->release();
    }
    ASSERT_GT(blocks, 0);
    for (long k = 0; k < blocks; ++k) {
        HeapWindow window;
        heap.failAfter = k;
        // Both results start out as the opposite of what is expected, so a call that returns early
        // without clearing the pointer is caught.
        void* obj = reinterpret_cast<void*>(1);
        tresult answer = kResultOk;
        EXPECT_NO_THROW(answer = vst3Module().factory()->createInstance(tuid(cid), tuid(iid), &obj));
        // The failure is switched off before the checks, which may need memory themselves.
        heap.failAfter = -1;
        EXPECT_EQ(answer, kOutOfMemory) << "allocation " << k << " failing";
        EXPECT_EQ(obj, nullptr) << "allocation " << k << " failing";
        // Should a creation succeed after all, its object is released so that the leak check does
        // not report it as well.
        if (obj != nullptr && answer == kResultOk) static_cast<FUnknown*>(obj)->release();
        EXPECT_EQ(window.stillLive(), 0) << "allocation " << k << " failing left blocks behind";
    }
}

}  // namespace
}  // namespace ferrowind::testing
