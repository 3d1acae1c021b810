// Stands in for the VST 3 SDK's stream interfaces on this platform: the
// host's byte stream that states are read from and written to.
#pragma once

#include "platform/vst3/funknown.h"

namespace ferrowind::vst3 {

class IBStream : public FUnknown {
public:
    enum IStreamSeekMode : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };

    // [the caller's thread] Both counts may be given as null. At the end of
    // the stream a read still succeeds, with 0 bytes: the count tells.
    virtual tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
    virtual tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
    virtual tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) = 0;
    virtual tresult PLUGIN_API tell(int64* pos) = 0;

    static constexpr Uid kIid{0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B};
};

// Offered by some host streams beside IBStream.
class ISizeableStream : public FUnknown {
public:
    virtual tresult PLUGIN_API getStreamSize(int64* size) = 0;
    virtual tresult PLUGIN_API setStreamSize(int64 size) = 0;

    static constexpr Uid kIid{0x04F9549E, 0xE02F4E6E, 0x87E86A87, 0x47F4E17F};
};

}  // namespace ferrowind::vst3
