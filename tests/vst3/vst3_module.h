// Opens a VST 3 module the way a host does, with the shared library loader:
// load the binary inside the bundle, call the entry (ModuleEntry with the
// library's handle on Linux, InitDll under Windows and wine), take the
// factory; on the way out release it, call the exit and unload.
#pragma once

#include <string>

#include "platform/vst3/plugin_factory.h"
#include "support/plugin_library.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

namespace ferrowind::testing {

using GetFactoryProc = vst3::IPluginFactory*(PLUGIN_API*)();
using ModuleEntryProc = bool (*)(void*);
using ModuleExitProc = bool (*)();
using InitDllProc = bool (*)();

// The module entered and its factory taken, as a host holds it while it
// uses the module. error() says what failed when factory() is null.
class Vst3Module {
public:
    explicit Vst3Module(const std::string& path) : path_(path), library_(path) {
        if (!library_.loaded()) {
            error_ = library_.error();
            return;
        }
#if defined(_WIN32)
        exit_ = library_.function<ModuleExitProc>("ExitDll");
        const auto init = library_.function<InitDllProc>("InitDll");
        entered_ = init != nullptr && init();
#else
        exit_ = library_.function<ModuleExitProc>("ModuleExit");
        const auto init = library_.function<ModuleEntryProc>("ModuleEntry");
        entered_ = init != nullptr && init(handle());
#endif
        const auto getFactory = library_.function<GetFactoryProc>("GetPluginFactory");
        if (!entered_ || exit_ == nullptr || getFactory == nullptr) {
            error_ = "the module lacks an entry, or its entry answered false";
            return;
        }
        factory_ = getFactory();
        if (factory_ == nullptr) error_ = "GetPluginFactory answered null";
    }
    ~Vst3Module() {
        if (factory_ != nullptr) factory_->release();
        if (entered_ && exit_ != nullptr) exit_();
    }
    Vst3Module(const Vst3Module&) = delete;
    Vst3Module& operator=(const Vst3Module&) = delete;

    vst3::IPluginFactory* factory() const { return factory_; }
    const PluginLibrary& library() const { return library_; }
    const std::string& error() const { return error_; }

#if !defined(_WIN32)
    // The handle hosts pass to ModuleEntry: the loaded library's own, found
    // again without loading anything.
    void* handle() const {
        void* h = dlopen(path_.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (h != nullptr) dlclose(h);  // the library itself stays loaded
        return h;
    }
#endif

private:
    std::string path_;
    PluginLibrary library_;
    ModuleExitProc exit_ = nullptr;
    bool entered_ = false;
    vst3::IPluginFactory* factory_ = nullptr;
    std::string error_;
};

}  // namespace ferrowind::testing
