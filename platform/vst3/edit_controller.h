// Stands in for the VST 3 SDK's IEditController on this platform: the
// parameters as the host shows and edits them, and the host's handler that
// edits are reported to.
#pragma once

#include "platform/vst3/parameter_changes.h"
#include "platform/vst3/plugin_base.h"
#include "platform/vst3/stream.h"

namespace ferrowind::vst3 {

using UnitID = int32;
inline constexpr UnitID kRootUnitId = 0;

struct ParameterInfo {
    enum ParameterFlags : int32 {
        kNoFlags = 0,
        kCanAutomate = 1 << 0,
        kIsReadOnly = 1 << 1,
        kIsWrapAround = 1 << 2,
        kIsList = 1 << 3,
        kIsHidden = 1 << 4,
        kIsProgramChange = 1 << 15,
        kIsBypass = 1 << 16,
    };

    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    int32 stepCount;  // 0: continuous
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};

class IComponentHandler : public FUnknown {
public:
    // [control thread]
    virtual tresult PLUGIN_API beginEdit(ParamID id) = 0;
    virtual tresult PLUGIN_API performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult PLUGIN_API endEdit(ParamID id) = 0;
    virtual tresult PLUGIN_API restartComponent(int32 flags) = 0;

    static constexpr Uid kIid{0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6};
};

class IPlugView;

class IEditController : public IPluginBase {
public:
    // [control thread] The bytes the component's getState wrote.
    virtual tresult PLUGIN_API setComponentState(IBStream* state) = 0;
    // [control thread] The controller's own state.
    virtual tresult PLUGIN_API setState(IBStream* state) = 0;
    virtual tresult PLUGIN_API getState(IBStream* state) = 0;
    // [control thread]
    virtual int32 PLUGIN_API getParameterCount() = 0;
    virtual tresult PLUGIN_API getParameterInfo(int32 paramIndex, ParameterInfo* info) = 0;
    virtual tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
    // string: NUL-terminated UTF-16.
    virtual tresult PLUGIN_API getParamValueByString(ParamID id, TChar* string, ParamValue* valueNormalized) = 0;
    virtual ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue PLUGIN_API getParamNormalized(ParamID id) = 0;
    // Must not call back into the component handler.
    virtual tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) = 0;
    // handler may be null, to detach.
    virtual tresult PLUGIN_API setComponentHandler(IComponentHandler* handler) = 0;
    // name "editor"; null without an editor.
    virtual IPlugView* PLUGIN_API createView(FIDString name) = 0;

    static constexpr Uid kIid{0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E};
};

static_assert(offsetof(ParameterInfo, title) == 4 && offsetof(ParameterInfo, shortTitle) == 260 &&
              offsetof(ParameterInfo, units) == 516 && offsetof(ParameterInfo, stepCount) == 772 &&
              offsetof(ParameterInfo, defaultNormalizedValue) == 776 && offsetof(ParameterInfo, unitId) == 784 &&
              offsetof(ParameterInfo, flags) == 788 && sizeof(ParameterInfo) == 792);
#if defined(__i386__) && !defined(_WIN32)
static_assert(alignof(ParameterInfo) == 4);
#else
static_assert(alignof(ParameterInfo) == 8);
#endif

}  // namespace ferrowind::vst3
