// Stands in for the VST 3 SDK's FUnknown on this platform: the base of every
// interface, with the same slots and identifier as COM's IUnknown.
//
// The interfaces here are C++ classes with pure virtual methods only and no
// destructor: a virtual destructor would add slots (two under the Itanium
// ABI, one under Microsoft's) and move every method after it.
#pragma once

#include "platform/vst3/base_types.h"

namespace ferrowind::vst3 {

class FUnknown {
public:
    // [any thread] On success writes the interface pointer, adds a reference
    // and answers kResultOk; otherwise writes null and answers kNoInterface.
    virtual tresult PLUGIN_API queryInterface(const TUID iid, void** obj) = 0;
    // [any thread] Answer the new count; informational only.
    virtual uint32 PLUGIN_API addRef() = 0;
    // [any thread] The object goes when the count reaches 0.
    virtual uint32 PLUGIN_API release() = 0;

    static constexpr Uid kIid{0x00000000, 0x00000000, 0xC0000000, 0x00000046};
};

// The same bytes on every platform, COM's IUnknown.
static_assert(tuidBytes(FUnknown::kIid)[8] == 0xC0 && tuidBytes(FUnknown::kIid)[15] == 0x46 &&
              tuidBytes(FUnknown::kIid)[0] == 0 && tuidBytes(FUnknown::kIid)[7] == 0);

}  // namespace ferrowind::vst3
