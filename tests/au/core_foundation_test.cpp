// The CoreFoundation stand-in: what the unit and its hosts rely on when they
// exchange strings, numbers, data and dictionaries.
#include "platform/coreaudio/core_foundation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

TEST(CoreFoundation, ConstantStringsAreSharedAndNeverReleased) {
    CFStringRef a = CFSTR("Hell");
    EXPECT_EQ(a, CFSTR("Hell")) << "equal literals share one constant";
    EXPECT_NE(a, CFSTR("Fizz"));
    EXPECT_EQ(CFGetTypeID(a), CFStringGetTypeID());
    // More releases than retains would free an ordinary string. Reading the text afterwards shows
    // that a constant ignores the count.
    CFRelease(a);
    CFRelease(a);
    CFRetain(a);
    char text[8];
    ASSERT_TRUE(CFStringGetCString(a, text, sizeof text, kCFStringEncodingUTF8));
    EXPECT_STREQ(text, "Hell");
    EXPECT_EQ(CFStringGetLength(a), 4);
}

TEST(CoreFoundation, CreatedStringsCheckTheirEncoding) {
    struct Case {
        const char* bytes;
        CFStringEncoding encoding;
        bool valid;
        // The length is counted in UTF-16 units, not bytes: "caf\xC3\xA9" has five bytes and
        // length 4, and the four-byte character outside the BMP has length 2.
        CFIndex utf16Length;
    };
    // The bad sequences break one UTF-8 rule each: C0 AF spells 0x2F in two bytes where one is
    // enough, ED A0 80 would be U+D800, and F4 90 80 80 would be U+110000, one past the end.
    const Case cases[] = {
        {"L Meat", kCFStringEncodingUTF8, true, 6},
        {"", kCFStringEncodingASCII, true, 0},
        {"caf\xC3\xA9", kCFStringEncodingUTF8, true, 4},
        {"\xF0\x9F\x8E\xB5", kCFStringEncodingUTF8, true, 2},   // outside the BMP: a surrogate pair
        {"caf\xC3\xA9", kCFStringEncodingASCII, false, 0},
        {"\xC3", kCFStringEncodingUTF8, false, 0},               // cut short
        {"\xC0\xAF", kCFStringEncodingUTF8, false, 0},           // overlong
        {"\xED\xA0\x80", kCFStringEncodingUTF8, false, 0},       // a surrogate
        {"\xF4\x90\x80\x80", kCFStringEncodingUTF8, false, 0},   // above U+10FFFF
        {"abc", 0x0500, false, 0},                               // an encoding this platform lacks
    };
    for (const Case& c : cases) {
        CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, c.bytes, c.encoding);
        EXPECT_EQ(s != nullptr, c.valid) << "bytes \"" << c.bytes << "\"";
        if (s == nullptr) continue;
        EXPECT_EQ(CFStringGetLength(s), c.utf16Length) << c.bytes;
        // Room for the text and its terminator. The '?' filling keeps the comparison from passing
        // on bytes that the call did not write. For the empty string this is one byte, and the
        // size one short tried below is zero.
        std::string back(std::strlen(c.bytes) + 1, '?');
        EXPECT_TRUE(CFStringGetCString(s, back.data(), static_cast<CFIndex>(back.size()), kCFStringEncodingUTF8));
        EXPECT_STREQ(back.c_str(), c.bytes);
        // One byte short of the terminator does not fit.
        EXPECT_FALSE(CFStringGetCString(s, back.data(), static_cast<CFIndex>(back.size() - 1), kCFStringEncodingUTF8));
        CFRelease(s);
    }
}

TEST(CoreFoundation, NumbersConvertOnlyWhenExact) {
    // The value is read through the pointer during the call, so the address of a parameter that
    // ends with the lambda is enough.
    auto make32 = [](SInt32 v) { return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &v); };
    auto makeDouble = [](double v) { return CFNumberCreate(kCFAllocatorDefault, kCFNumberFloat64Type, &v); };
    auto makeLong = [](SInt64 v) { return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &v); };
    struct Case {
        const char* what;
        CFNumberRef number;
        bool asSInt32;
        SInt32 value;
    };
    // The inexact rows show which value is written besides the false answer. 0.5 is cut to 0 and
    // NaN gives 0, while 1e300 and 2^40 stop at 2147483647. The low 32 bits of 2^40 are all zero,
    // so plain truncation would give 0 and fail.
    const Case cases[] = {
        {"32-bit 0", make32(0), true, 0},
        {"32-bit code 'aufx'", make32(0x61756678), true, 0x61756678},
        {"double 0.0", makeDouble(0.0), true, 0},
        {"double -3.0", makeDouble(-3.0), true, -3},
        {"double 0.5", makeDouble(0.5), false, 0},
        {"double NaN", makeDouble(std::numeric_limits<double>::quiet_NaN()), false, 0},
        {"double 1e300", makeDouble(1e300), false, std::numeric_limits<SInt32>::max()},
        {"64-bit 2^40", makeLong(SInt64{1} << 40), false, std::numeric_limits<SInt32>::max()},
        {"64-bit -1", makeLong(-1), true, -1},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.number, nullptr) << c.what;
        // No case expects 12345, so every row also proves that the call wrote a value, even where
        // it answers false.
        SInt32 v = 12345;
        EXPECT_EQ(CFNumberGetValue(c.number, kCFNumberSInt32Type, &v) != 0, c.asSInt32) << c.what;
        EXPECT_EQ(v, c.value) << c.what << ": the value written, truncated or limited when not exact";
        CFRelease(c.number);
    }
    // A double has 53 significant bits. Near 9007199254740993 it can hold 9007199254740992 and
    // 9007199254740994, but not the odd number between them.
    CFNumberRef big = makeLong((SInt64{1} << 53) + 1);
    double d = 0;
    EXPECT_FALSE(CFNumberGetValue(big, kCFNumberFloat64Type, &d)) << "2^53 + 1 has no exact double";
    CFRelease(big);
    EXPECT_EQ(CFNumberCreate(kCFAllocatorDefault, 99, &d), nullptr) << "an unknown number type";
}

