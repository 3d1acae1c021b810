// The built bundle as a host meets it: its Info.plist, the one symbol its
// library exports, registration through the C call, discovery and opening by
// description with the audio component calls, and unloading. Nothing of the
// effect is linked into this program.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "au_host.h"
#include "core/identity.h"
#include "core/parameter_table.h"
#include "loaded_bundle.h"
#include "platform/coreaudio/property_list_reader.h"

#ifndef FERROWIND_AU_LIBRARY
#error "the build names the bundle's library"
#endif

namespace ferrowind::testing {
namespace {

// Unpacks the code from its most significant byte down, since each cast to char keeps the low
// eight bits of the shifted value. For 0x61756678 the shifts by 24, 16, 8 and 0 leave 0x61, 0x75,
// 0x66 and 0x78, which read "aufx".
std::string codeText(OSType code) {
    return {static_cast<char>(code >> 24), static_cast<char>(code >> 16), static_cast<char>(code >> 8),
            static_cast<char>(code)};
}

TEST(Bundle, TheInfoPlistRegistersAnEffectAndItsEntry) {
    const ComponentBundleInfo& info = builtBundleInfo();
    // Fatal on purpose, because the next line indexes the list.
    ASSERT_EQ(info.components.size(), 1u);
    const AudioComponentPlistEntry& entry = info.components[0];
    EXPECT_EQ(codeText(entry.description.componentType), "aufx");
    EXPECT_EQ(entry.factoryFunction, "FerrowindEntry");
    EXPECT_EQ(entry.version, 0x10000u);
    EXPECT_EQ(info.executable, "Ferrowind");
    for (OSType code : {entry.description.componentSubType, entry.description.componentManufacturer})
        for (char c : codeText(code)) EXPECT_TRUE(std::isprint(static_cast<unsigned char>(c))) << codeText(code);
    // All-lowercase manufacturer codes belong to Apple.
    const std::string maker = codeText(entry.description.componentManufacturer);
    bool upper = false;
    // One capital anywhere in the code is enough. std::isupper may return any nonzero int, so it
    // is compared with 0 before it is folded into the bool.
    for (char c : maker) upper |= std::isupper(static_cast<unsigned char>(c)) != 0;
    EXPECT_TRUE(upper) << maker;
    // Ties the two build paths together: tests that open the library by file and tests that
    // register the bundle by directory must be looking at the same binary.
    EXPECT_EQ(std::string(FERROWIND_AU_LIBRARY), std::string(FERROWIND_AU_BUNDLE) + "/Contents/MacOS/Ferrowind");
}

// What a host shows beside the name, from cmake/FerrowindIdentity.cmake.
TEST(Bundle, TheInfoPlistDescribesThePlugIn) {
    std::ifstream file(std::string(FERROWIND_AU_BUNDLE) + "/Contents/Info.plist", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    const auto plist = ReadPropertyList(text.str());
    ASSERT_TRUE(plist.has_value());
    const PropertyListValue* components = plist->find("AudioComponents");
    // The null check comes first so that items is read only when the key was found. Both halves
    // must hold before items[0] is used below.
    ASSERT_TRUE(components != nullptr && components->items.size() == 1u);
    const PropertyListValue* description = components->items[0].find("description");
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->kind, PropertyListValue::Kind::String);
    EXPECT_EQ(description->text, identity::kDescription);
    // A literal beside the constant, so that a wrong text shared by the plist and the identity
    // constant is still noticed.
    EXPECT_NE(description->text.find("saturating equaliser"), std::string::npos) << description->text;
}

TEST(Bundle, TheLibraryExportsOnlyFerrowindEntry) {
    // -D reads the dynamic symbol table, which is what dlsym can see, and --defined-only drops the
    // symbols the library merely imports.
    const std::string command = std::string(FERROWIND_NM) + " -D --defined-only " + FERROWIND_AU_LIBRARY;
    // The deleter closes the pipe on every way out, including a failed assertion, and is not run
    // for a null pointer. The exit status of the command is not looked at: if it prints nothing,
    // the count of symbols below is 0 and the test fails there.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_NE(pipe, nullptr) << command;
    std::string listing;
    // A row longer than 511 characters arrives in several pieces, which the appending joins again,
    // so the buffer size puts no limit on symbol names.
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get())) listing += line;
    std::vector<std::string> symbols;
    std::size_t at = 0;
    while (at < listing.size()) {
        const std::size_t end = listing.find('\n', at);
        // For a last row without a newline, end is npos and the length is far too large, but
        // substr stops at the end of the text.
        const std::string row = listing.substr(at, end - at);
        // npos must not reach the addition: npos + 1 wraps to 0 and the loop would start over from
        // the first row.
        at = end == std::string::npos ? listing.size() : end + 1;
        if (row.empty()) continue;
        // The name is what follows the last blank, as in "0000000000001139 T FerrowindEntry". In a
        // row without a blank, npos + 1 gives 0 and the whole row is taken as the name.
        symbols.push_back(row.substr(row.rfind(' ') + 1));
    }
    ASSERT_EQ(symbols.size(), 1u) << "defined dynamic symbols:\n" << listing;
    EXPECT_EQ(symbols[0], "FerrowindEntry");
}

