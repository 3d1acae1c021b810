/*
 * Turns a component bundle on disk into a registered component. ReadComponentBundleInfo checks the
 * whole Info.plist and fills a ComponentBundleInfo; RegisterComponentBundle builds the library's
 * path from it, loads the library, looks up the first entry's factory function and hands the
 * result to RegisterComponentRecord. The small readers ahead of them convert one plist value at a
 * time and answer false for a missing or mistyped one. A local owner holds the loaded library
 * until registration succeeds, so a failure on the way unloads it.
 */
#include "platform/coreaudio/component_bundle.h"

#include <dlfcn.h>

#include <fstream>
#include <memory>
#include <new>
#include <sstream>

#include "platform/coreaudio/component_registry.h"
#include "platform/coreaudio/property_list_reader.h"

namespace {

constexpr OSStatus kInvalidFile = -10871;  // kAudioUnitErr_InvalidFile

// Packs the four bytes with the first character highest, so "aufx" becomes 0x61756678. The cast to
// unsigned char keeps a byte above 0x7F from sign-extending over the bytes already packed.
bool fourCharCode(const PropertyListValue* v, OSType& code) {
    if (v == nullptr || v->kind != PropertyListValue::Kind::String || v->text.size() != 4) return false;
    code = 0;
    for (char c : v->text) code = (code << 8) | static_cast<unsigned char>(c);
    return true;
}

bool plainString(const PropertyListValue* v, std::string& out) {
    if (v == nullptr || v->kind != PropertyListValue::Kind::String) return false;
    out = v->text;
    return true;
}

bool unsignedInteger(const PropertyListValue* v, UInt32& out) {
    // At most ten digits keep n under 10^10, so the 64-bit sum cannot wrap. The range check after
    // the loop then passes 4294967295 and refuses 4294967296, which has ten digits too.
    if (v == nullptr || v->kind != PropertyListValue::Kind::Integer || v->text.empty() || v->text.size() > 10) return false;
    unsigned long long n = 0;
    for (char c : v->text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n > 0xFFFFFFFFull) return false;
    out = static_cast<UInt32>(n);
    return true;
}

}  // namespace

OSStatus ReadComponentBundleInfo(const std::string& bundlePath, ComponentBundleInfo& info) {
    std::ifstream file(bundlePath + "/Contents/Info.plist", std::ios::binary);
    if (!file) return kAudio_FileNotFoundError;
    std::ostringstream text;
    text << file.rdbuf();
    const auto plist = ReadPropertyList(text.str());
    if (!plist || plist->kind != PropertyListValue::Kind::Dictionary) return kInvalidFile;

    // Gathered in a local first, so a failure part way through leaves the caller's info as it was.
    ComponentBundleInfo read;
    // The executable must be a bare file name: it is appended to Contents/MacOS/, and a slash
    // would point the path elsewhere.
    if (!plainString(plist->find("CFBundleExecutable"), read.executable) || read.executable.empty() ||
        read.executable.find('/') != std::string::npos)
        return kInvalidFile;
    const PropertyListValue* list = plist->find("AudioComponents");
    if (list == nullptr || list->kind != PropertyListValue::Kind::Array || list->items.empty()) return kInvalidFile;
    for (const auto& item : list->items) {
        // One unusable entry rejects the whole list, although only the first is registered later.
        if (item.kind != PropertyListValue::Kind::Dictionary) return kInvalidFile;
        AudioComponentPlistEntry entry;
        if (!fourCharCode(item.find("type"), entry.description.componentType) ||
            !fourCharCode(item.find("subtype"), entry.description.componentSubType) ||
            !fourCharCode(item.find("manufacturer"), entry.description.componentManufacturer) ||
            !plainString(item.find("factoryFunction"), entry.factoryFunction) ||
            !plainString(item.find("name"), entry.name) || !unsignedInteger(item.find("version"), entry.version))
            return kInvalidFile;
        read.components.push_back(std::move(entry));
    }
    info = std::move(read);
    return noErr;
}

OSStatus RegisterComponentBundle(const char* bundlePath, AudioComponent* outComponent) {
    if (bundlePath == nullptr || outComponent == nullptr) return kAudio_ParamError;
    *outComponent = nullptr;
    try {
        ComponentBundleInfo info;
        if (const OSStatus r = ReadComponentBundleInfo(bundlePath, info); r != noErr) return r;
        const std::string path = std::string(bundlePath) + "/Contents/MacOS/" + info.executable;
        std::unique_ptr<void, int (*)(void*)> library(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL), dlclose);
        if (library == nullptr) return unresolvedComponentDLLErr;
        const AudioComponentPlistEntry& first = info.components.front();
        void* symbol = dlsym(library.get(), first.factoryFunction.c_str());
        if (symbol == nullptr) return unresolvedComponentDLLErr;
        ComponentRegistration registration;
        registration.description = ComponentDescription{first.description.componentType,
                                                        first.description.componentSubType,
                                                        first.description.componentManufacturer, 0, 0};
        registration.entry = reinterpret_cast<ComponentRoutineUPP>(symbol);
        registration.name = first.name;
        registration.version = first.version;
        registration.library = library.get();
        // On a null result the registry has not taken the library and the local owner still closes
        // it, so release() must come after this call has succeeded.
        Component component = RegisterComponentRecord(registration);
        if (component == nullptr) return memFullErr;
        library.release();  // the registry's now
        // The same record under its audio component handle.
        *outComponent = reinterpret_cast<AudioComponent>(component);
        return noErr;
    } catch (const std::bad_alloc&) {
        return memFullErr;
    }
}
