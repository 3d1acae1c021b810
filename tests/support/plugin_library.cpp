/*
 * Wraps the system's library loader for both platforms. The constructor loads and keeps the error
 * text at once, before another loader call can replace it; unique_ptr runs Unload only for a
 * handle that is not null.
 */
#include "support/plugin_library.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace ferrowind::testing {

#if defined(_WIN32)

PluginLibrary::PluginLibrary(const std::string& path) : handle_(LoadLibraryA(path.c_str())) {
    if (handle_ == nullptr) error_ = "LoadLibrary failed with error " + std::to_string(GetLastError());
}

void PluginLibrary::Unload::operator()(void* handle) const { FreeLibrary(static_cast<HMODULE>(handle)); }

void* PluginLibrary::symbol(const char* name) const {
    if (handle_ == nullptr) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_.get()), name));
}

#else

// RTLD_NOW resolves every function at load, so an undefined one fails here and not in a later
// call.
PluginLibrary::PluginLibrary(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) error_ = dlerror();
}

void PluginLibrary::Unload::operator()(void* handle) const { dlclose(handle); }

void* PluginLibrary::symbol(const char* name) const {
    // The check matters: glibc takes a null handle as RTLD_DEFAULT and would search the program's
    // own symbols.
    return handle_ != nullptr ? dlsym(handle_.get(), name) : nullptr;
}

#endif

}  // namespace ferrowind::testing
