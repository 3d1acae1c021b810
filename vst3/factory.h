// The module's one factory: it describes the module and its single class
// (the Ferrowind audio module) and makes instances of it. One object for the
// module's whole life, in static storage; its references are counted for the
// hosts' sake but never free it.
#pragma once

#include <atomic>

#include "platform/vst3/plugin_factory.h"

namespace ferrowind::vst3 {

class Factory final : public IPluginFactory3 {
public:
    // [any thread] Answers FUnknown and the three factory interfaces.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override;
    uint32 PLUGIN_API release() override;

    // [control thread]
    tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override;
    int32 PLUGIN_API countClasses() override;
    tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override;
    tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override;
    tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override;
    // A new Ferrowind answering iid, with the caller's one reference; null
    // and kNoInterface for another class or an interface it does not have.
    tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) override;
    // The plug-in needs nothing from the host's context.
    tresult PLUGIN_API setHostContext(FUnknown* context) override;

private:
    std::atomic<uint32> references_{0};
};

// [any thread] The module's factory, with one more reference for the caller.
IPluginFactory* pluginFactory();

}  // namespace ferrowind::vst3
