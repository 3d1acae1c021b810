// AUBase's class-info state: the dictionary that presets and host documents
// store, and the checks a restored one passes before anything changes.
//
// The "data" block is a run of groups, every field a big-endian 32-bit word:
// scope, element, parameter count, then count pairs of (ID, value bits).
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "platform/coreaudio/au_base.h"

namespace {

// Written by SaveState and required by RestoreState, so raising it makes every state saved earlier
// unreadable unless RestoreState also accepts the old number.
constexpr SInt32 kCurrentSavedStateVersion = 0;

// Owns one reference.
class CFHolder {
public:
    // Takes over the reference that a Create function returned and adds none, so a borrowed object
    // must not be passed in.
    explicit CFHolder(CFTypeRef object = nullptr) : mObject(object) {}
    ~CFHolder() { CFRelease(mObject); }
    CFHolder(const CFHolder&) = delete;
    CFHolder& operator=(const CFHolder&) = delete;
    CFTypeRef get() const { return mObject; }
    CFTypeRef release() { return std::exchange(mObject, nullptr); }

private:
    CFTypeRef mObject;
};

// Turns the null of a failed Create call into an exception, so that code using the result needs no
// check of its own.
template <class T>
T* created(T* object) {
    if (object == nullptr) throw std::bad_alloc();
    return object;
}

// The standard callbacks make the dictionary retain its keys and values, which lets callers
// release theirs right after adding them.
CFMutableDictionaryRef newDictionary() {
    return created(CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                             &kCFTypeDictionaryValueCallBacks));
}

void setNumber(CFMutableDictionaryRef dictionary, CFStringRef key, SInt32 value) {
    CFHolder number(created(CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &value)));
    CFDictionarySetValue(dictionary, key, number.get());
}

// The caller owns the string. The longest value, 4294967295, takes ten characters and a
// terminator, well within the buffer.
CFStringRef decimalString(UInt32 value) {
    char text[16];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
    return created(CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingASCII));
}

// Highest byte first: 0x01020304 is appended as 01, 02, 03, 04, on any machine.
void putWord(std::vector<UInt8>& bytes, UInt32 word) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<UInt8>(word >> shift));
}

// Each byte is widened to unsigned before the shift; as a plain int, a first byte of 0x80 or more
// would be shifted into the sign bit.
UInt32 wordAt(const UInt8* p) {
    return (static_cast<UInt32>(p[0]) << 24) | (static_cast<UInt32>(p[1]) << 16) | (static_cast<UInt32>(p[2]) << 8) |
           static_cast<UInt32>(p[3]);
}

// CFDictionaryGetValue gives null for a missing key, so a missing value and one of the wrong type
// fail alike.
bool isKind(CFTypeRef object, CFTypeID type) { return object != nullptr && CFGetTypeID(object) == type; }

// The key's value as a 32-bit number, when it is a number that converts exactly.
bool readSInt32(CFDictionaryRef dictionary, CFStringRef key, SInt32& out) {
    const void* value = CFDictionaryGetValue(dictionary, key);
    return isKind(value, CFNumberGetTypeID()) &&
           CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &out);
}

// A decimal string of at most ten digits that fits 32 bits, no sign, no spaces.
bool readDecimal(CFTypeRef key, UInt32& out) {
    if (!isKind(key, CFStringGetTypeID())) return false;
    char text[12];
    // Fails when the text is not ASCII or does not fit with its terminator. That length limit also
    // keeps n far below the 64-bit maximum.
    if (!CFStringGetCString(static_cast<CFStringRef>(key), text, sizeof text, kCFStringEncodingASCII)) return false;
    // Without this an empty key would pass the loop and read as 0, the global scope or first
    // element.
    if (text[0] == '\0') return false;
    UInt64 n = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        n = n * 10 + static_cast<UInt64>(*c - '0');
    }
    // 4294967295 passes and 4294967296 does not; a plain cast would turn the latter into 0.
    if (n > 0xFFFFFFFFull) return false;
    out = static_cast<UInt32>(n);
    return true;
}

// A checked value waiting to be applied. The element is borrowed from its scope.
struct PendingValue {
    AUElement* element;
    AudioUnitParameterID id;
    AudioUnitParameterValue value;
};

// The scope and index are kept for the notification, which cannot get them from the element
// pointer. The name is borrowed from the dictionary being restored.
struct PendingName {
    AUElement* element;
    AudioUnitScope scope;
    AudioUnitElement index;
    CFStringRef name;
};

}  // namespace

