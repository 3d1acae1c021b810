// The class-info state: what a saved state holds, that a restore brings it
// back, and that a state that is not this unit's or not whole is refused
// with nothing changed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "au_host.h"
#include "core/parameter_table.h"
#include "effect_component.h"
#include "support/signals.h"

namespace ferrowind::testing {
namespace {

// Saves the class-info property of live instances, alters it and restores it, checking the
// dictionary, its byte block and what the receiving instance then holds and renders. One group of
// helpers decodes a saved state (numberAt, dataAt, wordAt, textOf); another builds damaged ones
// (putWord, group, validGroupThen, elementNames and the edits). A state from saveState carries one
// reference that the test must release, while values looked up inside a dictionary are borrowed
// from it. The refusal test puts one altered copy after another into the same target, which has to
// stay as it was opened until the unaltered state is finally accepted.
CFDictionaryRef saveState(Host& host) {
    CFPropertyListRef state = nullptr;
    EXPECT_EQ(host.getProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state), noErr);
    EXPECT_EQ(CFGetTypeID(state), CFDictionaryGetTypeID());
    return static_cast<CFDictionaryRef>(state);
}

// The property's value is the reference itself, not the dictionary's contents. The caller keeps
// its own reference and still has to release it.
OSStatus restoreState(Host& host, CFPropertyListRef state) {
    return host.setProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state);
}

// The key must be present, as the value is passed on without a null check. The stored number type
// is checked as well as the value. The result is signed, so callers cast four-character codes back
// to OSType.
SInt32 numberAt(CFDictionaryRef d, CFStringRef key) {
    const void* v = CFDictionaryGetValue(d, key);
    EXPECT_EQ(CFGetTypeID(v), CFNumberGetTypeID());
    EXPECT_EQ(CFNumberGetType(static_cast<CFNumberRef>(v)), kCFNumberSInt32Type);
    SInt32 n = -1;
    EXPECT_TRUE(CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberSInt32Type, &n));
    return n;
}

std::vector<UInt8> dataAt(CFDictionaryRef d) {
    const void* v = CFDictionaryGetValue(d, CFSTR("data"));
    EXPECT_EQ(CFGetTypeID(v), CFDataGetTypeID());
    const auto* data = static_cast<CFDataRef>(v);
    // Copies the bytes, so the result stays valid after the dictionary is released.
    return {CFDataGetBytePtr(data), CFDataGetBytePtr(data) + CFDataGetLength(data)};
}

// Reads four bytes, highest first: 3F 00 00 00 gives 0x3F000000. Each byte is widened to UInt32
// before the shift, since it would otherwise become a signed int and a shift by 24 could reach the
// sign bit. at + 3 must lie inside the block.
UInt32 wordAt(const std::vector<UInt8>& b, std::size_t at) {
    return (UInt32{b[at]} << 24) | (UInt32{b[at + 1]} << 16) | (UInt32{b[at + 2]} << 8) | UInt32{b[at + 3]};
}

// The inverse of wordAt: shifts of 24, 16, 8 and 0 append the highest byte first. s has to be
// signed, because the loop ends when it reaches -8.
void putWord(std::vector<UInt8>& b, UInt32 w) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<UInt8>(w >> s));
}

std::string textOf(CFStringRef s) {
    char text[256] = {};
    CFStringGetCString(s, text, sizeof text, kCFStringEncodingUTF8);
    return text;
}

std::string presetName(Host& host) {
    AUPreset preset{};
    EXPECT_EQ(host.getProperty(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, preset), noErr);
    std::string name = textOf(preset.presetName);
    // The get hands over a reference to the name. The text is copied out first, as this release
    // may free the string.
    CFRelease(preset.presetName);
    return name;
}

