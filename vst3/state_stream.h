// Whole byte counts through a host's stream. A host stream may hand over
// fewer bytes than asked at a time, and reports the end of the stream as a
// successful read of nothing; both loops here stop only at the count, at an
// error or at the end.
#pragma once

#include "platform/vst3/stream.h"

namespace ferrowind::vst3 {

// [the caller's thread] The bytes read, 0 to size; -1 when the stream
// reports more than it was asked for.
int32 readBytes(IBStream* stream, void* buffer, int32 size);
// [the caller's thread] The bytes written, 0 to size; -1 as above.
int32 writeBytes(IBStream* stream, const void* buffer, int32 size);

}  // namespace ferrowind::vst3
