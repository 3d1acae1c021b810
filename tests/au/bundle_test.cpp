// The built bundle as a host meets it: its Info.plist, the one symbol its
// library exports, and the library loaded with dlopen and driven through the
// entry the plist names. Nothing of the effect is linked into this program.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "au_host.h"

#ifndef FERROWIND_AU_LIBRARY
#error "the build names the bundle's library"
#endif

namespace ferrowind::testing {
namespace {

std::string codeText(OSType code) {
    return {static_cast<char>(code >> 24), static_cast<char>(code >> 16), static_cast<char>(code >> 8),
            static_cast<char>(code)};
}

TEST(Bundle, TheInfoPlistRegistersAnEffectAndItsEntry) {
    const ComponentBundleInfo& info = builtBundleInfo();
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
    for (char c : maker) upper |= std::isupper(static_cast<unsigned char>(c)) != 0;
    EXPECT_TRUE(upper) << maker;
    EXPECT_EQ(std::string(FERROWIND_AU_LIBRARY), std::string(FERROWIND_AU_BUNDLE) + "/Contents/MacOS/Ferrowind");
}

TEST(Bundle, TheLibraryExportsOnlyFerrowindEntry) {
    const std::string command = std::string(FERROWIND_NM) + " -D --defined-only " + FERROWIND_AU_LIBRARY;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_NE(pipe, nullptr) << command;
    std::string listing;
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get())) listing += line;
    std::vector<std::string> symbols;
    std::size_t at = 0;
    while (at < listing.size()) {
        const std::size_t end = listing.find('\n', at);
        const std::string row = listing.substr(at, end - at);
        at = end == std::string::npos ? listing.size() : end + 1;
        if (row.empty()) continue;
        symbols.push_back(row.substr(row.rfind(' ') + 1));
    }
    ASSERT_EQ(symbols.size(), 1u) << "defined dynamic symbols:\n" << listing;
    EXPECT_EQ(symbols[0], "FerrowindEntry");
}

TEST(Bundle, ALoadedBundleOpensInitializesRendersAndCloses) {
    Component component = nullptr;
    void* library = nullptr;
    ASSERT_EQ(RegisterComponentBundle(FERROWIND_AU_BUNDLE, component, library), noErr) << dlerror();
    {
        Host host(component);
        ASSERT_EQ(host.openResult, noErr);
        EXPECT_EQ(GetComponentVersion(host.unit), 0x10000);
        for (AudioUnitParameterID id = 0; id < 10; ++id) EXPECT_EQ(host.parameter(id), 0.5f);
        const Channels input = noiseChannels(2, 512, 7);
        ASSERT_EQ(host.connectInput(input), noErr);
        std::srand(314);
        ASSERT_EQ(host.initialize(), noErr);
        ASSERT_EQ(host.render(512), noErr);
        const Channels expected = referenceOutput(input, defaultValues(), 44100.0, seededWords(314, 2));
        for (std::size_t c = 0; c < 2; ++c) EXPECT_EQ(firstDifference(expected[c], host.output[c], c), "");

        CFPropertyListRef state = nullptr;
        ASSERT_EQ(host.getProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state), noErr);
        SInt32 subtype = 0;
        ASSERT_TRUE(CFNumberGetValue(
            static_cast<CFNumberRef>(CFDictionaryGetValue(static_cast<CFDictionaryRef>(state), CFSTR("subtype"))),
            kCFNumberSInt32Type, &subtype));
        EXPECT_EQ(static_cast<OSType>(subtype), builtBundleInfo().components[0].description.componentSubType)
            << "the codes are read from the registration at run time";
        EXPECT_EQ(host.setProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state), noErr);
        CFRelease(state);
    }
    EXPECT_EQ(UnregisterComponent(component), noErr);
    EXPECT_EQ(dlclose(library), 0);
}

}  // namespace
}  // namespace ferrowind::testing
