// Heap use seen from a host: this program replaces malloc, calloc, realloc,
// the aligned forms and the global operator new, so every block the plug-in
// library takes (directly or through libstdc++) is counted, and allocations
// can be made to fail on purpose. Not built with AddressSanitizer, which owns
// these functions itself.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#include "vst_host.h"

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {

struct HeapCounter {
    long allocations = 0;  // blocks handed out, by any of the functions (operator new goes through malloc)
    long live = 0;         // handed out and not yet freed
    long failAfter = -1;   // >= 0: that many more succeed, then one fails
};
HeapCounter heap;

bool failNow() {
    if (heap.failAfter < 0) return false;
    if (heap.failAfter-- > 0) return false;
    return true;  // the counter is now -1: only this one fails
}

void* counted(void* p) {
    if (p != nullptr) {
        ++heap.allocations;
        ++heap.live;
    }
    return p;
}

}  // namespace

extern "C" {
void* malloc(std::size_t size) { return failNow() ? nullptr : counted(__libc_malloc(size)); }
void* calloc(std::size_t n, std::size_t size) { return failNow() ? nullptr : counted(__libc_calloc(n, size)); }
void* realloc(void* p, std::size_t size) {
    if (p == nullptr) return malloc(size);
    if (size == 0) {
        --heap.live;
        return __libc_realloc(p, 0);
    }
    void* q = __libc_realloc(p, size);
    if (q != nullptr) ++heap.allocations;
    return q;
}
void free(void* p) {
    if (p != nullptr) --heap.live;
    __libc_free(p);
}
void* memalign(std::size_t alignment, std::size_t size) { return counted(__libc_memalign(alignment, size)); }
void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    void* p = memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
}

void* operator new(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace ferrowind::testing {
namespace {

// What the heap did since the window opened.
class HeapWindow {
public:
    HeapWindow() : allocations_(heap.allocations), live_(heap.live) {}
    long allocations() const { return heap.allocations - allocations_; }
    long stillLive() const { return heap.live - live_; }

private:
    long allocations_, live_;
};

// A host whose callback itself takes no heap.
VstIntPtr versionAnswer = kVstVersion;
VstIntPtr VSTCALLBACK quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? versionAnswer : 0;
}

AEffect* create() { return pluginEntry()(quietHost); }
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
    versionAnswer = 0;
    HeapWindow window;
    EXPECT_EQ(create(), nullptr);
    EXPECT_EQ(window.allocations(), 0);
    versionAnswer = kVstVersion;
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
