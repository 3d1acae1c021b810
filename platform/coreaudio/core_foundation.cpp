// The CoreFoundation stand-in's objects. Created objects start with a count of
// one and are deleted when the last release brings it to zero.
#include "platform/coreaudio/core_foundation.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

// Holds either an integer or a real: isFloat says which field carries the value, and the other
// stays zero. The header must remain the first member here and in the other object structs,
// because a CFTypeRef is read directly as a pointer to it.
struct CFNumberObject {
    CFRuntimeObject header;
    // The type code given at creation, kept for CFNumberGetType only. CFEqual ignores it, so an
    // SInt8 5 equals an SInt64 5.
    CFNumberType type;
    bool isFloat;
    SInt64 integer;
    double real;
};

struct CFDataObject {
    CFRuntimeObject header;
    std::vector<UInt8> bytes;
};

struct CFDictionaryObject {
    CFRuntimeObject header;
    // In insertion order, with no two keys equal under CFEqual. The dictionary owns one retain on
    // each key and each value, and neither is ever null.
    std::vector<std::pair<CFTypeRef, CFTypeRef>> entries;
};

namespace {

// These three and kCFStringTypeIDValue must stay distinct, since destroy and CFEqual choose the
// concrete struct from this number alone.
constexpr CFTypeID kNumberTypeID = 22;
constexpr CFTypeID kDataTypeID = 20;
constexpr CFTypeID kDictionaryTypeID = 18;

const CFRuntimeObject* headerOf(CFTypeRef object) { return static_cast<const CFRuntimeObject*>(object); }

// Strictly valid UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const unsigned char* p, std::size_t n) {
    // Decodes one sequence per pass. The lead byte gives the number of continuation bytes, the
    // smallest code point that needs that length, and the first payload bits. For example, C3 A9
    // starts with 3, then (3 << 6) | 0x29 gives 0xE9, which is at least 0x80 and so accepted.
    std::size_t i = 0;
    while (i < n) {
        const unsigned c = p[i];
        std::size_t extra;
        UInt32 minimum;
        UInt32 code;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, minimum = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, minimum = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, minimum = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        // A sequence takes extra + 1 bytes, so a text that ends in the middle of one is refused
        // before the loop below could read past n.
        if (n - i <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        // The minimum catches overlong forms: C0 80 decodes to 0, below 0x80. The upper bound is
        // also what refuses lead bytes F5 to F7, which pass the mask test above.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

bool isAscii(const char* p, CFIndex n) {
    for (CFIndex i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
    return true;
}

// Runs once per object, when CFRelease drops the last reference. Constant strings never arrive
// here because their count is negative, so the bytes of a string seen here came from new[] in
// CFStringCreateWithCString.
void destroy(const CFRuntimeObject* object) {
    switch (object->typeID) {
        case kCFStringTypeIDValue: {
            auto* s = reinterpret_cast<const CFStringObject*>(object);
            delete[] s->bytes;
            delete s;
            break;
        }
        case kNumberTypeID:
            delete reinterpret_cast<const CFNumberObject*>(object);
            break;
        case kDataTypeID:
            delete reinterpret_cast<const CFDataObject*>(object);
            break;
        case kDictionaryTypeID: {
            auto* d = reinterpret_cast<const CFDictionaryObject*>(object);
            // Gives back the retains taken by CFDictionarySetValue. A nested dictionary whose last
            // owner was this one is destroyed recursively from here.
            for (const auto& [key, value] : d->entries) {
                CFRelease(key);
                CFRelease(value);
            }
            delete d;
            break;
        }
        default:
            break;
    }
}

template <class T>
bool storeInteger(SInt64 value, bool exact, void* out) {
    // Out-of-range values are clamped rather than wrapped, and the result is still written: 300
    // stored as SInt8 writes 127 and returns false. An exact flag that arrives false, for instance
    // after a fraction was dropped, stays false.
    if (value < static_cast<SInt64>(std::numeric_limits<T>::min()) ||
        value > static_cast<SInt64>(std::numeric_limits<T>::max())) {
        exact = false;
        value = value < 0 ? static_cast<SInt64>(std::numeric_limits<T>::min())
                          : static_cast<SInt64>(std::numeric_limits<T>::max());
    }
    const T v = static_cast<T>(value);
    // Copied bytewise, so out needs no particular alignment but must have room for sizeof(T)
    // bytes.
    std::memcpy(out, &v, sizeof v);
    return exact;
}

template <class T>
bool storeReal(double value, bool exact, void* out) {
    const T v = static_cast<T>(value);
    // Converting back shows whether the narrower type kept the value: 0.5 survives as a float, 0.1
    // does not and returns false with the rounded value written. NaN never equals itself, so it is
    // exempted and doesn't count as a loss.
    if (static_cast<double>(v) != value && !std::isnan(value)) exact = false;
    std::memcpy(out, &v, sizeof v);
    return exact;
}

}  // namespace

extern "C" {

const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks{0};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks{0};

CFTypeRef CFRetain(CFTypeRef object) {
    if (object == nullptr) return nullptr;
    auto& count = headerOf(object)->retainCount;
    // Relaxed order is enough because the caller already holds a reference, so the object can't
    // disappear during the increment.
    if (count.load(std::memory_order_relaxed) >= 0) count.fetch_add(1, std::memory_order_relaxed);
    return object;
}

void CFRelease(CFTypeRef object) {
    if (object == nullptr) return;
    const CFRuntimeObject* header = headerOf(object);
    if (header->retainCount.load(std::memory_order_relaxed) < 0) return;
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // Acquire-release order makes what other threads did before their own releases visible to the
    // thread that destroys the object.
    if (header->retainCount.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(header);
}

CFIndex CFGetRetainCount(CFTypeRef object) {
    if (object == nullptr) return 0;
    const CFIndex count = headerOf(object)->retainCount.load(std::memory_order_relaxed);
    // Constant strings report the largest CFIndex instead of their negative marker.
    return count < 0 ? std::numeric_limits<CFIndex>::max() : count;
}

CFTypeID CFGetTypeID(CFTypeRef object) { return object ? headerOf(object)->typeID : 0; }

Boolean CFEqual(CFTypeRef a, CFTypeRef b) {
    // Identity comes first, so two nulls are equal, and so is a NaN number compared with itself,
    // although two separate NaN numbers are not.
    if (a == b) return true;
    if (a == nullptr || b == nullptr || CFGetTypeID(a) != CFGetTypeID(b)) return false;
    switch (CFGetTypeID(a)) {
        case kCFStringTypeIDValue: {
            auto* x = static_cast<CFStringRef>(a);
            auto* y = static_cast<CFStringRef>(b);
            return x->length == y->length && std::memcmp(x->bytes, y->bytes, static_cast<std::size_t>(x->length)) == 0;
        }
        case kNumberTypeID: {
            auto* x = static_cast<CFNumberRef>(a);
            auto* y = static_cast<CFNumberRef>(b);
            // If either side is real, both are compared as doubles, so integer 2 equals real 2.0.
            // Two integers are compared as integers, which keeps all 64 bits.
            if (x->isFloat || y->isFloat) {
                const double u = x->isFloat ? x->real : static_cast<double>(x->integer);
                const double v = y->isFloat ? y->real : static_cast<double>(y->integer);
                return u == v;
            }
            return x->integer == y->integer;
        }
        case kDataTypeID:
            return static_cast<CFDataRef>(a)->bytes == static_cast<CFDataRef>(b)->bytes;
        case kDictionaryTypeID: {
            auto* x = static_cast<CFDictionaryRef>(a);
            auto* y = static_cast<CFDictionaryRef>(b);
            // With equal sizes and unique keys, checking one direction is enough, and insertion
            // order doesn't matter. A key missing from y yields null, which never equals a stored
            // value.
            if (x->entries.size() != y->entries.size()) return false;
            for (const auto& [key, value] : x->entries)
                if (!CFEqual(value, CFDictionaryGetValue(y, key))) return false;
            return true;
        }
        default:
            return false;
    }
}

CFTypeID CFStringGetTypeID() { return kCFStringTypeIDValue; }

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding encoding) {
    if (text == nullptr) return nullptr;
    const std::size_t n = std::strlen(text);
    if (encoding == kCFStringEncodingUTF8) {
        if (!isValidUtf8(reinterpret_cast<const unsigned char*>(text), n)) return nullptr;
    } else if (encoding == kCFStringEncodingASCII) {
        if (!isAscii(text, static_cast<CFIndex>(n))) return nullptr;
    } else {
        return nullptr;
    }
    // Both allocations use the non-throwing form, because callers expect null on failure. The copy
    // includes the NUL, and the caller's text isn't needed afterwards.
    char* bytes = new (std::nothrow) char[n + 1];
    if (bytes == nullptr) return nullptr;
    std::memcpy(bytes, text, n + 1);
    auto* s = new (std::nothrow) CFStringObject{{kCFStringTypeIDValue, 1}, bytes, static_cast<CFIndex>(n)};
    // The string object would have owned the bytes. Without it they must be freed here, and the
    // null s is then returned.
    if (s == nullptr) delete[] bytes;
    return s;
}

Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding) {
    // The buffer needs one byte more than the length for the NUL: "abc" fails with a size of 3 and
    // fits with 4. Zero and negative sizes fail here too.
    if (string == nullptr || buffer == nullptr || bufferSize <= string->length) return false;
    if (encoding == kCFStringEncodingASCII && !isAscii(string->bytes, string->length)) return false;
    if (encoding != kCFStringEncodingASCII && encoding != kCFStringEncodingUTF8) return false;
    std::memcpy(buffer, string->bytes, static_cast<std::size_t>(string->length));
    buffer[string->length] = '\0';
    return true;
}

CFIndex CFStringGetLength(CFStringRef string) {
    if (string == nullptr) return 0;
    CFIndex units = 0;
    for (CFIndex i = 0; i < string->length; ++i) {
        const auto c = static_cast<unsigned char>(string->bytes[i]);
        // Continuation bytes add nothing, so each character is counted at its lead byte. A
        // two-byte character followed by a four-byte one takes 6 bytes and counts as 1 + 2 = 3
        // units. This relies on the bytes having been validated at creation.
        if ((c & 0xC0) != 0x80) units += (c >= 0xF0) ? 2 : 1;  // four-byte forms need a surrogate pair
    }
    return units;
}

CFTypeID CFNumberGetTypeID() { return kNumberTypeID; }

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* value) {
    if (value == nullptr) return nullptr;
    // A local scratch object that the switch fills in. Its atomic count makes it uncopyable, which
    // is why the heap object at the end is built member by member.
    CFNumberObject n{{kNumberTypeID, 1}, type, false, 0, 0.0};
    switch (type) {
        // The type decides how many bytes are read from value, so it must match what the caller's
        // pointer really refers to. Integers are widened to SInt64 and floats to double.
        case kCFNumberSInt8Type: case kCFNumberCharType: { SInt8 v; std::memcpy(&v, value, 1); n.integer = v; break; }
        case kCFNumberSInt16Type: case kCFNumberShortType: { SInt16 v; std::memcpy(&v, value, 2); n.integer = v; break; }
        case kCFNumberSInt32Type: case kCFNumberIntType: { SInt32 v; std::memcpy(&v, value, 4); n.integer = v; break; }
        case kCFNumberLongType: case kCFNumberCFIndexType: { long v; std::memcpy(&v, value, sizeof v); n.integer = v; break; }
        case kCFNumberSInt64Type: case kCFNumberLongLongType: { SInt64 v; std::memcpy(&v, value, 8); n.integer = v; break; }
        case kCFNumberFloat32Type: case kCFNumberFloatType: { float v; std::memcpy(&v, value, 4); n.real = v; n.isFloat = true; break; }
        case kCFNumberFloat64Type: case kCFNumberDoubleType: { double v; std::memcpy(&v, value, 8); n.real = v; n.isFloat = true; break; }
        default: return nullptr;
    }
    return new (std::nothrow) CFNumberObject{{kNumberTypeID, 1}, n.type, n.isFloat, n.integer, n.real};
}

// Null gives 0, which is none of the type codes.
CFNumberType CFNumberGetType(CFNumberRef number) { return number ? number->type : 0; }

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value) {
    if (number == nullptr || value == nullptr) return false;
    // The number is prepared both as an integer and as a real, each with its own exactness flag,
    // and the requested type then picks one pair. An unknown type writes nothing.
    SInt64 integer = number->integer;
    bool exact = true;
    if (number->isFloat) {
        const double r = number->real;
        // 2^63 as a double: every finite value below it in magnitude converts.
        if (!(std::fabs(r) < 9223372036854775808.0)) {
            exact = false;
            integer = std::isnan(r) ? 0 : (r < 0 ? std::numeric_limits<SInt64>::min() : std::numeric_limits<SInt64>::max());
        } else {
            // The cast drops the fraction toward zero: 2.7 gives 2 and is marked inexact, while
            // 2.0 gives 2 and stays exact.
            integer = static_cast<SInt64>(r);
            exact = static_cast<double>(integer) == r;
        }
    }
    const double real = number->isFloat ? number->real : static_cast<double>(number->integer);
    // An integer is exact as a double if it survives the round trip; 2^53 + 1 comes back as 2^53
    // and fails. The magnitude test must come first, since the largest SInt64 rounds up to 2^63,
    // which can't be cast back.
    const bool realExact = number->isFloat || (std::fabs(real) < 9223372036854775808.0 &&
                                               static_cast<SInt64>(real) == number->integer);
    switch (type) {
        case kCFNumberSInt8Type: case kCFNumberCharType: return storeInteger<SInt8>(integer, exact, value);
        case kCFNumberSInt16Type: case kCFNumberShortType: return storeInteger<SInt16>(integer, exact, value);
        case kCFNumberSInt32Type: case kCFNumberIntType: return storeInteger<SInt32>(integer, exact, value);
        case kCFNumberLongType: case kCFNumberCFIndexType: return storeInteger<long>(integer, exact, value);
        case kCFNumberSInt64Type: case kCFNumberLongLongType: return storeInteger<SInt64>(integer, exact, value);
        case kCFNumberFloat32Type: case kCFNumberFloatType: return storeReal<float>(real, realExact, value);
        case kCFNumberFloat64Type: case kCFNumberDoubleType: return storeReal<double>(real, realExact, value);
        default: return false;
    }
}

CFTypeID CFDataGetTypeID() { return kDataTypeID; }

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length) {
    // A null pointer is accepted only with a length of zero, which creates an empty block.
    if (length < 0 || (length > 0 && bytes == nullptr)) return nullptr;
    auto* d = new (std::nothrow) CFDataObject{{kDataTypeID, 1}, {}};
    if (d == nullptr) return nullptr;
    // The vector allocates separately and may throw, and an exception must not leave a C function.
    // The half-built object has no other owner, so it is deleted directly.
    try {
        d->bytes.assign(bytes, bytes + length);
    } catch (...) {
        delete d;
        return nullptr;
    }
    return d;
}