// Borrows the string and leaves its release to the caller. A name that needs more than 255 bytes
// fails the conversion as well and comes back as the fallback text, so a comparison with the
// expected name fails.
std::string stringOf(CFStringRef s) {
    char text[256] = {};
    return CFStringGetCString(s, text, sizeof text, kCFStringEncodingUTF8) ? text : "(not UTF-8)";
}

TEST_F(LoadedBundle, IsFoundCountedDescribedNamedAndVersionedByDescription) {
    const AudioComponentDescription wanted = effectDescription();
    EXPECT_EQ(AudioComponentCount(&wanted), 1u);
    // The search goes on after the given component, so null here means there is no second match.
    EXPECT_EQ(AudioComponentFindNext(component, &wanted), nullptr) << "one component matches";

    struct Case {
        const char* what;
        AudioComponentDescription looking;
        bool matches;
    };
    const OSType type = wanted.componentType, subtype = wanted.componentSubType;
    const OSType maker = wanted.componentManufacturer;
    // The fields are type, subtype, manufacturer, flags and flags mask. A zero in the first three
    // matches anything, and flags are compared only in the bits the mask sets. With flags 1 and
    // mask 1 the component's clear bit differs and the search fails; with mask 0 nothing is
    // compared; with flags 0 and mask 1 the clear bit agrees.
    const Case cases[] = {
        {"every effect", {type, 0, 0, 0, 0}, true},
        {"everything", {0, 0, 0, 0, 0}, true},
        {"this manufacturer's", {0, 0, maker, 0, 0}, true},
        {"another subtype", {type, subtype + 1, maker, 0, 0}, false},
        {"another type", {kAudioUnitType_MusicDevice, subtype, maker, 0, 0}, false},
        {"a flag it does not have", {type, subtype, maker, 1, 1}, false},
        {"a flag it does not have, masked out", {type, subtype, maker, 1, 0}, true},
        {"a clear flag it has clear", {type, subtype, maker, 0, 1}, true},
    };
    for (const Case& c : cases) {
        // Walks every match instead of taking the first, because a broad description may also
        // match components other than this one.
        bool found = false;
        for (AudioComponent at = AudioComponentFindNext(nullptr, &c.looking); at != nullptr;
             at = AudioComponentFindNext(at, &c.looking))
            found |= at == component;
        EXPECT_EQ(found, c.matches) << c.what;
        // The count is held only to "at least one", for the same broad searches. Where no match is
        // expected, it must be exactly 0.
        EXPECT_EQ(AudioComponentCount(&c.looking) >= 1, c.matches) << c.what;
    }

    AudioComponentDescription described{};
    ASSERT_EQ(AudioComponentGetDescription(component, &described), noErr);
    // Comparing bytes covers flags and mask too, and is sound because the structure is five 32-bit
    // fields with no padding between them.
    EXPECT_EQ(std::memcmp(&described, &wanted, sizeof described), 0);

    const AudioComponentPlistEntry& entry = builtBundleInfo().components[0];
    CFStringRef name = nullptr;
    ASSERT_EQ(AudioComponentCopyName(component, &name), noErr);
    EXPECT_EQ(stringOf(name), entry.name);
    EXPECT_EQ(entry.name, "mossbridge: Ferrowind");
    // The Copy call hands its caller a reference, which has to be given back once the text has
    // been compared.
    CFRelease(name);

    UInt32 version = 0;
    ASSERT_EQ(AudioComponentGetVersion(component, &version), noErr);
    EXPECT_EQ(version, entry.version);
    EXPECT_EQ(version, 0x10000u);
}

