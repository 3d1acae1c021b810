// Any saved state a host (or an .aupreset file) hands back to the Audio Unit
// through the class-info property: a dictionary of any values, nested
// dictionaries, numbers of every type, data blocks, strings valid or not,
// keys that are not strings, and objects of kinds this platform has no type
// for (an array, say). A refused state changes nothing; an accepted one sets
// exactly the values its data block holds, and what the unit then saves
// restores into a fresh unit as the same state; the unit keeps rendering
// sound audio either way.
//
// The input, front to back: a byte with one bit per known key; for each key
// present, a selector byte (a multiple of 8: the right value, with the
// number type and value picked by the selector and the bytes after it; any
// other: a value of any kind, below); then, until the input ends, a key of
// any kind set to any value or removed, or any value given in place of the
// whole dictionary.
#include <cstdint>
#include <cstring>
#include <limits>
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

constexpr AudioUnitParameterID kParameters = 10;

// Texts a state's keys and values are made of: its own keys, the scope and
// element numbers as decimal keys, and the decimal forms readDecimal refuses.
constexpr const char* kTexts[] = {
    "version", "type",  "subtype", "manufacturer", "name", "data",       "part",        "element-name",
    "0",       "1",     "2",       "3",            "00",   "4294967295", "4294967296",  "12345678901",
    "-1",      " 1",    "1 ",      "+1",           "",     "0x1",        "Ferrowind",   "\xc3\xa9l\xc3\xa9ment",
};

// Objects of a kind the stand-in has no type for: what arrays (or dates) from
// a real host would be to it. They live for the whole process.
const CFRuntimeObject kForeignObjects[2] = {{19, kCFImmortalRetainCount}, {19, kCFImmortalRetainCount}};

// Capacity hints a host may give, the last beyond any vector's reach.
constexpr CFIndex kCapacities[4] = {0, 1, 16, std::numeric_limits<CFIndex>::max()};

// Owns one reference.
struct Owned {
    CFTypeRef object;
    explicit Owned(CFTypeRef o) : object(o) {}
    ~Owned() { CFRelease(object); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
};

CFTypeRef text(const char* t) {
    CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, t, kCFStringEncodingUTF8);
    check(s != nullptr, "a valid UTF-8 text was refused");
    return s;
}

CFMutableDictionaryRef newDictionary(CFIndex capacity = 0) {
    CFMutableDictionaryRef d = CFDictionaryCreateMutable(kCFAllocatorDefault, capacity, &kCFTypeDictionaryKeyCallBacks,
                                                         &kCFTypeDictionaryValueCallBacks);
    check(d != nullptr, "a dictionary was not created", double(capacity));
    return d;
}

// Sets and gives up the reference to value; either may be null (nothing is set).
void put(CFMutableDictionaryRef d, CFTypeRef key, CFTypeRef value) {
    CFDictionarySetValue(d, key, value);
    CFRelease(key);
    CFRelease(value);
}

// Every conversion that CFNumberGetValue calls exact gives a number equal to
// the original (NaN aside, which equals nothing).
void checkConversions(CFNumberRef number) {
    double original = 0.0;
    CFNumberGetValue(number, kCFNumberFloat64Type, &original);
    for (CFNumberType type = kCFNumberSInt8Type; type <= kCFNumberCFIndexType; ++type) {
        alignas(8) unsigned char value[8] = {};
        const bool exact = CFNumberGetValue(number, type, value);
        CFNumberRef back = CFNumberCreate(kCFAllocatorDefault, type, value);
        check(back != nullptr, "a converted number was not created", double(type));
        if (exact && original == original)
            check(CFEqual(number, back), "an exact conversion changed the number", double(type));
        CFRelease(back);
    }
    check(!CFNumberGetValue(number, 0, &original) && !CFNumberGetValue(number, 15, &original),
          "a conversion to an unknown number type succeeded");
}

// A number of the type the byte picks (32-bit first, the two unknown types
// last) holding the integer v, or the input's next eight bytes where take is set.
CFTypeRef numberOf(std::uint8_t typeByte, std::int64_t v, bool take, FuzzInput& in) {
    static constexpr CFNumberType kTypes[16] = {3, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 15};
    const CFNumberType type = kTypes[typeByte % 16];
    alignas(8) unsigned char bytes[8] = {};
    if (take) {
        for (auto& b : bytes) b = in.byte();
    } else {
        switch (type) {
            case kCFNumberSInt8Type: case kCFNumberCharType: { const auto x = static_cast<std::int8_t>(v); std::memcpy(bytes, &x, sizeof x); break; }
            case kCFNumberSInt16Type: case kCFNumberShortType: { const auto x = static_cast<std::int16_t>(v); std::memcpy(bytes, &x, sizeof x); break; }
            case kCFNumberSInt32Type: case kCFNumberIntType: { const auto x = static_cast<std::int32_t>(v); std::memcpy(bytes, &x, sizeof x); break; }
            case kCFNumberLongType: case kCFNumberCFIndexType: { const auto x = static_cast<long>(v); std::memcpy(bytes, &x, sizeof x); break; }
            case kCFNumberFloat32Type: case kCFNumberFloatType: { const auto x = static_cast<float>(v); std::memcpy(bytes, &x, sizeof x); break; }
            case kCFNumberFloat64Type: case kCFNumberDoubleType: { const auto x = static_cast<double>(v); std::memcpy(bytes, &x, sizeof x); break; }
            default: std::memcpy(bytes, &v, sizeof v);
        }
    }
    CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, type, bytes);
    if (type < kCFNumberSInt8Type || type > kCFNumberCFIndexType) {
        check(number == nullptr, "a number of an unknown type was created", double(type));
        return nullptr;
    }
    check(number != nullptr && CFNumberGetType(number) == type, "number not created with its type", double(type));
    checkConversions(number);
    return number;
}

