// Stands in for CoreFoundation on this platform: the object kinds that Audio
// Unit hosts and plug-ins exchange (strings, constant strings, numbers, byte
// blocks and dictionaries), reference-counted with retain and release.
//
// Every function may be called from any thread on objects that no other thread
// is changing; retain and release are atomic. None of them throws: a failed
// allocation gives NULL (creation) or leaves the object unchanged (setting).
// Nothing here belongs on the audio path.
#pragma once

#include <atomic>
#include <cstddef>

#include "platform/coreaudio/mac_types.h"

using CFTypeID = unsigned long;
using CFIndex = long;
using CFOptionFlags = unsigned long;
using CFStringEncoding = UInt32;
using CFTypeRef = const void*;
using CFPropertyListRef = CFTypeRef;

// Every object starts with this header. A negative count marks an object that
// lives for the whole process (constant strings): retain and release ignore it.
struct CFRuntimeObject {
    CFTypeID typeID;
    mutable std::atomic<CFIndex> retainCount;
};

inline constexpr CFIndex kCFImmortalRetainCount = -1;
inline constexpr CFTypeID kCFStringTypeIDValue = 7;

// A string holds UTF-8 bytes followed by a NUL; `length` excludes the NUL.
struct CFStringObject {
    CFRuntimeObject header;
    const char* bytes;
    CFIndex length;
};

struct CFAllocatorObject;
struct CFNumberObject;
struct CFDataObject;
struct CFDictionaryObject;
struct CFArrayObject;

using CFAllocatorRef = const CFAllocatorObject*;
using CFStringRef = const CFStringObject*;
using CFNumberRef = const CFNumberObject*;
using CFDataRef = const CFDataObject*;
using CFDictionaryRef = const CFDictionaryObject*;
using CFMutableDictionaryRef = CFDictionaryObject*;
using CFArrayRef = const CFArrayObject*;  // named by the value-strings property only

inline constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

inline constexpr CFStringEncoding kCFStringEncodingASCII = 0x0600;
inline constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;

using CFNumberType = CFIndex;
inline constexpr CFNumberType kCFNumberSInt8Type = 1;
inline constexpr CFNumberType kCFNumberSInt16Type = 2;
inline constexpr CFNumberType kCFNumberSInt32Type = 3;
inline constexpr CFNumberType kCFNumberSInt64Type = 4;
inline constexpr CFNumberType kCFNumberFloat32Type = 5;
inline constexpr CFNumberType kCFNumberFloat64Type = 6;
inline constexpr CFNumberType kCFNumberCharType = 7;
inline constexpr CFNumberType kCFNumberShortType = 8;
inline constexpr CFNumberType kCFNumberIntType = 9;
inline constexpr CFNumberType kCFNumberLongType = 10;
inline constexpr CFNumberType kCFNumberLongLongType = 11;
inline constexpr CFNumberType kCFNumberFloatType = 12;
inline constexpr CFNumberType kCFNumberDoubleType = 13;
inline constexpr CFNumberType kCFNumberCFIndexType = 14;

// Dictionaries here always retain their keys and values and compare keys with
// CFEqual; the callback records exist so that calls read as they do on macOS.
struct CFDictionaryKeyCallBacks {
    CFIndex version;
};
struct CFDictionaryValueCallBacks {
    CFIndex version;
};

// The text of a constant string, as a template argument: equal texts share one object.
template <std::size_t N>
struct CFConstantStringText {
    char chars[N];
    consteval CFConstantStringText(const char (&text)[N]) {
        for (std::size_t i = 0; i < N; ++i) chars[i] = text[i];
    }
};

template <CFConstantStringText Text>
inline constinit const CFStringObject kCFConstantStringObject{
    {kCFStringTypeIDValue, kCFImmortalRetainCount}, Text.chars, static_cast<CFIndex>(sizeof(Text.chars) - 1)};

// A string constant for a literal; never released, valid for the whole process.
#define CFSTR(text) (&kCFConstantStringObject<CFConstantStringText(text)>)

extern "C" {

extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;

CFTypeRef CFRetain(CFTypeRef object);
void CFRelease(CFTypeRef object);
CFIndex CFGetRetainCount(CFTypeRef object);
CFTypeID CFGetTypeID(CFTypeRef object);
// Same kind and same contents (strings by bytes, numbers by value, dictionaries
// by their key-value pairs).
Boolean CFEqual(CFTypeRef a, CFTypeRef b);

CFTypeID CFStringGetTypeID();
// NULL when the bytes are not valid in the encoding (UTF-8 or ASCII).
CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text, CFStringEncoding encoding);
// Copies the text with its NUL; false (buffer unspecified) when it does not fit
// or cannot be expressed in the encoding.
Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);
// In UTF-16 code units.
CFIndex CFStringGetLength(CFStringRef string);

CFTypeID CFNumberGetTypeID();
CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType type, const void* value);
CFNumberType CFNumberGetType(CFNumberRef number);
// Writes the value converted to `type`; false when the conversion is not exact
// or the type is unknown.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value);

CFTypeID CFDataGetTypeID();
CFDataRef CFDataCreate(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length);
CFIndex CFDataGetLength(CFDataRef data);
const UInt8* CFDataGetBytePtr(CFDataRef data);

CFTypeID CFDictionaryGetTypeID();
CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks);
// Replaces the value of an equal key; retains key and value.
void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value);
void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionary, const void* key);
// The value is not retained for the caller.
const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key);
Boolean CFDictionaryContainsKey(CFDictionaryRef dictionary, const void* key);
CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary);
// Fills both arrays (either may be NULL) with CFDictionaryGetCount entries, in insertion order.
void CFDictionaryGetKeysAndValues(CFDictionaryRef dictionary, const void** keys, const void** values);

}  // extern "C"
