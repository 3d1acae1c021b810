/*
 * Turns the text of a preset bank into BankEntry records in one pass over its lines. A [Name] line
 * closes the entry before it and appends a new one filled with defaults; each setting line then
 * writes into the last entry. Names and slugs are remembered for the whole bank, parameters
 * already given only for the current entry. The first mistake ends the parse by an exception, so a
 * caller gets the whole bank or nothing.
 */
#include "presets/bank_file.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace ferrowind::presets {

namespace {

// The result is a view into the caller's text, not a copy. Dropping the carriage return lets CR LF
// lines read like plain ones.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// GCC 12 warns of overlapping copies, wrongly, in "'" + std::string + "'".
std::string quote(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.push_back('\'');
    quoted.append(text);
    quoted.push_back('\'');
    return quoted;
}

// A band parameter by the name hosts show, from the parameter table.
int parameterIndex(std::string_view name) {
    for (int i = 0; i < kParameterCount; ++i)
        if (name == kParameterTable[i].name) return i;
    return -1;
}

}  // namespace

std::string slugOf(std::string_view name) {
    std::string slug;
    // A run of other characters is only remembered here and written as a dash before the next
    // letter or digit, so none leads or trails: "(Lo) Fi!" gives "lo-fi".
    bool gap = false;
    for (const char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        const bool upper = c >= 'A' && c <= 'Z';
        if (letter || upper) {
            if (gap && !slug.empty()) slug += '-';
            slug += upper ? static_cast<char>(c - 'A' + 'a') : c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return slug;
}

std::vector<BankEntry> parseBank(std::string_view text, const std::string& where) {
    std::vector<BankEntry> bank;
    std::set<std::string> names, slugs;
    std::vector<bool> given;
    int lineNumber = 0;
    // Always throws, and the checks below rely on that to go no further. What finish finds missing
    // is reported at the next [Name] line or the file's last line, where lineNumber then stands.
    auto fail = [&](const std::string& what) {
        throw BankError(where + ":" + std::to_string(lineNumber) + ": " + what);
    };
    auto finish = [&] {
        if (bank.empty()) return;
        const BankEntry& last = bank.back();
        if (last.category.empty()) fail("preset " + quote(last.name) + " has no category");
        if (last.description.empty()) fail("preset " + quote(last.name) + " has no description");
    };
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNumber;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // A lone "[" stops here too, so the line has at least two characters below and size()
            // - 2 cannot wrap.
            if (line.back() != ']') fail("a preset's line is [Name]");
            finish();
            BankEntry entry;
            entry.name = std::string(trimmed(line.substr(1, line.size() - 2)));
            if (entry.name.empty()) fail("a preset has no name");
            if (entry.name.size() > kLongestName)
                fail("the name " + quote(entry.name) + " is longer than " + std::to_string(kLongestName) + " characters");
            if (entry.name.find_first_of("\"\\/") != std::string::npos)
                fail("the name " + quote(entry.name) + " holds a quote, a backslash or a slash");
            if (!names.insert(entry.name).second) fail("the name " + quote(entry.name) + " is given twice");
            // Different names can share a slug: "AM Radio" and "AM-Radio" both give "am-radio".
            if (!slugs.insert(slugOf(entry.name)).second)
                fail("the name " + quote(entry.name) + " gives the same file name as another preset");
            for (int i = 0; i < kParameterCount; ++i) entry.values[i] = kParameterTable[i].defaultValue;
            // Kept apart from the values because a parameter set to its own default looks the same
            // as one not set.
            given.assign(kParameterCount, false);
            bank.push_back(std::move(entry));
            continue;
        }
        if (bank.empty()) fail("a setting comes before the first [Name]");
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) fail("a setting is 'key = value'");
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        BankEntry& entry = bank.back();
        if (key == "category" || key == "description") {
            std::string& field = key == "category" ? entry.category : entry.description;
            const std::string what(key);
            // Empty stands for not given yet, which holds because empty values are refused next.
            if (!field.empty()) fail(what + " is given twice");
            if (value.empty()) fail(what + " is empty");
            if (value.find_first_of("\"\\<>&") != std::string_view::npos) fail(what + " holds one of \" \\ < > &");
            field = std::string(value);
            continue;
        }
        const int index = parameterIndex(key);
        const std::string quoted = quote(key);
        if (index < 0) fail(quoted + " is neither category, description nor a parameter's name");
        if (given[index]) fail(quoted + " is given twice");
        float number = 0.0f;
        const auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        // Text left over, as in "0.5x", is refused, and the negated range test also turns away
        // "nan", which from_chars accepts.
        if (error != std::errc{} || rest != value.data() + value.size() || !(number >= 0.0f && number <= 1.0f))
            fail(quoted + " takes a number from 0 to 1, not " + quote(value));
        entry.values[index] = number;
        given[index] = true;
    }
    finish();
    if (bank.empty()) throw BankError(where + ": the bank holds no preset");
    return bank;
}

}  // namespace ferrowind::presets
