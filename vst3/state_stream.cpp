#include "vst3/state_stream.h"

namespace ferrowind::vst3 {
namespace {

template <class Transfer>
int32 transferAll(int32 size, Transfer transfer) {
    int32 done = 0;
    while (done < size) {
        int32 moved = 0;  // a host that leaves the count alone moved nothing
        if (transfer(done, size - done, &moved) != kResultOk || moved == 0) break;
        if (moved < 0 || moved > size - done) return -1;
        done += moved;
    }
    return done;
}

}  // namespace

int32 readBytes(IBStream* stream, void* buffer, int32 size) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    return transferAll(size, [&](int32 at, int32 n, int32* moved) { return stream->read(bytes + at, n, moved); });
}

int32 writeBytes(IBStream* stream, const void* buffer, int32 size) {
    // The interface takes a non-const pointer; a stream only reads from it.
    auto* bytes = static_cast<unsigned char*>(const_cast<void*>(buffer));
    return transferAll(size, [&](int32 at, int32 n, int32* moved) { return stream->write(bytes + at, n, moved); });
}

}  // namespace ferrowind::vst3
