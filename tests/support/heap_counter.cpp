/*
 * Puts counting versions of the C allocation functions in front of glibc's own, which they reach
 * through the __libc_ names; calling malloc by its usual name there would recurse. The C++
 * operators go through malloc and free, so a block from new is counted once and feels the same
 * forced failures. All of them share the one counter, heap.
 */
#include "support/heap_counter.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace ferrowind::testing {
HeapCounter heap;
}  // namespace ferrowind::testing

namespace {

using ferrowind::testing::heap;

// With failAfter at 2, two calls pass and take it to 0; the third fails and leaves -1, which
// switches the failures off. The aligned forms do not ask here, so they never use up the count.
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
// A null pointer makes this a malloc, counted and able to fail on purpose. A resize leaves live
// alone, since one block replaces another, or the old one survives a failure; size 0 gives the
// block up.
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
    // The error is the return value here, and *out is left untouched.
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
}

void* operator new(std::size_t size) {
    // malloc(0) may return null, which would look like exhaustion, while operator new must give a
    // non-null pointer even for size 0.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t size) { return ::operator new(size); }
// Uses the throwing form and turns its exception into null, so a forced failure arrives the way
// nothrow callers expect.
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