// On success the caller owns the dictionary in outData. A failed allocation throws, leaves outData
// untouched and releases the partial result through the holders.
OSStatus AUBase::SaveState(CFPropertyListRef* outData) {
    if (outData == nullptr) return kAudio_ParamError;
    const AudioComponentDescription description = GetComponentDescription();
    CFMutableDictionaryRef dictionary = newDictionary();
    CFHolder holder(dictionary);
    CFIndex keys = 6;  // version, type, subtype, manufacturer, data, name

    setNumber(dictionary, CFSTR("version"), kCurrentSavedStateVersion);
    // The codes are unsigned but stored as signed numbers with the same bits, so one with its top
    // bit set appears negative; RestoreState casts back before comparing.
    setNumber(dictionary, CFSTR("type"), static_cast<SInt32>(description.componentType));
    setNumber(dictionary, CFSTR("subtype"), static_cast<SInt32>(description.componentSubType));
    setNumber(dictionary, CFSTR("manufacturer"), static_cast<SInt32>(description.componentManufacturer));

    std::vector<UInt8> bytes;
    CFMutableDictionaryRef nameScopes = newDictionary();
    CFHolder names(nameScopes);
    for (AudioUnitScope s : {kAudioUnitScope_Global, kAudioUnitScope_Input, kAudioUnitScope_Output}) {
        const AUScope& scope = GetScope(s);
        CFMutableDictionaryRef elementNames = newDictionary();
        CFHolder scopeNames(elementNames);
        for (UInt32 e = 0; e < scope.GetNumberOfElements(); ++e) {
            const AUElement* element = scope.GetElement(e);
            // An element without parameters gets no group. One with two parameters takes 12 + 2 *
            // 8 = 28 bytes. The loop counts IDs from 0, so an element's parameters must be
            // numbered without gaps.
            if (const UInt32 count = element->GetNumberOfParameters(); count > 0) {
                putWord(bytes, s);
                putWord(bytes, e);
                putWord(bytes, count);
                for (UInt32 id = 0; id < count; ++id) {
                    const AudioUnitParameterValue value = element->GetParameter(id);
                    UInt32 bits;
                    // Stores the float's exact bits, so nothing is rounded: 1.0 becomes
                    // 0x3F800000.
                    std::memcpy(&bits, &value, sizeof bits);
                    putWord(bytes, id);
                    putWord(bytes, bits);
                }
            }
            if (CFStringRef name = element->GetName()) {
                CFHolder key(decimalString(e));
                CFDictionarySetValue(elementNames, key.get(), name);
            }
        }
        // Scopes without names are left out, and if none has any, so is the whole "element-name"
        // entry.
        if (CFDictionaryGetCount(elementNames) > 0) {
            CFHolder key(decimalString(s));
            CFDictionarySetValue(nameScopes, key.get(), elementNames);
        }
    }
    CFHolder data(created(CFDataCreate(kCFAllocatorDefault, bytes.data(), static_cast<CFIndex>(bytes.size()))));
    CFDictionarySetValue(dictionary, CFSTR("data"), data.get());
    CFDictionarySetValue(dictionary, CFSTR("name"), mCurrentPresetName);
    if (CFDictionaryGetCount(nameScopes) > 0) {
        CFDictionarySetValue(dictionary, CFSTR("element-name"), nameScopes);
        ++keys;
    }
    // A value that could not be stored leaves the dictionary short.
    if (CFDictionaryGetCount(dictionary) != keys) throw std::bad_alloc();
    *outData = holder.release();
    return noErr;
}