TEST(State, ASavedStateHoldsTheCodesAndANinetyTwoByteBlock) {
    Host host(effectComponent());
    CFDictionaryRef state = saveState(host);
    // A higher count would leave the dictionary alive after the host's single release.
    EXPECT_EQ(CFGetRetainCount(state), 1) << "the host owns the one reference";
    const AudioComponentDescription& codes = builtBundleInfo().components.at(0).description;
    // The six are version, type, subtype, manufacturer, name and data. A named element would add
    // "element-name" as a seventh.
    EXPECT_EQ(CFDictionaryGetCount(state), 6) << "no element has a name";
    EXPECT_EQ(numberAt(state, CFSTR("version")), 0);
    EXPECT_EQ(static_cast<OSType>(numberAt(state, CFSTR("type"))), kAudioUnitType_Effect);
    EXPECT_EQ(static_cast<OSType>(numberAt(state, CFSTR("subtype"))), codes.componentSubType);
    EXPECT_EQ(static_cast<OSType>(numberAt(state, CFSTR("manufacturer"))), codes.componentManufacturer);
    EXPECT_EQ(textOf(static_cast<CFStringRef>(CFDictionaryGetValue(state, CFSTR("name")))), "Untitled");

    const std::vector<UInt8> data = dataAt(state);
    // A header of three words (scope, element, count) takes 12 bytes and ten pairs of ID and value
    // take 80, together 92.
    ASSERT_EQ(data.size(), 92u);
    EXPECT_EQ(wordAt(data, 0), 0u) << "scope: global";
    EXPECT_EQ(wordAt(data, 4), 0u) << "element 0";
    EXPECT_EQ(wordAt(data, 8), 10u) << "ten parameters";
    for (UInt32 i = 0; i < UInt32(ferrowind::kParameterCount); ++i) {
        // Pair i starts at 12 + 8i with its ID, and its value follows four bytes later. Pair 9 has
        // them at 84 and 88 and ends at 92, the end of the block.
        EXPECT_EQ(wordAt(data, 12 + 8 * i), i) << "ID of pair " << i;
        EXPECT_EQ(wordAt(data, 16 + 8 * i), 0x3F000000u) << "0.5 as big-endian bits, pair " << i;
    }
    CFRelease(state);
}

TEST(State, ChangedValuesAndNamesTravelToAnotherInstance) {
    Host from(effectComponent());
    // Ten different values, none of them the default 0.5, so a swapped pair or one that was not
    // restored cannot go unnoticed.
    const ParameterValues values = {0.0f, 1.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 0.8f, 0.9f};
    ASSERT_EQ(from.setParameters(values), noErr);
    // The three escaped bytes are one UTF-8 dash, so the name also tests text outside ASCII.
    CFStringRef name = CFStringCreateWithCString(kCFAllocatorDefault, "Bright \xE2\x80\x94 tape", kCFStringEncodingUTF8);
    // Negative preset numbers stand for user presets, so only the name identifies this one.
    ASSERT_EQ(from.setProperty(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, AUPreset{-1, name}), noErr);
    // The test gives up its reference before the state is saved, so the unit must hold its own for
    // the name to appear there.
    CFRelease(name);
    ASSERT_EQ(from.setProperty(kAudioUnitProperty_ElementName, kAudioUnitScope_Output, 0, CFSTR("Main out")), noErr);
    CFDictionaryRef state = saveState(from);
    const std::vector<UInt8> data = dataAt(state);
    for (UInt32 i = 0; i < UInt32(ferrowind::kParameterCount); ++i) EXPECT_EQ(wordAt(data, 16 + 8 * i), bitsOf(values[i])) << "pair " << i;
    const auto* names = static_cast<CFDictionaryRef>(CFDictionaryGetValue(state, CFSTR("element-name")));
    ASSERT_NE(names, nullptr);
    // Names are nested by scope and then by element, with decimal strings as keys: "2" is the
    // output scope and "0" its first element.
    const auto* output = static_cast<CFDictionaryRef>(CFDictionaryGetValue(names, CFSTR("2")));
    ASSERT_NE(output, nullptr) << "keyed by the scope number";
    EXPECT_EQ(textOf(static_cast<CFStringRef>(CFDictionaryGetValue(output, CFSTR("0")))), "Main out");

    Host to(effectComponent());
    const Channels input = noiseChannels(2, 256, 3);
    ASSERT_EQ(to.connectInput(input), noErr);
    // Seeded before initialize with the same 88 that seededWords gets below, so that the instance
    // and the reference start from the same random words.
    std::srand(88);
    ASSERT_EQ(to.initialize(), noErr);
    // Restored after initialize, so the values have to reach an instance that is already set up to
    // render.
    ASSERT_EQ(restoreState(to, state), noErr);
    CFRelease(state);
    for (AudioUnitParameterID id = 0; id < AudioUnitParameterID(ferrowind::kParameterCount); ++id) EXPECT_EQ(bitsOf(to.parameter(id)), bitsOf(values[id]));
    EXPECT_EQ(presetName(to), "Bright \xE2\x80\x94 tape");
    CFStringRef restoredName = nullptr;
    ASSERT_EQ(to.getProperty(kAudioUnitProperty_ElementName, kAudioUnitScope_Output, 0, restoredName), noErr);
    EXPECT_EQ(textOf(restoredName), "Main out");
    CFRelease(restoredName);
    // The kernels read the restored values at their next block.
    ASSERT_EQ(to.render(256), noErr);
    // The reference is computed from the original values, not from those read back, so the whole
    // path from save to render is compared.
    const Channels expected = referenceOutput(input, values, 44100.0, seededWords(88, 2));
    for (std::size_t c = 0; c < 2; ++c) EXPECT_EQ(firstDifference(expected[c], to.output[c], c), "");
}

