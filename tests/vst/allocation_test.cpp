// Heap use seen from a host (support/heap_counter.h counts every block the
// plug-in library takes). Not built with AddressSanitizer.
#include <gtest/gtest.h>

#include <string>

#include "support/heap_counter.h"
#include "support/vst_test_host.h"

namespace ferrowind::testing {
namespace {

// The minimal host, whose callback itself takes no heap.
AEffect* create() { return pluginEntry()(minimalHost); }
VstIntPtr close(AEffect* e) { return e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f); }

// Each test may run in a process of its own: the library is loaded before any
// window opens, so that its loading is not counted.
class Allocation : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(pluginEntry(), nullptr) << pluginLibrary().error(); }
};

TEST_F(Allocation, CountingSeesThePluginLibrary) {
    HeapWindow window;
    AEffect* e = create();
    ASSERT_NE(e, nullptr);
    EXPECT_GT(window.allocations(), 0) << "creating an instance took no counted block: the counting is blind";
    close(e);
}

TEST_F(Allocation, ProcessingTakesNothing) {
    AEffect* e = create();
    ASSERT_NE(e, nullptr);
    auto f = StereoBuffer<float>::noise(512, 1);
    auto fOut = StereoBuffer<float>(512);
    auto d = StereoBuffer<double>::noise(512, 2);
    auto dOut = StereoBuffer<double>(512);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    {
        HeapWindow window;
        for (int block = 0; block < 8; ++block) {
            e->setParameter(e, block, 0.2f + 0.1f * static_cast<float>(block));  // stage count and trim change
            e->processReplacing(e, f.update(), fOut.update(), 512);
            e->processDoubleReplacing(e, d.update(), dOut.update(), 512);
            e->processReplacing(e, f.update(), f.update(), 17);
            e->processDoubleReplacing(e, d.update(), d.update(), 1);
        }
        EXPECT_EQ(window.allocations(), 0) << "blocks allocated on the audio path";
    }
    close(e);
}

// The chunk lives in the object, and no query needs the heap either.
TEST_F(Allocation, ChunksAndQueriesTakeNothing) {
    AEffect* e = create();
    ASSERT_NE(e, nullptr);
    char text[80] = {};
    std::string longCapability(300, 'y');
    HeapWindow window;
    void* chunk = nullptr;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(e->dispatcher(e, effGetChunk, i % 2, 0, &chunk, 0.0f), 40);
        e->dispatcher(e, effSetChunk, 0, 40, chunk, 0.0f);
    }
    for (VstInt32 op : {effGetParamName, effGetParamLabel, effGetParamDisplay, effGetProgramName, effGetEffectName,
                        effGetVendorString, effGetProductString, effCanDo})
        e->dispatcher(e, op, 1, 0, text, 0.0f);
    e->dispatcher(e, effCanDo, 0, 0, longCapability.data(), 0.0f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);  // resume asks canDo
    EXPECT_EQ(window.allocations(), 0);
    close(e);
}

TEST_F(Allocation, VersionAnswerOfZeroAllocatesNothing) {
    minimalHostState.versionAnswer = 0;
    HeapWindow window;
    EXPECT_EQ(create(), nullptr);
    EXPECT_EQ(window.allocations(), 0);
    minimalHostState.versionAnswer = kVstVersion;
}

TEST_F(Allocation, CloseReleasesEveryBlockOfTheInstance) {
    HeapWindow window;
    AEffect* e = create();
    ASSERT_NE(e, nullptr);
    EXPECT_GT(window.stillLive(), 0);
    EXPECT_EQ(close(e), 1);
    EXPECT_EQ(window.stillLive(), 0) << "blocks left behind by effClose";
}

// Whichever allocation of the creation fails, the entry answers null, throws
// nothing and leaves nothing behind.
TEST_F(Allocation, FailedAllocationGivesNullAndLeaksNothing) {
    long blocks = 0;
    {
        HeapWindow window;
        AEffect* e = create();
        ASSERT_NE(e, nullptr);
        blocks = window.allocations();
        close(e);
    }
    ASSERT_GT(blocks, 0);
    for (long k = 0; k < blocks; ++k) {
        HeapWindow window;
        heap.failAfter = k;
        AEffect* e = nullptr;
        EXPECT_NO_THROW(e = create()) << "allocation " << k << " failing";
        heap.failAfter = -1;
        EXPECT_EQ(e, nullptr) << "allocation " << k << " failed, yet the entry gave an instance";
        if (e != nullptr) close(e);
        EXPECT_EQ(window.stillLive(), 0) << "allocation " << k << " failing left blocks behind";
    }
}

}  // namespace
}  // namespace ferrowind::testing
