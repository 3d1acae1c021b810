// Loads a VST 3 module the way a host does: dlopen the binary inside the
// bundle (LoadLibrary under Windows and wine), call the entry, take the
// factory, and on the way out release it, call the exit and unload.
#pragma once

#include <string>

#include "platform/vst3/plugin_factory.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace ferrowind::testing {

using GetFactoryProc = vst3::IPluginFactory*(PLUGIN_API*)();
using ModuleEntryProc = bool (*)(void*);
using ModuleExitProc = bool (*)();
using InitDllProc = bool (*)();

class Vst3Library {
public:
    explicit Vst3Library(const std::string& path) {
#if defined(_WIN32)
        handle_ = LoadLibraryA(path.c_str());
        if (handle_ == nullptr) error_ = "LoadLibrary failed with error " + std::to_string(GetLastError());
#else
        handle_ = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (handle_ == nullptr) error_ = dlerror();
#endif
    }
    ~Vst3Library() {
#if defined(_WIN32)
        if (handle_ != nullptr) FreeLibrary(handle_);
#else
        if (handle_ != nullptr) dlclose(handle_);
#endif
    }
    Vst3Library(const Vst3Library&) = delete;
    Vst3Library& operator=(const Vst3Library&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    const std::string& error() const { return error_; }
    void* handle() const { return handle_; }

    // Null when the module does not export the name.
    void* symbol(const char* name) const {
        if (handle_ == nullptr) return nullptr;
#if defined(_WIN32)
        return reinterpret_cast<void*>(GetProcAddress(handle_, name));
#else
        return dlsym(handle_, name);
#endif
    }
    template <class Function>
    Function entry(const char* name) const {
        return reinterpret_cast<Function>(symbol(name));
    }

private:
#if defined(_WIN32)
    HMODULE handle_ = nullptr;
#else
    void* handle_ = nullptr;
#endif
    std::string error_;
};

// The module entered and its factory taken, as a host holds it while it
// uses the module. error() says what failed when factory() is null.
class Vst3Module {
public:
    explicit Vst3Module(const std::string& path) : library_(path) {
        if (!library_.loaded()) {
            error_ = library_.error();
            return;
        }
#if defined(_WIN32)
        exit_ = library_.entry<ModuleExitProc>("ExitDll");
        const auto init = library_.entry<InitDllProc>("InitDll");
        entered_ = init != nullptr && init();
#else
        exit_ = library_.entry<ModuleExitProc>("ModuleExit");
        const auto init = library_.entry<ModuleEntryProc>("ModuleEntry");
        entered_ = init != nullptr && init(library_.handle());
#endif
        const auto getFactory = library_.entry<GetFactoryProc>("GetPluginFactory");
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
    const Vst3Library& library() const { return library_; }
    const std::string& error() const { return error_; }

private:
    Vst3Library library_;
    ModuleExitProc exit_ = nullptr;
    bool entered_ = false;
    vst3::IPluginFactory* factory_ = nullptr;
    std::string error_;
};

}  // namespace ferrowind::testing