// A copy of a saved state with one change, for the refusal cases.
struct StateEdit {
    const char* what;
    // Gets the copy to alter and the saved block. The block is one vector shared by all the cases,
    // so an edit that changed it would spoil the cases after it.
    std::function<void(CFMutableDictionaryRef, std::vector<UInt8>&)> edit;
};

// A shallow copy: the new dictionary retains the same keys and values as the source. An edit must
// therefore replace an entry rather than alter a value in place, or the saved state would change
// too.
CFMutableDictionaryRef copyOf(CFDictionaryRef source) {
    CFMutableDictionaryRef copy = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                            &kCFTypeDictionaryValueCallBacks);
    // CFDictionaryGetKeysAndValues writes as many entries as the dictionary holds and takes no
    // limit, so both vectors are sized from its count first.
    std::vector<const void*> keys(static_cast<std::size_t>(CFDictionaryGetCount(source)));
    std::vector<const void*> values(keys.size());
    CFDictionaryGetKeysAndValues(source, keys.data(), values.data());
    for (std::size_t i = 0; i < keys.size(); ++i) CFDictionarySetValue(copy, keys[i], values[i]);
    return copy;
}

void setNumber(CFMutableDictionaryRef d, CFStringRef key, SInt32 value) {
    CFNumberRef n = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &value);
    CFDictionarySetValue(d, key, n);
    // The dictionary retained the number when it was set, so only the reference from
    // CFNumberCreate is dropped.
    CFRelease(n);
}

// Stores a fraction, which setNumber cannot. A version of 0.5 would look like the valid 0 to a
// reader that truncates it to an integer.
void setReal(CFMutableDictionaryRef d, CFStringRef key, double value) {
    CFNumberRef n = CFNumberCreate(kCFAllocatorDefault, kCFNumberFloat64Type, &value);
    CFDictionarySetValue(d, key, n);
    CFRelease(n);
}

