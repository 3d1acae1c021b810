// Opens that run out of memory. The global allocation functions are replaced
// here so that the n-th allocation from a chosen point fails, which walks a
// failure through every allocation an open makes: the host's instance record,
// the effect object, its scopes, elements and parameter table.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#include "au/ferrowind_entry.h"
#include "au_host.h"
#include "effect_component.h"
#include "platform/coreaudio/component_init_locker.h"

namespace {

// Allocations left before one fails; negative: none fails.
std::atomic<long> allocationsLeft{-1};

// Counts down to one failure. With allocationsLeft at 2, two calls succeed and take it to 1 and
// then 0; the third finds 0, throws, and leaves the countdown off. A negative value skips the
// countdown, so ordinary test code allocates normally.
void* allocate(std::size_t size) {
    if (allocationsLeft.load(std::memory_order_relaxed) >= 0 &&
        allocationsLeft.fetch_sub(1, std::memory_order_relaxed) == 0) {
        // Put back to exactly -1, the value the first test reads as proof that the failure was
        // reached.
        allocationsLeft.store(-1, std::memory_order_relaxed);
        throw std::bad_alloc();
    }
    // malloc may return null for a size of zero, which would look like exhaustion, so at least one
    // byte is requested.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// The nothrow forms share the countdown, so an injected failure reaches their callers as a null
// pointer.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// Blocks come from malloc above, so each form of delete has to hand them to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace ferrowind::testing {
namespace {

// Tries the lock from a second thread, because a try by a thread that already holds it would prove
// nothing. Starting a thread may allocate, so the countdown must be off before this is called.
bool openMutexIsFree() {
    bool free = false;
    std::thread([&] {
        if (ComponentInitLocker::Mutex().try_lock()) {
            free = true;
            ComponentInitLocker::Mutex().unlock();
        }
    }).join();
    return free;
}

TEST(OpenOutOfMemory, EveryFailedAllocationGivesMemFullErrAndLeavesTheMutexFree) {
    const AudioComponent component = effectComponent();
    int failures = 0;
    // Moves the failure one allocation further each time until the open succeeds. An open making
    // five allocations would fail for failAt 0 to 4 and end the loop at 5.
    for (long failAt = 0;; ++failAt) {
        AudioComponentInstance instance = nullptr;
        allocationsLeft.store(failAt, std::memory_order_relaxed);
        const OSStatus result = AudioComponentInstanceNew(component, &instance);
        // Read before the countdown is turned off on the next line, which would make the counter
        // -1 in any case.
        const bool failed = allocationsLeft.load(std::memory_order_relaxed) == -1 && result != noErr;
        allocationsLeft.store(-1, std::memory_order_relaxed);
        ASSERT_TRUE(openMutexIsFree()) << "after failing allocation " << failAt;
        if (result == noErr) {
            ASSERT_NE(GetComponentInstanceStorage(instance), nullptr);
            AudioComponentInstanceDispose(instance);
            break;
        }
        EXPECT_TRUE(failed);
        EXPECT_EQ(result, memFullErr) << "allocation " << failAt;
        EXPECT_EQ(instance, nullptr);
        ++failures;
    }
    EXPECT_GE(failures, 3) << "the instance record, the object and its tables all allocate";
}

TEST(OpenOutOfMemory, AFailedOpenSetsNoInstanceStorage) {
    for (long failAt = 0; failAt < 3; ++failAt) {
        // Made before the countdown starts, so that allocation 0 is the first one inside the open
        // call itself.
        ComponentInstance instance = CreateComponentInstanceRecord(effectComponentRecord());
        ASSERT_NE(instance, nullptr);
        alignas(8) unsigned char record[ComponentParametersSize(1)] = {};
        auto* params = reinterpret_cast<ComponentParameters*>(record);
        params->what = kComponentOpenSelect;
        SetComponentParameterAt(params, 0, instance);
        allocationsLeft.store(failAt, std::memory_order_relaxed);
        const OSStatus result = FerrowindEntry(params, nullptr);
        allocationsLeft.store(-1, std::memory_order_relaxed);
        EXPECT_EQ(result, memFullErr) << "allocation " << failAt << " of the open";
        EXPECT_EQ(GetComponentInstanceStorage(instance), nullptr);
        EXPECT_TRUE(openMutexIsFree());
        DisposeComponentInstanceRecord(instance);
    }
}

TEST(OpenOutOfMemory, InitializeOutOfMemoryLeavesTheUnitUninitialized) {
    Host host(effectComponent());
    ASSERT_EQ(host.openResult, noErr);
    ASSERT_EQ(host.connectInput(noiseChannels(2, 64, 1)), noErr);
    for (long failAt = 0; failAt < 2; ++failAt) {
        allocationsLeft.store(failAt, std::memory_order_relaxed);
        const OSStatus result = host.initialize();
        allocationsLeft.store(-1, std::memory_order_relaxed);
        EXPECT_EQ(result, memFullErr) << "allocation " << failAt << " of initialize";
        EXPECT_EQ(host.render(64), kAudioUnitErr_Uninitialized);
    }
    // The same instance initializes once memory is back, so the two failures left nothing that
    // blocks a retry.
    EXPECT_EQ(host.initialize(), noErr);
    EXPECT_EQ(host.render(64), noErr);
}

}  // namespace
}  // namespace ferrowind::testing
