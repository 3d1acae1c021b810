// Opens a plug-in library the way a host does and hands out what it exports
// by name: dlopen on Linux, LoadLibrary under Windows (and wine). Nothing in
// it knows a plug-in format; each format's test host asks for its own entries.
#pragma once

#include <string>

namespace ferrowind::testing {

class PluginLibrary {
public:
    // Loads at once; a library that does not load leaves loaded() false and
    // says why in error(). [control thread]
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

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
    void* handle_ = nullptr;  // the HMODULE under Windows
    std::string error_;
};

}  // namespace ferrowind::testing