TEST_F(LoadedBundle, TheAudioComponentCallsRefuseWhatIsNotThere) {
    AudioComponentDescription d{};
    CFStringRef name = nullptr;
    UInt32 version = 0;
    AudioComponentInstance instance = nullptr;
    EXPECT_EQ(AudioComponentFindNext(nullptr, nullptr), nullptr);
    EXPECT_EQ(AudioComponentCount(nullptr), 0u);
    EXPECT_EQ(AudioComponentGetDescription(nullptr, &d), kAudio_ParamError);
    EXPECT_EQ(AudioComponentGetDescription(component, nullptr), kAudio_ParamError);
    EXPECT_EQ(AudioComponentCopyName(nullptr, &name), kAudio_ParamError);
    EXPECT_EQ(AudioComponentCopyName(component, nullptr), kAudio_ParamError);
    EXPECT_EQ(AudioComponentGetVersion(nullptr, &version), kAudio_ParamError);
    EXPECT_EQ(AudioComponentGetVersion(component, nullptr), kAudio_ParamError);
    EXPECT_EQ(AudioComponentInstanceNew(component, nullptr), kAudio_ParamError);
    // A missing component has its own error code, unlike a missing place for the result in the
    // line above.
    EXPECT_EQ(AudioComponentInstanceNew(nullptr, &instance), invalidComponentID);
    EXPECT_EQ(instance, nullptr);
    EXPECT_EQ(AudioComponentInstanceDispose(nullptr), badComponentInstance);
    EXPECT_EQ(AudioComponentInstanceGetComponent(nullptr), nullptr);
}

TEST_F(LoadedBundle, OpensByDescriptionRendersSavesAndDisposes) {
    Host host(component);
    ASSERT_EQ(host.openResult, noErr);
    EXPECT_EQ(AudioComponentInstanceGetComponent(host.unit), component);
    for (AudioUnitParameterID id = 0; id < AudioUnitParameterID(ferrowind::kParameterCount); ++id) EXPECT_EQ(host.parameter(id), 0.5f);
    const Channels input = noiseChannels(2, 512, 7);
    ASSERT_EQ(host.connectInput(input), noErr);
    // Seeded right before initialize, so that the two kernels take the first two draws after 314.
    // The reference is built from the same two draws and can therefore be compared bit for bit.
    std::srand(314);
    ASSERT_EQ(host.initialize(), noErr);
    ASSERT_EQ(host.render(512), noErr);
    const Channels expected = referenceOutput(input, defaultValues(), 44100.0, seededWords(314, 2));
    for (std::size_t c = 0; c < 2; ++c) EXPECT_EQ(firstDifference(expected[c], host.output[c], c), "");

    CFPropertyListRef state = nullptr;
    ASSERT_EQ(host.getProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state), noErr);
    SInt32 subtype = 0;
    // The dictionary keeps ownership of the number, so only the dictionary itself is released. The
    // value is read as a signed 32-bit integer and cast back to the unsigned code for the
    // comparison.
    ASSERT_TRUE(CFNumberGetValue(
        static_cast<CFNumberRef>(CFDictionaryGetValue(static_cast<CFDictionaryRef>(state), CFSTR("subtype"))),
        kCFNumberSInt32Type, &subtype));
    EXPECT_EQ(static_cast<OSType>(subtype), effectDescription().componentSubType)
        << "the codes are read from the registration at run time";
    EXPECT_EQ(host.setProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state), noErr);
    CFRelease(state);
}

