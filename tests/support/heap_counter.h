// Heap use seen from a host: a test program that links heap_counter.cpp
// replaces malloc, calloc, realloc, the aligned forms and the global operator
// new, so every block a plug-in library takes (directly or through libstdc++)
// is counted, and allocations can be made to fail on purpose. Not for
// AddressSanitizer builds, which own these functions themselves.
#pragma once

namespace ferrowind::testing {

struct HeapCounter {
    long allocations = 0;  // blocks handed out, by any of the functions (operator new goes through malloc)
    long live = 0;         // handed out and not yet freed
    long failAfter = -1;   // >= 0: that many more succeed, then one fails
};
extern HeapCounter heap;

// What the heap did since the window opened.
class HeapWindow {
public:
    HeapWindow() : allocations_(heap.allocations), live_(heap.live) {}
    long allocations() const { return heap.allocations - allocations_; }
    long stillLive() const { return heap.live - live_; }

private:
    long allocations_, live_;
};

}  // namespace ferrowind::testing
