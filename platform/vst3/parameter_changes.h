// Stands in for the VST 3 SDK's parameter-change interfaces on this
// platform: the host's queues of (sample offset, normalized value) points,
// one queue per parameter that changes in a block.
#pragma once

#include "platform/vst3/funknown.h"

namespace ferrowind::vst3 {

using ParamID = uint32;
using ParamValue = double;  // normalized, 0 to 1

inline constexpr ParamID kNoParamId = 0xFFFFFFFF;

class IParamValueQueue : public FUnknown {
public:
    // [audio thread] Points are ordered by offset.
    virtual ParamID PLUGIN_API getParameterId() = 0;
    virtual int32 PLUGIN_API getPointCount() = 0;
    virtual tresult PLUGIN_API getPoint(int32 index, int32* sampleOffset, ParamValue* value) = 0;
    virtual tresult PLUGIN_API addPoint(int32 sampleOffset, ParamValue value, int32* index) = 0;

    static constexpr Uid kIid{0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA};
};

class IParameterChanges : public FUnknown {
public:
    // [audio thread]
    virtual int32 PLUGIN_API getParameterCount() = 0;
    virtual IParamValueQueue* PLUGIN_API getParameterData(int32 index) = 0;
    // The identifier comes by pointer.
    virtual IParamValueQueue* PLUGIN_API addParameterData(const ParamID* id, int32* index) = 0;

    static constexpr Uid kIid{0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D};
};

}  // namespace ferrowind::vst3