// A block whose first group is valid and would change parameter 0, followed by `tail`.
std::vector<UInt8> validGroupThen(const std::vector<UInt8>& tail) {
    // The first 20 bytes say scope 0, element 0, one pair, ID 0 = 0.125. A restore that applied
    // groups while reading them would leave parameter 0 at 0.125 before it met the bad tail; the
    // refusal test would see that, as it expects 0.5.
    std::vector<UInt8> b;
    putWord(b, 0);
    putWord(b, 0);
    putWord(b, 1);
    putWord(b, 0);
    putWord(b, bitsOf(0.125f));
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// count is written as given and not taken from pairs, so a header can promise more pairs than
// follow it.
std::vector<UInt8> group(UInt32 scope, UInt32 element, UInt32 count, std::vector<std::pair<UInt32, float>> pairs) {
    std::vector<UInt8> b;
    putWord(b, scope);
    putWord(b, element);
    putWord(b, count);
    for (auto [id, value] : pairs) {
        putWord(b, id);
        putWord(b, bitsOf(value));
    }
    return b;
}

// An edit that gives the state an "element-name" entry naming, in one scope,
// elements by their keys.
auto elementNames(const char* scopeKey, std::vector<std::pair<const char*, const char*>> names) {
    // Captures by copy, as the returned edit runs after this function has ended. The key and name
    // pointers are copied but not their text, so they must point to lasting strings such as
    // literals.
    return [=](CFMutableDictionaryRef d, std::vector<UInt8>&) {
        CFMutableDictionaryRef scopes = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                  &kCFTypeDictionaryValueCallBacks);
        CFMutableDictionaryRef elements = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                    &kCFTypeDictionaryValueCallBacks);
        for (auto [key, name] : names) {
            CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
            CFStringRef v = CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8);
            CFDictionarySetValue(elements, k, v);
            CFRelease(k);
            CFRelease(v);
        }
        CFStringRef k = CFStringCreateWithCString(nullptr, scopeKey, kCFStringEncodingUTF8);
        CFDictionarySetValue(scopes, k, elements);
        // Each dictionary is retained by the one it is put into, so after the releases below d
        // alone keeps the whole tree alive.
        CFDictionarySetValue(d, CFSTR("element-name"), scopes);
        CFRelease(k);
        CFRelease(elements);
        CFRelease(scopes);
    };
}