TEST(CoreFoundation, DataKeepsItsOwnCopy) {
    UInt8 bytes[5] = {1, 2, 3, 4, 5};
    CFDataRef data = CFDataCreate(kCFAllocatorDefault, bytes, 5);
    // Changing the source after creation shows whether the data has its own bytes: the first one
    // must still read 1.
    bytes[0] = 9;
    ASSERT_EQ(CFDataGetLength(data), 5);
    EXPECT_EQ(CFDataGetBytePtr(data)[0], 1);
    CFRelease(data);
    EXPECT_EQ(CFDataCreate(kCFAllocatorDefault, bytes, -1), nullptr);
    // A null pointer is accepted together with length 0, and the result is a real, empty object
    // that has to be released like any other.
    CFDataRef empty = CFDataCreate(kCFAllocatorDefault, nullptr, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(CFDataGetLength(empty), 0);
    CFRelease(empty);
}

TEST(CoreFoundation, DictionariesRetainAndCompareKeysByContent) {
    // These callbacks make the dictionary retain and release what it holds and compare keys by
    // content. Without them it would compare bare pointers, and the constant key below would not
    // find the entry.
    CFMutableDictionaryRef d = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                         &kCFTypeDictionaryValueCallBacks);
    CFStringRef key = CFStringCreateWithCString(kCFAllocatorDefault, "name", kCFStringEncodingUTF8);
    CFStringRef first = CFStringCreateWithCString(kCFAllocatorDefault, "one", kCFStringEncodingUTF8);
    CFStringRef second = CFStringCreateWithCString(kCFAllocatorDefault, "two", kCFStringEncodingUTF8);
    CFDictionarySetValue(d, key, first);
    // One reference belongs to the test and one to the dictionary. The counts below follow from
    // this.
    EXPECT_EQ(CFGetRetainCount(key), 2);
    EXPECT_EQ(CFGetRetainCount(first), 2);
    // A constant key with the same text finds and replaces the entry.
    CFDictionarySetValue(d, CFSTR("name"), second);
    EXPECT_EQ(CFDictionaryGetCount(d), 1);
    EXPECT_EQ(CFDictionaryGetValue(d, CFSTR("name")), second);
    EXPECT_EQ(CFGetRetainCount(first), 1) << "the replaced value is released";
    EXPECT_TRUE(CFDictionaryContainsKey(d, key));
    EXPECT_FALSE(CFDictionaryContainsKey(d, CFSTR("nam")));
    // The call below fills as many places as there are entries and is not told the size of the
    // arrays, so one place is right only because the count is 1.
    const void* keys[1] = {};
    const void* values[1] = {};
    CFDictionaryGetKeysAndValues(d, keys, values);
    // Keys are compared by content because either of the two equal keys may be the one stored; the
    // value has to be the very same object.
    EXPECT_TRUE(CFEqual(keys[0], key));
    EXPECT_EQ(values[0], second);
    CFDictionaryRemoveValue(d, CFSTR("name"));
    EXPECT_EQ(CFDictionaryGetCount(d), 0);
    // Removing the entry gives back the dictionary's reference. The value stays alive through the
    // test's own and can be put in again below.
    EXPECT_EQ(CFGetRetainCount(second), 1);
    CFDictionarySetValue(d, key, second);
    CFRelease(d);  // releases its key and value
    EXPECT_EQ(CFGetRetainCount(key), 1);
    EXPECT_EQ(CFGetRetainCount(second), 1);
    // Each count is back at 1, so these releases give up the last references. They come after the
    // checks because a count cannot be read from a freed object.
    CFRelease(key);
    CFRelease(first);
    CFRelease(second);
}

}  // namespace
