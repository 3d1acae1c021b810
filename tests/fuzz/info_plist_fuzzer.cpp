// Any bytes as a bundle's Info.plist: a host reads the plist of every bundle
// it is pointed at. The reader either refuses the text or gives a tree that,
// written back as XML, reads again as the same tree. The Component Manager's
// view of the same file, read from a bundle directory whose library is the
// built Audio Unit's, accepts only a complete component list, and a bundle it
// registers names an entry the library really exports, with the plist's codes
// and version.
#include <dlfcn.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz_checks.h"
#include "platform/coreaudio/component_bundle.h"
#include "platform/coreaudio/components.h"
#include "platform/coreaudio/property_list_reader.h"
#include "scratch_directory.h"

using namespace ferrowind::fuzzing;
using Kind = PropertyListValue::Kind;

namespace {

// A directory NAME.component whose Contents/MacOS/Ferrowind is the built
// bundle's library, made once and removed when the process ends.
struct ScratchBundle {
    ScratchDirectory root{"ferrowind-plist"};
    std::filesystem::path bundle;
    void* library = nullptr;  // held open, so every registration finds it loaded

    ScratchBundle() {
        bundle = root.path() / "Fuzz.component";
        std::filesystem::create_directories(bundle / "Contents" / "MacOS");
        const std::filesystem::path built = std::filesystem::path(FERROWIND_AU_BUNDLE) / "Contents/MacOS/Ferrowind";
        std::filesystem::create_symlink(built, bundle / "Contents/MacOS/Ferrowind");
        library = dlopen(built.c_str(), RTLD_NOW | RTLD_LOCAL);
        check(library != nullptr, "built bundle library not loadable");
    }
};

ScratchBundle& scratch() {
    static ScratchBundle s;
    return s;
}

void escaped(std::string& out, const std::string& text) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
}

void write(std::string& out, const PropertyListValue& v) {
    static constexpr const char* kTags[] = {"string", "integer", "real", "", "data", "date"};
    switch (v.kind) {
        case Kind::Bool: out += v.text == "true" ? "<true/>" : "<false/>"; return;
        case Kind::Array:
            out += "<array>";
            for (const auto& item : v.items) write(out, item);
            out += "</array>";
            return;
        case Kind::Dictionary:
            out += "<dict>";
            for (const auto& entry : v.entries) {
                out += "<key>";
                escaped(out, entry.key);
                out += "</key>";
                write(out, entry.value);
            }
            out += "</dict>";
            return;
        default: {
            const std::string tag = kTags[static_cast<int>(v.kind)];
            out += "<" + tag + ">";
            escaped(out, v.text);
            out += "</" + tag + ">";
        }
    }
}

bool same(const PropertyListValue& a, const PropertyListValue& b) {
    if (a.kind != b.kind || a.text != b.text || a.items.size() != b.items.size() ||
        a.entries.size() != b.entries.size())
        return false;
    for (std::size_t i = 0; i < a.items.size(); ++i)
        if (!same(a.items[i], b.items[i])) return false;
    for (std::size_t i = 0; i < a.entries.size(); ++i)
        if (a.entries[i].key != b.entries[i].key || !same(a.entries[i].value, b.entries[i].value)) return false;
    return true;
}

}  // namespace

// Before any input, the scratch bundle has no Info.plist: one a host cannot
// read at all; and a host's call without a path or a place for the answer.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ScratchBundle& s = scratch();
    ComponentBundleInfo info;
    check(ReadComponentBundleInfo(s.bundle.string(), info) == kAudio_FileNotFoundError,
          "a bundle without an Info.plist was read");
    AudioComponent component = nullptr;
    check(RegisterComponentBundle(s.bundle.c_str(), &component) == kAudio_FileNotFoundError && component == nullptr,
          "a bundle without an Info.plist was registered");
    check(RegisterComponentBundle(nullptr, &component) == kAudio_ParamError &&
              RegisterComponentBundle(s.bundle.c_str(), nullptr) == kAudio_ParamError,
          "a bundle registered with a null argument");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto tree = ReadPropertyList(text);
    if (tree) {
        std::string again = "<plist>";
        write(again, *tree);
        again += "</plist>";
        const auto reread = ReadPropertyList(again);
        check(reread.has_value(), "a tree written back was refused");
        check(same(*tree, *reread), "a tree changed on a write and read");
    }

    const ScratchBundle& s = scratch();
    {
        std::ofstream plist(s.bundle / "Contents/Info.plist", std::ios::binary | std::ios::trunc);
        plist.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    ComponentBundleInfo info;
    const OSStatus read = ReadComponentBundleInfo(s.bundle.string(), info);
    if (read == noErr) {
        check(tree && tree->kind == Kind::Dictionary, "a component list from a refused or non-dictionary plist");
        const PropertyListValue* list = tree->find("AudioComponents");
        check(list != nullptr && list->items.size() == info.components.size() && !info.components.empty(),
              "component count differs from the plist's", double(info.components.size()));
        check(!info.executable.empty() && info.executable.find('/') == std::string::npos,
              "executable name empty or with a directory");
    } else {
        check(read == -10871, "unexpected answer for a readable Info.plist", read);
    }

    AudioComponent component = nullptr;
    const OSStatus registered = RegisterComponentBundle(s.bundle.c_str(), &component);
    if (registered == noErr) {
        check(read == noErr && component != nullptr, "registered an unreadable bundle");
        // What was loaded is what the plist names, not a prefix of it.
        const std::string& entry = info.components.front().factoryFunction;
        check(info.executable == "Ferrowind", "registered a library the plist does not name");
        check(entry.find('\0') == std::string::npos && dlsym(s.library, entry.c_str()) != nullptr,
              "registered an entry the library lacks");
        // Registered as the plist's first component says.
        AudioComponentDescription description{};
        UInt32 version = 0;
        const AudioComponentDescription& first = info.components.front().description;
        check(AudioComponentGetDescription(component, &description) == noErr &&
                  description.componentType == first.componentType &&
                  description.componentSubType == first.componentSubType &&
                  description.componentManufacturer == first.componentManufacturer,
              "registered with other codes than the plist's");
        check(AudioComponentGetVersion(component, &version) == noErr && version == info.components.front().version,
              "registered with another version than the plist's", version);
        check(UnregisterComponent(reinterpret_cast<Component>(component)) == noErr,
              "registered component not unregistered");
    } else {
        check(component == nullptr, "a refused bundle left a component");
        check(read != noErr || registered == unresolvedComponentDLLErr, "readable bundle refused", registered);
    }
    return 0;
}
