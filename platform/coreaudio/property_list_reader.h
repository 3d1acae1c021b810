// Reads the XML property-list form of a bundle's Info.plist: dictionaries,
// arrays, strings, integers, reals, booleans and data (kept as its text).
// Part of this platform's Component Manager; nothing here runs on the audio path.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct PropertyListValue {
    enum class Kind { String, Integer, Real, Bool, Data, Date, Array, Dictionary };
    Kind kind = Kind::String;
    std::string text;  // the element's text (strings with entities decoded); "true"/"false"
    struct Entry;
    std::vector<PropertyListValue> items;  // Array
    std::vector<Entry> entries;            // Dictionary, in file order

    // The value of `key` in a dictionary, or nullptr.
    const PropertyListValue* find(std::string_view key) const;
};

// A pair would name the value type while it is still incomplete.
struct PropertyListValue::Entry {
    std::string key;
    PropertyListValue value;
};

// The root value, or nothing when the text is not a well-formed property list.
std::optional<PropertyListValue> ReadPropertyList(std::string_view text);
