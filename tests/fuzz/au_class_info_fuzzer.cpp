// Any saved state a host (or an .aupreset file) hands back to the Audio Unit
// through the class-info property. The fuzz input picks which keys the
// dictionary has and of what type, the codes and version, the preset name's
// bytes, and the "data" block's bytes. A refused state changes nothing; an
// accepted one sets exactly the values its data block holds; the unit keeps
// rendering sound audio either way.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "au_host.h"
#include "effect_component.h"
#include "fuzz_checks.h"
#include "fuzz_input.h"
#include "support/signals.h"

using namespace ferrowind;
using namespace ferrowind::fuzzing;
using ferrowind::testing::bitsOf;
using ferrowind::testing::Host;

namespace {

void put(CFMutableDictionaryRef d, const char* key, CFTypeRef value) {
    CFStringRef k = CFStringCreateWithCString(kCFAllocatorDefault, key, kCFStringEncodingUTF8);
    CFDictionarySetValue(d, k, value);
    CFRelease(k);
    CFRelease(value);
}

CFTypeRef number(SInt32 v) { return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &v); }

// A value of the kind the selector asks for: 0 the right one (as given), else
// a number, a string, a data block or a dictionary in its place.
CFTypeRef valueOfKind(std::uint8_t kind, CFTypeRef right, FuzzInput& in) {
    switch (kind % 5) {
        case 0: return right;
        case 1: CFRelease(right); return number(SInt32(in.bigEndianWord()));
        case 2: CFRelease(right); return CFStringCreateWithCString(kCFAllocatorDefault, "x", kCFStringEncodingUTF8);
        case 3: {
            CFRelease(right);
            const std::vector<std::uint8_t> b = in.bytes(in.byte() % 16);
            return CFDataCreate(kCFAllocatorDefault, b.data(), CFIndex(b.size()));
        }
        default:
            CFRelease(right);
            return CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                             &kCFTypeDictionaryValueCallBacks);
    }
}

std::string presetName(Host& host) {
    AUPreset preset{};
    check(host.getProperty(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, preset) == noErr,
          "present preset unreadable");
    char text[512] = {};
    CFStringGetCString(preset.presetName, text, sizeof text, kCFStringEncodingUTF8);
    CFRelease(preset.presetName);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const AudioComponentDescription codes = testing::builtBundleInfo().components.at(0).description;
    FuzzInput in(data, size);
    Host host(testing::effectComponent());
    check(host.openResult == noErr, "open failed", host.openResult);
    check(host.connectInput(testing::noiseChannels(2, 512, 7, 1.0f)) == noErr, "input not connected");
    check(host.initialize() == noErr, "initialize failed");

    const std::uint8_t present = in.byte();  // one bit per key
    CFMutableDictionaryRef state = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                             &kCFTypeDictionaryValueCallBacks);
    const std::uint8_t versionKind = in.byte();
    const SInt32 version = (versionKind & 0x10) != 0 ? SInt32(in.bigEndianWord()) : 0;
    if ((present & 0x01) != 0) put(state, "version", valueOfKind(versionKind, number(version), in));
    const std::uint8_t codeKind = in.byte();
    const SInt32 subtype = (codeKind & 0x10) != 0 ? SInt32(in.bigEndianWord()) : SInt32(codes.componentSubType);
    const SInt32 maker = (codeKind & 0x20) != 0 ? SInt32(in.bigEndianWord()) : SInt32(codes.componentManufacturer);
    if ((present & 0x02) != 0) put(state, "subtype", valueOfKind(codeKind, number(subtype), in));
    if ((present & 0x04) != 0) put(state, "manufacturer", valueOfKind(codeKind >> 3, number(maker), in));
    if ((present & 0x08) != 0) put(state, "type", valueOfKind(in.byte(), number(SInt32(in.bigEndianWord())), in));
    const std::uint8_t nameKind = in.byte();
    const std::vector<std::uint8_t> nameBytes = in.bytes(nameKind % 32);
    if ((present & 0x10) != 0) {
        const std::string text(nameBytes.begin(), nameBytes.end());
        CFStringRef name = CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8);
        if (name == nullptr) name = CFStringCreateWithCString(kCFAllocatorDefault, "?", kCFStringEncodingUTF8);
        put(state, "name", valueOfKind(nameKind >> 5, name, in));
    }
    if ((present & 0x20) != 0) put(state, "part", number(1));
    if ((present & 0x40) != 0) put(state, "element-name", valueOfKind(in.byte(), number(0), in));
    const std::vector<std::uint8_t> block = in.rest();
    if ((present & 0x80) != 0)
        put(state, "data", CFDataCreate(kCFAllocatorDefault, block.data(), CFIndex(block.size())));

    std::uint32_t before[10];
    for (AudioUnitParameterID id = 0; id < 10; ++id) before[id] = bitsOf(host.parameter(id));
    const std::string nameBefore = presetName(host);
    CFPropertyListRef list = state;
    const OSStatus restored = host.setProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, list);
    CFRelease(state);

    if (restored != noErr) {
        for (AudioUnitParameterID id = 0; id < 10; ++id)
            check(bitsOf(host.parameter(id)) == before[id], "a refused state changed a value", id);
        check(presetName(host) == nameBefore, "a refused state changed the preset name");
    } else {
        // Accepted: the block is whole groups of ID and value pairs (none at all
        // changes nothing).
        std::uint32_t expected[10];
        std::memcpy(expected, before, sizeof expected);
        std::size_t at = 0;
        auto wordAt = [&](std::size_t p) {
            return (std::uint32_t{block[p]} << 24) | (std::uint32_t{block[p + 1]} << 16) |
                   (std::uint32_t{block[p + 2]} << 8) | std::uint32_t{block[p + 3]};
        };
        while (at + 12 <= block.size()) {
            check(wordAt(at) == kAudioUnitScope_Global && wordAt(at + 4) == 0,
                  "accepted a group for another scope or element");
            const std::uint32_t count = wordAt(at + 8);
            at += 12;
            check(count <= (block.size() - at) / 8, "accepted a count beyond the block", count);
            for (std::uint32_t i = 0; i < count; ++i, at += 8) {
                const std::uint32_t id = wordAt(at);
                check(id < 10, "accepted a parameter ID outside 0..9", id);
                expected[id] = wordAt(at + 4);
            }
        }
        check(at == block.size(), "accepted trailing bytes after the last group", double(block.size() - at));
        for (AudioUnitParameterID id = 0; id < 10; ++id)
            check(bitsOf(host.parameter(id)) == expected[id], "restored value differs from the block", id);
    }

    check(host.render(512) == noErr, "render failed after a restore");
    for (std::size_t c = 0; c < host.output.size(); ++c)
        checkOutput<float>(host.output[c], c == 0 ? "left" : "right");
    return 0;
}