// Works in two passes: the first gathers values and names into lists and may refuse at any step,
// the second applies them and has no refusals. Keep new checks ahead of the first SetParameter
// call, or a bad dictionary could leave the unit half restored.
OSStatus AUBase::RestoreState(CFPropertyListRef inData) {
    constexpr OSStatus kRefused = kAudioUnitErr_InvalidPropertyValue;
    if (!isKind(inData, CFDictionaryGetTypeID())) return kRefused;
    const auto dictionary = static_cast<CFDictionaryRef>(inData);

    // A part preset is not this unit's state.
    if (CFDictionaryContainsKey(dictionary, CFSTR("part"))) return kRefused;
    SInt32 version = 0;
    if (!readSInt32(dictionary, CFSTR("version"), version) || version != kCurrentSavedStateVersion) return kRefused;
    const AudioComponentDescription description = GetComponentDescription();
    SInt32 subtype = 0;
    SInt32 manufacturer = 0;
    // A missing subtype is refused like a wrong one. The stored type is not compared.
    if (!readSInt32(dictionary, CFSTR("subtype"), subtype) ||
        static_cast<OSType>(subtype) != description.componentSubType)
        return kRefused;
    if (!readSInt32(dictionary, CFSTR("manufacturer"), manufacturer) ||
        static_cast<OSType>(manufacturer) != description.componentManufacturer)
        return kRefused;

    // The whole data block is read and checked before any value is set.
    const void* dataValue = CFDictionaryGetValue(dictionary, CFSTR("data"));
    if (!isKind(dataValue, CFDataGetTypeID())) return kRefused;
    const auto data = static_cast<CFDataRef>(dataValue);
    const UInt8* bytes = CFDataGetBytePtr(data);
    const auto size = static_cast<std::size_t>(CFDataGetLength(data));
    std::vector<PendingValue> values;
    for (std::size_t at = 0; at < size;) {
        // A group header is three words, 12 bytes. As at never passes size, the subtraction cannot
        // wrap.
        if (size - at < 12) return kRefused;
        const UInt32 scope = wordAt(bytes + at);
        const UInt32 elementIndex = wordAt(bytes + at + 4);
        const UInt32 count = wordAt(bytes + at + 8);
        at += 12;
        // Only the global scope holds parameters here.
        if (scope != kAudioUnitScope_Global) return kRefused;
        // GetElement returns null for an unknown index, which becomes a refusal here, where
        // SafeGetElement would throw.
        AUElement* element = mGlobalScope.GetElement(elementIndex);
        if (element == nullptr) return kRefused;
        // Divides the bytes left instead of multiplying the count: 0x20000000 * 8 wraps to 0 in 32
        // bits and would pass. With 16 bytes left, at most two pairs are accepted.
        if (count > (size - at) / 8) return kRefused;
        for (UInt32 i = 0; i < count; ++i, at += 8) {
            const UInt32 id = wordAt(bytes + at);
            const UInt32 bits = wordAt(bytes + at + 4);
            if (!element->HasParameterID(id)) return kRefused;
            AudioUnitParameterValue value;
            std::memcpy(&value, &bits, sizeof value);
            values.push_back({element, id, value});
        }
    }

    // The name is optional, and without one the current preset name stays. One that is present
    // must be a string.
    const void* name = CFDictionaryGetValue(dictionary, CFSTR("name"));
    if (name != nullptr && !isKind(name, CFStringGetTypeID())) return kRefused;

    std::vector<PendingName> names;
    if (const void* scopes = CFDictionaryGetValue(dictionary, CFSTR("element-name"))) {
        if (!isKind(scopes, CFDictionaryGetTypeID())) return kRefused;
        const auto scopeNames = static_cast<CFDictionaryRef>(scopes);
        std::vector<const void*> scopeKeys(static_cast<std::size_t>(CFDictionaryGetCount(scopeNames)));
        std::vector<const void*> scopeValues(scopeKeys.size());
        CFDictionaryGetKeysAndValues(scopeNames, scopeKeys.data(), scopeValues.data());
        for (std::size_t s = 0; s < scopeKeys.size(); ++s) {
            UInt32 scopeID = 0;
            // Scope numbers run from global, 0, to output, 2, so "3" is refused before GetScope
            // sees it.
            if (!readDecimal(scopeKeys[s], scopeID) || scopeID > kAudioUnitScope_Output) return kRefused;
            if (!isKind(scopeValues[s], CFDictionaryGetTypeID())) return kRefused;
            const auto elementNames = static_cast<CFDictionaryRef>(scopeValues[s]);
            std::vector<const void*> keys(static_cast<std::size_t>(CFDictionaryGetCount(elementNames)));
            std::vector<const void*> entries(keys.size());
            CFDictionaryGetKeysAndValues(elementNames, keys.data(), entries.data());
            for (std::size_t e = 0; e < keys.size(); ++e) {
                UInt32 elementIndex = 0;
                if (!readDecimal(keys[e], elementIndex)) return kRefused;
                AUElement* element = GetScope(scopeID).GetElement(elementIndex);
                if (element == nullptr || !isKind(entries[e], CFStringGetTypeID())) return kRefused;
                names.push_back({element, scopeID, elementIndex, static_cast<CFStringRef>(entries[e])});
            }
        }
    }

    // Applied in stored order, so if an ID occurs twice the later value wins.
    for (const PendingValue& v : values) v.element->SetParameter(v.id, v.value);
    // The negative number marks a user preset, as in DispatchSetProperty, since restored values
    // need not match any factory preset.
    if (name != nullptr) SetPresetName(-1, static_cast<CFStringRef>(name));
    for (const PendingName& n : names) {
        // An unchanged name causes no notification. Elements the dictionary does not mention keep
        // the names they have.
        if (n.element->GetName() != nullptr && CFEqual(n.element->GetName(), n.name)) continue;
        n.element->SetName(n.name);
        PropertyChanged(kAudioUnitProperty_ElementName, n.scope, n.index);
    }
    // The whole state is new, whatever of it differs.
    PropertyChanged(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0);
    return noErr;
}