CFIndex CFDataGetLength(CFDataRef data) { return data ? static_cast<CFIndex>(data->bytes.size()) : 0; }

// The pointer belongs to the data object and stays valid only while that object is retained.
const UInt8* CFDataGetBytePtr(CFDataRef data) { return data ? data->bytes.data() : nullptr; }

CFTypeID CFDictionaryGetTypeID() { return kDictionaryTypeID; }

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex capacity, const CFDictionaryKeyCallBacks*,
                                                 const CFDictionaryValueCallBacks*) {
    auto* d = new (std::nothrow) CFDictionaryObject{{kDictionaryTypeID, 1}, {}};
    if (d == nullptr) return nullptr;
    try {
        // If reserving fails, the dictionary is still usable and grows as entries are added.
        if (capacity > 0) d->entries.reserve(static_cast<std::size_t>(capacity));
    } catch (...) {
        // capacity is a hint only
    }
    return d;
}

void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value) {
    if (dictionary == nullptr || key == nullptr || value == nullptr) return;
    for (auto& entry : dictionary->entries) {
        if (CFEqual(entry.first, key)) {
            // Retained before the old value is released: when both are the same object, releasing
            // first could destroy it. The key already stored is kept, and the caller's equal key
            // is not retained.
            CFRetain(value);
            CFRelease(entry.second);
            entry.second = value;
            return;
        }
    }
    try {
        // The entry is added before anything is retained, so a failed allocation leaves the
        // reference counts as they were.
        dictionary->entries.emplace_back(key, value);
    } catch (...) {
        return;
    }
    CFRetain(key);
    CFRetain(value);
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionary, const void* key) {
    if (dictionary == nullptr) return;
    auto& entries = dictionary->entries;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (CFEqual(it->first, key)) {
            // Copies both pointers out, because erase invalidates the entry. The releases come
            // last, so the dictionary no longer refers to objects that may be destroyed by them. A
            // null key matches nothing.
            const auto [k, v] = *it;
            entries.erase(it);
            CFRelease(k);
            CFRelease(v);
            return;
        }
    }
}

const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key) {
    if (dictionary == nullptr || key == nullptr) return nullptr;
    // A linear scan with CFEqual, so a key with the same contents is found even if it is a
    // different object.
    for (const auto& [k, v] : dictionary->entries)
        if (CFEqual(k, key)) return v;
    return nullptr;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef dictionary, const void* key) {
    // Null can only mean absent, since CFDictionarySetValue refuses null values.
    return CFDictionaryGetValue(dictionary, key) != nullptr;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary) {
    return dictionary ? static_cast<CFIndex>(dictionary->entries.size()) : 0;
}

void CFDictionaryGetKeysAndValues(CFDictionaryRef dictionary, const void** keys, const void** values) {
    if (dictionary == nullptr) return;
    std::size_t i = 0;
    for (const auto& [k, v] : dictionary->entries) {
        // The pointers are borrowed, not retained. One index serves both arrays, so keys[i]
        // belongs to values[i].
        if (keys) keys[i] = k;
        if (values) values[i] = v;
        ++i;
    }
}

}  // extern "C"