TEST(State, AStateThatIsNotWholeOrNotThisUnitsIsRefusedAndChangesNothing) {
    using Data = std::vector<UInt8>;
    // Puts a prepared block in place of the saved one and ignores the saved bytes.
    auto replaceData = [](Data block) {
        return [block](CFMutableDictionaryRef d, Data&) {
            CFDataRef data = CFDataCreate(kCFAllocatorDefault, block.data(), static_cast<CFIndex>(block.size()));
            CFDictionarySetValue(d, CFSTR("data"), data);
            CFRelease(data);
        };
    };
    // keep must not exceed the saved 92 bytes. Keeping 91 cuts the last value short, and keeping
    // 10 ends inside the 12-byte header.
    auto truncated = [](std::size_t keep) {
        return [keep](CFMutableDictionaryRef d, Data& saved) {
            CFDataRef data = CFDataCreate(kCFAllocatorDefault, saved.data(), static_cast<CFIndex>(keep));
            CFDictionarySetValue(d, CFSTR("data"), data);
            CFRelease(data);
        };
    };
    // Each case spoils one thing. A count of 2 with one pair claims 28 bytes where 20 follow. A
    // count of 2^32 - 1 needs 12 + 8 * (2^32 - 1) bytes, which wraps to 4 in 32 bits and would
    // pass a length check done in that width. The output scope, scope 7 and element 1 cases have
    // no pairs, so the group's address alone must cause the refusal. The key "+1" is one that a
    // lenient number parser would take for scope 1.
    const StateEdit edits[] = {
        {"a part preset", [](CFMutableDictionaryRef d, Data&) { setNumber(d, CFSTR("part"), 1); }},
        {"version missing", [](CFMutableDictionaryRef d, Data&) { CFDictionaryRemoveValue(d, CFSTR("version")); }},
        {"version 1", [](CFMutableDictionaryRef d, Data&) { setNumber(d, CFSTR("version"), 1); }},
        {"version 0.5", [](CFMutableDictionaryRef d, Data&) { setReal(d, CFSTR("version"), 0.5); }},
        {"version a string", [](CFMutableDictionaryRef d, Data&) { CFDictionarySetValue(d, CFSTR("version"), CFSTR("0")); }},
        {"another subtype", [](CFMutableDictionaryRef d, Data&) { setNumber(d, CFSTR("subtype"), FourCharCodeOf("Frwe")); }},
        {"subtype missing", [](CFMutableDictionaryRef d, Data&) { CFDictionaryRemoveValue(d, CFSTR("subtype")); }},
        {"another manufacturer",
         [](CFMutableDictionaryRef d, Data&) { setNumber(d, CFSTR("manufacturer"), FourCharCodeOf("Msbq")); }},
        {"manufacturer a string",
         [](CFMutableDictionaryRef d, Data&) { CFDictionarySetValue(d, CFSTR("manufacturer"), CFSTR("Msbr")); }},
        {"data missing", [](CFMutableDictionaryRef d, Data&) { CFDictionaryRemoveValue(d, CFSTR("data")); }},
        {"data a string", [](CFMutableDictionaryRef d, Data&) { CFDictionarySetValue(d, CFSTR("data"), CFSTR("x")); }},
        {"data cut by one byte", truncated(91)},
        {"data cut inside a header", truncated(10)},
        {"a count larger than the pairs", replaceData(validGroupThen(group(0, 0, 2, {{1, 0.5f}})))},
        {"a count of 2^32 - 1", replaceData(validGroupThen(group(0, 0, 0xFFFFFFFFu, {{1, 0.5f}})))},
        {"ID 10", replaceData(validGroupThen(group(0, 0, 1, {{10, 0.5f}})))},
        {"ID 2^32 - 1", replaceData(validGroupThen(group(0, 0, 1, {{0xFFFFFFFFu, 0.5f}})))},
        {"input scope", replaceData(validGroupThen(group(1, 0, 1, {{0, 0.5f}})))},
        {"output scope", replaceData(validGroupThen(group(2, 0, 0, {})))},
        {"scope 7", replaceData(validGroupThen(group(7, 0, 0, {})))},
        {"global element 1", replaceData(validGroupThen(group(0, 1, 0, {})))},
        {"a stray byte after the groups", replaceData(validGroupThen({0}))},
        {"name a number", [](CFMutableDictionaryRef d, Data&) { setNumber(d, CFSTR("name"), 3); }},
        {"element names a string",
         [](CFMutableDictionaryRef d, Data&) { CFDictionarySetValue(d, CFSTR("element-name"), CFSTR("x")); }},
        {"element names of a scope that is no number", elementNames("+1", {{"0", "In"}})},
        {"a name for an element that does not exist", elementNames("1", {{"0", "In"}, {"1", "Side"}})},
        {"element names not strings", [](CFMutableDictionaryRef d, Data& data) {
             // Starts from a well-formed entry so that only the type of the name is wrong.
             elementNames("1", {{"0", "In"}})(d, data);
             auto* names = static_cast<CFDictionaryRef>(CFDictionaryGetValue(d, CFSTR("element-name")));
             // Casting away const is allowed here because elementNames created this dictionary as
             // a mutable one, and the outer dictionary holds that same object.
             auto* inner = const_cast<CFMutableDictionaryRef>(
                 static_cast<CFDictionaryRef>(CFDictionaryGetValue(names, CFSTR("1"))));
             setNumber(inner, CFSTR("0"), 5);
         }},
    };

    Host source(effectComponent());
    ParameterValues other = defaultValues();
    // 0.75 differs from the target's 0.5 and from the 0.125 in the built blocks, so a wrong value
    // shows which source it came from.
    other[0] = 0.75f;
    ASSERT_EQ(source.setParameters(other), noErr);
    CFStringRef elsewhere = CFStringCreateWithCString(nullptr, "Elsewhere", kCFStringEncodingUTF8);
    ASSERT_EQ(source.setProperty(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, AUPreset{-1, elsewhere}),
              noErr);
    CFRelease(elsewhere);
    CFDictionaryRef saved = saveState(source);
    Data savedData = dataAt(saved);

    Host target(effectComponent());
    for (const StateEdit& e : edits) {
        // A new copy for each case, so that edits do not add up.
        CFMutableDictionaryRef state = copyOf(saved);
        e.edit(state, savedData);
        EXPECT_EQ(restoreState(target, state), kAudioUnitErr_InvalidPropertyValue) << e.what;
        CFRelease(state);
        // ASSERT ends the test at the first change, since the later cases rely on a target that
        // still has its defaults.
        for (AudioUnitParameterID id = 0; id < AudioUnitParameterID(ferrowind::kParameterCount); ++id)
            ASSERT_EQ(bitsOf(target.parameter(id)), 0x3F000000u) << e.what << ": parameter " << id << " changed";
        ASSERT_EQ(presetName(target), "Untitled") << e.what << ": the preset name changed";
        // Several cases name input element 0 "In" next to something invalid. If the names were
        // applied one by one before the refusal, this get would succeed.
        CFStringRef name = nullptr;
        EXPECT_EQ(target.getProperty(kAudioUnitProperty_ElementName, kAudioUnitScope_Input, 0, name),
                  kAudioUnitErr_PropertyNotInUse)
            << e.what;
    }
    EXPECT_EQ(restoreState(target, CFSTR("not a dictionary")), kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(restoreState(target, nullptr), kAudioUnitErr_InvalidPropertyValue);
    // A valid reference with a size one byte too small, so the size is the only reason to refuse.
    EXPECT_EQ(AudioUnitSetProperty(target.unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &saved,
                                   sizeof saved - 1),
              kAudioUnitErr_InvalidPropertyValue)
        << "the value is a reference, nothing shorter";
    // The state is valid here; the refusal is for the scope it is set in.
    EXPECT_EQ(target.setProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Input, 0, saved),
              kAudioUnitErr_InvalidScope);
    // Also shows that the refusals came from the edits and not from a target that accepts nothing.
    EXPECT_EQ(restoreState(target, saved), noErr) << "the unchanged state is accepted";
    EXPECT_EQ(target.parameter(0), 0.75f);
    CFRelease(saved);
}

