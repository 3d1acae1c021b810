// Heap use seen from an LV2 host (support/heap_counter.h counts every block
// the bundle's library takes). Not built with AddressSanitizer.
#include <gtest/gtest.h>

#include <limits>
#include <new>
#include <vector>

#include "lv2_host.h"
#include "support/heap_counter.h"

namespace ferrowind::testing {
namespace {

// The library is loaded before any window opens, so that its loading is not
// counted.
class Lv2Allocation : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(lv2Descriptor(), nullptr) << lv2Library().error(); }
};

TEST_F(Lv2Allocation, CountingSeesTheLibrary) {
    HeapWindow window;
    Lv2Instance plugin(44100);
    ASSERT_NE(plugin.handle, nullptr);
    EXPECT_GT(window.allocations(), 0) << "instantiating took no counted block: the counting is blind";
}

// Everything of the audio class and activate and deactivate, in every way a
// host calls them: connected, in place, unconnected (the scratch pieces),
// hostile values, long and empty runs.
TEST_F(Lv2Allocation, TheAudioPathTakesNothing) {
    Lv2Instance plugin(48000);
    ASSERT_NE(plugin.handle, nullptr);
    std::vector<float> l(5000, 0.25f), r(5000, -0.5f), outL(5000), outR(5000);
    HeapWindow window;
    for (int round = 0; round < 6; ++round) {
        plugin.activate();
        plugin.controls[round % kParameterCount] = round == 3 ? std::numeric_limits<float>::quiet_NaN() : 0.2f * round;
        plugin.connectAudio(l.data(), r.data(), outL.data(), outR.data());
        plugin.run(5000);
        plugin.connectAudio(l.data(), r.data(), l.data(), r.data());
        plugin.run(17);
        plugin.connectAudio(nullptr, r.data(), outL.data(), nullptr);
        plugin.run(5000);
        plugin.connect(lv2::kFirstControl + 2, nullptr);
        plugin.run(1);
        plugin.run(0);
        plugin.connect(lv2::kPortCount + 5, l.data());
        plugin.deactivate();
    }
    plugin.connectAudio(nullptr, nullptr, nullptr, nullptr);
    plugin.run(1u << 16);
    EXPECT_EQ(window.allocations(), 0) << "blocks allocated by connect_port, run, activate or deactivate";
}

TEST_F(Lv2Allocation, CleanupReleasesEveryBlockOfTheInstance) {
    HeapWindow window;
    {
        Lv2Instance plugin(44100);
        ASSERT_NE(plugin.handle, nullptr);
        EXPECT_GT(window.stillLive(), 0);
    }
    EXPECT_EQ(window.stillLive(), 0) << "blocks left behind by cleanup";
}

// Whichever allocation of instantiate fails, it answers null, throws nothing
// and leaves nothing behind.
TEST_F(Lv2Allocation, FailedAllocationGivesNullAndLeaksNothing) {
    long blocks = 0;
    {
        HeapWindow window;
        Lv2Instance plugin(44100);
        ASSERT_NE(plugin.handle, nullptr);
        blocks = window.allocations();
    }
    ASSERT_GT(blocks, 0);
    const LV2_Descriptor* d = lv2Descriptor();
    for (long k = 0; k < blocks; ++k) {
        HeapWindow window;
        heap.failAfter = k;
        LV2_Handle handle = nullptr;
        EXPECT_NO_THROW(handle = d->instantiate(d, 44100, FERROWIND_LV2_BUNDLE "/", kNoFeatures))
            << "allocation " << k << " failing";
        heap.failAfter = -1;
        EXPECT_EQ(handle, nullptr) << "allocation " << k << " failed, yet instantiate gave an instance";
        if (handle != nullptr) d->cleanup(handle);
        EXPECT_EQ(window.stillLive(), 0) << "allocation " << k << " failing left blocks behind";
    }
}

}  // namespace
}  // namespace ferrowind::testing