// RTLD_NOLOAD yields a handle only if the library is already resident. A successful call still
// adds a reference, so it is closed again; otherwise the question itself would keep the library
// loaded and the last check of the test below would fail.
bool libraryIsLoaded() {
    void* handle = dlopen(FERROWIND_AU_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
}

TEST(BundleRegistration, TheComponentManagerHoldsTheLibraryUntilUnregistered) {
    ASSERT_FALSE(libraryIsLoaded()) << "no other test left the bundle registered";
    AudioComponent component = nullptr;
    ASSERT_EQ(RegisterComponentBundle(FERROWIND_AU_BUNDLE, &component), noErr);
    ASSERT_NE(component, nullptr);
    EXPECT_TRUE(libraryIsLoaded());
    AudioComponentInstance instance = nullptr;
    ASSERT_EQ(AudioComponentInstanceNew(component, &instance), noErr);
    // With an instance open the unregistration is refused and must leave the component usable: the
    // dispose that follows has to succeed, and only then does the same call go through.
    EXPECT_EQ(UnregisterComponent(reinterpret_cast<Component>(component)), validInstancesExist);
    EXPECT_EQ(AudioComponentInstanceDispose(instance), noErr);
    EXPECT_EQ(UnregisterComponent(reinterpret_cast<Component>(component)), noErr);
    const AudioComponentDescription d = effectDescription();
    EXPECT_EQ(AudioComponentCount(&d), 0u);
    EXPECT_FALSE(libraryIsLoaded());
}

// A bundle directory made for one test, from the built bundle's Info.plist
// with one text replaced.
class BrokenBundle {
public:
    BrokenBundle(const std::string& from, const std::string& to, bool withLibrary) {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/ferrowind-bundle-XXXXXX";
        root_ = mkdtemp(pattern);
        path_ = root_ / "Broken.component";
        std::filesystem::create_directories(path_ / "Contents/MacOS");
        std::ifstream in(std::string(FERROWIND_AU_BUNDLE) + "/Contents/Info.plist");
        std::stringstream text;
        text << in.rdbuf();
        std::string plist = text.str();
        const std::size_t at = plist.find(from);
        // Only the first occurrence is replaced. The cases search with the tags included, so
        // "<string>Ferrowind</string>" hits neither "FerrowindEntry" nor a longer name that
        // contains the word.
        if (at != std::string::npos) plist.replace(at, from.size(), to);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before anyone registers the bundle.
        std::ofstream(path_ / "Contents/Info.plist") << plist;
        if (withLibrary) std::filesystem::copy_file(FERROWIND_AU_LIBRARY, path_ / "Contents/MacOS/Ferrowind");
    }
    ~BrokenBundle() { std::filesystem::remove_all(root_); }
    std::string path() const { return path_.string(); }

private:
    // The temporary directory that is removed at the end, and the bundle directory inside it.
    std::filesystem::path root_, path_;
};

TEST(BundleRegistration, ABundleThatCannotBeLoadedRegistersNothing) {
    struct Case {
        const char* what;
        const char* from;
        const char* to;
        bool withLibrary;
        OSStatus expected;
    };
    // Two kinds of failure are told apart: a library or entry that cannot be resolved, and an
    // Info.plist whose contents are not accepted.
    const Case cases[] = {
        {"no library", "", "", false, unresolvedComponentDLLErr},
        {"an entry the library does not export", "<string>FerrowindEntry</string>", "<string>OtherEntry</string>",
         true, unresolvedComponentDLLErr},
        {"an executable outside the bundle", "<string>Ferrowind</string>", "<string>../../x</string>", true,
         kAudioUnitErr_InvalidFile},
        {"a subtype of three characters", "<string>Frwd</string>", "<string>Frw</string>", true,
         kAudioUnitErr_InvalidFile},
    };
    const AudioComponentDescription d = effectDescription();
    for (const Case& c : cases) {
        const BrokenBundle bundle(c.from, c.to, c.withLibrary);
        int stale = 0;
        // Starting from null would let the check below pass even if a failed call never touched
        // its output.
        AudioComponent component = reinterpret_cast<AudioComponent>(&stale);  // to be overwritten
        // The string returned by path() lives until the end of this full expression, so the
        // pointer is valid throughout the call.
        EXPECT_EQ(RegisterComponentBundle(bundle.path().c_str(), &component), c.expected) << c.what;
        EXPECT_EQ(component, nullptr) << c.what;
        EXPECT_EQ(AudioComponentCount(&d), 0u) << c.what;
    }
    AudioComponent component = nullptr;
    EXPECT_EQ(RegisterComponentBundle("/nonexistent/Ferrowind.component", &component), kAudio_FileNotFoundError);
    EXPECT_EQ(RegisterComponentBundle(nullptr, &component), kAudio_ParamError);
    EXPECT_EQ(RegisterComponentBundle(FERROWIND_AU_BUNDLE, nullptr), kAudio_ParamError);
    EXPECT_EQ(AudioComponentCount(&d), 0u);
}

}  // namespace
}  // namespace ferrowind::testing