TEST(State, WhatARestoreDoesNotCompareOrNeed) {
    Host source(effectComponent());
    ASSERT_EQ(source.setParameter(9, 0.375f), noErr);
    CFDictionaryRef saved = saveState(source);

    Host target(effectComponent());
    CFStringRef named = CFStringCreateWithCString(nullptr, "Kept", kCFStringEncodingUTF8);
    ASSERT_EQ(target.setProperty(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, AUPreset{-1, named}), noErr);
    CFRelease(named);

    CFMutableDictionaryRef state = copyOf(saved);
    setNumber(state, CFSTR("type"), FourCharCodeOf("aumf"));  // the type is not compared
    CFDictionaryRemoveValue(state, CFSTR("name"));             // a state need not name a preset
    EXPECT_EQ(restoreState(target, state), noErr);
    EXPECT_EQ(target.parameter(9), 0.375f);
    // Without a name in the state, the target keeps its present one; it does not fall back to
    // "Untitled".
    EXPECT_EQ(presetName(target), "Kept");
    CFRelease(state);

    // A block of no groups sets nothing.
    state = copyOf(saved);
    // Data that is present but has no bytes is accepted, unlike the missing "data" entry in the
    // refusal test.
    CFDataRef empty = CFDataCreate(nullptr, nullptr, 0);
    CFDictionarySetValue(state, CFSTR("data"), empty);
    CFRelease(empty);
    // Differs from the 0.375 in the saved block, so the 0.5 read back below shows that the empty
    // block was used and set nothing.
    ASSERT_EQ(target.setParameter(9, 0.5f), noErr);
    EXPECT_EQ(restoreState(target, state), noErr);
    EXPECT_EQ(target.parameter(9), 0.5f);
    EXPECT_EQ(presetName(target), "Untitled") << "the saved name is restored";
    CFRelease(state);
    CFRelease(saved);
}

}  // namespace
}  // namespace ferrowind::testing