// A value of any kind; null where the input asks for one that cannot be made.
CFTypeRef anyValue(FuzzInput& in, int depth) {
    const std::uint8_t kind = in.byte();
    switch (kind % 8) {
        case 0: return numberOf(in.byte(), 0, true, in);
        case 1: return numberOf(kind >> 3, in.byte() % 4, false, in);  // the small integers scope keys name
        case 2: return text(kTexts[in.byte() % std::size(kTexts)]);
        case 3: {
            // Raw bytes in UTF-8, ASCII or an encoding the stand-in does not
            // know: text not valid in its encoding is refused.
            static constexpr CFStringEncoding kEncodings[] = {kCFStringEncodingUTF8, kCFStringEncodingASCII, 0};
            const std::vector<std::uint8_t> b = in.bytes(in.byte() % 24);
            const std::string t(b.begin(), b.end());
            return CFStringCreateWithCString(kCFAllocatorDefault, t.c_str(), kEncodings[(kind >> 3) % 3]);
        }
        case 4: {
            const std::uint8_t length = in.byte();
            const std::vector<std::uint8_t> b = in.bytes(length % 32);
            // A host whose block is missing, or whose length went negative, gets nothing.
            if ((length & 0x80) != 0) {
                CFDataRef none = CFDataCreate(kCFAllocatorDefault, (length & 0x40) != 0 ? nullptr : b.data(),
                                              (length & 0x40) != 0 ? CFIndex(b.size()) + 1 : -1);
                check(none == nullptr, "a data block from no bytes or a negative length");
                return none;
            }
            return CFDataCreate(kCFAllocatorDefault, b.data(), CFIndex(b.size()));
        }
        case 5: {
            CFMutableDictionaryRef d = newDictionary(kCapacities[(kind >> 3) % 4]);
            if (depth < 4) {
                for (int n = in.byte() % 6; n > 0; --n) {
                    CFTypeRef key = anyValue(in, depth + 1);
                    put(d, key, anyValue(in, depth + 1));
                }
            }
            return d;
        }
        case 6: return &kForeignObjects[(kind >> 3) % 2];
        default: return CFSTR("0");  // a constant string, never counted
    }
}

// An "element-name" dictionary in the shape SaveState writes: decimal scope
// keys, each a dictionary of decimal element keys and names; the selectors
// bend any key or value out of shape.
CFTypeRef elementNames(FuzzInput& in) {
    CFMutableDictionaryRef scopes = newDictionary();
    for (int s = in.byte() % 4; s > 0; --s) {
        const std::uint8_t scopeKind = in.byte();
        CFTypeRef scopeKey = (scopeKind & 1) != 0 ? anyValue(in, 2) : text(kTexts[8 + scopeKind / 2 % 8]);
        if ((scopeKind & 2) != 0) {
            put(scopes, scopeKey, anyValue(in, 2));
            continue;
        }
        CFMutableDictionaryRef elements = newDictionary();
        for (int e = in.byte() % 3; e > 0; --e) {
            const std::uint8_t elementKind = in.byte();
            CFTypeRef elementKey = (elementKind & 1) != 0 ? anyValue(in, 2) : text(kTexts[8 + elementKind / 2 % 8]);
            put(elements, elementKey, (elementKind & 0x10) != 0 ? anyValue(in, 2) : text(kTexts[elementKind / 32]));
        }
        put(scopes, scopeKey, elements);
    }
    return scopes;
}

CFTypeRef classInfo(Host& host) {
    CFPropertyListRef state = nullptr;
    check(host.getProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state) == noErr &&
              state != nullptr,
          "class info unreadable");
    return state;
}

