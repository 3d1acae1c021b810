// Reading presets/factory.bank, the one source of the factory presets: a
// [Name] line per preset, then "key = value" lines (category, description and
// the parameters it moves, by the names hosts show). Runs at build time, in
// the program that writes every format's preset files.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/parameters.h"

namespace ferrowind::presets {

// The longest name a preset may have: a VST 2.4 program name holds 24
// characters, and the bank's names are the same in every format.
inline constexpr std::size_t kLongestName = 24;

struct BankEntry {
    std::string name;
    std::string category;
    std::string description;
    ParameterValues values{};  // the band parameters; those the entry does not name at their defaults
};

// A bank file that cannot be read; the message names the line.
struct BankError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws BankError for anything malformed: an unknown key or parameter, a
// value outside 0 to 1, a parameter given twice, a missing category or
// description, a name too long or given twice, an empty bank. 'where' names
// the file in messages.
std::vector<BankEntry> parseBank(std::string_view text, const std::string& where);

// The name as a file or URI part: lower case, runs of anything but letters
// and digits as one '-' ("AM Radio" gives "am-radio").
std::string slugOf(std::string_view name);

}  // namespace ferrowind::presets
