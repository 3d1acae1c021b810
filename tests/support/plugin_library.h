// Opens a plug-in library the way a host does and hands out what it exports
// by name: dlopen on Linux, LoadLibrary under Windows (and wine). Nothing in
// it knows a plug-in format; each format's test host asks for its own entries.
#pragma once

#include <memory>
#include <string>

namespace ferrowind::testing {

// Unloads the library when it goes; it moves but does not copy.
class PluginLibrary {
public:
    // Loads at once; a library that does not load leaves loaded() false and
    // says why in error(). [control thread]
    explicit PluginLibrary(const std::string& path);

    bool loaded() const { return handle_ != nullptr; }
    const std::string& error() const { return error_; }

    // The address of the exported symbol `name`; null when the library does
    // not export it or did not load. [any thread]
    void* symbol(const char* name) const;

    // The exported function `name` as the function pointer type F (an
    // entry's type, e.g. VstPluginMainProc); null as for symbol().
    template <class F>
    F function(const char* name) const {
        return reinterpret_cast<F>(symbol(name));
    }

private:
    struct Unload {
        void operator()(void* handle) const;
    };
    std::unique_ptr<void, Unload> handle_;  // the HMODULE under Windows
    std::string error_;
};

}  // namespace ferrowind::testing