std::uint32_t wordAt(const std::vector<std::uint8_t>& b, std::size_t p) {
    return (std::uint32_t{b[p]} << 24) | (std::uint32_t{b[p + 1]} << 16) | (std::uint32_t{b[p + 2]} << 8) |
           std::uint32_t{b[p + 3]};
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
    CFMutableDictionaryRef state = newDictionary();
    // A known key's right value, or (selector not a multiple of 8) anything.
    auto known = [&](const char* key, auto right) {
        const std::uint8_t selector = in.byte();
        put(state, text(key), selector % 8 == 0 ? right(selector >> 3) : anyValue(in, 1));
    };
    auto code = [&](std::int64_t right) {
        return [&, right](std::uint8_t how) {
            // With 0x10 set, another 32-bit value in place of the right one.
            const std::int64_t v = (how & 0x10) != 0 ? std::int32_t(in.bigEndianWord()) : right;
            return numberOf(how, v, false, in);
        };
    };
    if ((present & 0x01) != 0) known("version", code(0));
    if ((present & 0x02) != 0) known("subtype", code(std::int32_t(codes.componentSubType)));
    if ((present & 0x04) != 0) known("manufacturer", code(std::int32_t(codes.componentManufacturer)));
    if ((present & 0x08) != 0) known("type", code(std::int32_t(codes.componentType)));
    if ((present & 0x10) != 0) known("name", [&](std::uint8_t how) { return text(kTexts[how % std::size(kTexts)]); });
    if ((present & 0x20) != 0) known("part", code(0));
    if ((present & 0x40) != 0) known("element-name", [&](std::uint8_t) { return elementNames(in); });
    if ((present & 0x80) != 0) {
        known("data", [&](std::uint8_t how) {
            // The block's length (a byte of 4-byte words, up to 1023 bytes), then its bytes.
            const std::vector<std::uint8_t> b = in.bytes(std::size_t(in.byte()) * 4 + how % 4);
            return CFDataCreate(kCFAllocatorDefault, b.data(), CFIndex(b.size()));
        });
    }
    // Further keys of any kind set or removed, as a host editing a saved state
    // might; or in place of the dictionary, any value at all (null included).
    CFTypeRef given = state;
    while (in.more()) {
        const std::uint8_t op = in.byte();
        CFTypeRef key = anyValue(in, 1);
        if (op % 8 == 7) {
            if (given != state) CFRelease(given);
            given = key;
        } else if (op % 4 == 3) {
            CFDictionaryRemoveValue(state, key);
            CFRelease(key);
        } else {
            put(state, key, anyValue(in, 1));
        }
    }
    // The data block of what is given, where it is a dictionary.
    std::vector<std::uint8_t> block;
    if (CFGetTypeID(given) == CFDictionaryGetTypeID()) {
        const void* held = CFDictionaryGetValue(static_cast<CFDictionaryRef>(given), CFSTR("data"));
        if (held != nullptr && CFGetTypeID(held) == CFDataGetTypeID()) {
            const auto* d = static_cast<CFDataRef>(held);
            block.assign(CFDataGetBytePtr(d), CFDataGetBytePtr(d) + CFDataGetLength(d));
        }
    }

    std::uint32_t before[kParameters];
    for (AudioUnitParameterID id = 0; id < kParameters; ++id) before[id] = bitsOf(host.parameter(id));
    const Owned saved(classInfo(host));
    const CFIndex references = CFGetRetainCount(given);
    const OSStatus restored = host.setProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, given);
    // The unit keeps what it takes from the state (names), never the state itself.
    check(CFGetRetainCount(given) == references, "the unit kept or gave up a reference to the state",
          double(CFGetRetainCount(given)));
    if (given != state) CFRelease(given);
    CFRelease(state);
    const Owned after(classInfo(host));

    if (restored != noErr) {
        check(restored == kAudioUnitErr_InvalidPropertyValue, "a refusal with another error", restored);
        check(CFEqual(saved.object, after.object), "a refused state changed what the unit saves");
    } else {
        // Accepted: the block is whole groups of ID and value pairs (none at all
        // changes nothing).
        std::uint32_t expected[kParameters];
        std::memcpy(expected, before, sizeof expected);
        std::size_t at = 0;
        while (at + 12 <= block.size()) {
            check(wordAt(block, at) == kAudioUnitScope_Global && wordAt(block, at + 4) == 0,
                  "accepted a group for another scope or element");
            const std::uint32_t count = wordAt(block, at + 8);
            at += 12;
            check(count <= (block.size() - at) / 8, "accepted a count beyond the block", count);
            for (std::uint32_t i = 0; i < count; ++i, at += 8) {
                const std::uint32_t id = wordAt(block, at);
                check(id < kParameters, "accepted a parameter ID outside 0..9", id);
                expected[id] = wordAt(block, at + 4);
            }
        }
        check(at == block.size(), "accepted trailing bytes after the last group", double(block.size() - at));
        for (AudioUnitParameterID id = 0; id < kParameters; ++id)
            check(bitsOf(host.parameter(id)) == expected[id], "restored value differs from the block", id);

        // What the unit saves now is a state a fresh unit takes as it is.
        Host fresh(testing::effectComponent());
        check(fresh.openResult == noErr, "second open failed", fresh.openResult);
        CFPropertyListRef again = after.object;
        check(fresh.setProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, again) == noErr,
              "a fresh unit refused a saved state");
        const Owned resaved(classInfo(fresh));
        check(CFEqual(after.object, resaved.object), "a saved state changed on a restore and save");
    }

    check(host.render(512) == noErr, "render failed after a restore");
    for (std::size_t c = 0; c < host.output.size(); ++c)
        checkOutput<float>(host.output[c], c == 0 ? "left" : "right");
    return 0;
}
