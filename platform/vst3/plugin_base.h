// Stands in for the VST 3 SDK's IPluginBase on this platform: the first two
// calls of every object a factory makes.
#pragma once

#include "platform/vst3/funknown.h"

namespace ferrowind::vst3 {

class IPluginBase : public FUnknown {
public:
    // [control thread] The host's context (usually an IHostApplication).
    virtual tresult PLUGIN_API initialize(FUnknown* context) = 0;
    // [control thread]
    virtual tresult PLUGIN_API terminate() = 0;

    static constexpr Uid kIid{0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625};
};

}  // namespace ferrowind::vst3
