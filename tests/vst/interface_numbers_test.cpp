// Every number our VST 2.4 stand-in defines (platform/vst2/opcodes.h: the
// opcodes both ways, the flags, the text limits, the categories) against the
// lists of the fact sheet the stand-in was written from
// (vst2-binary-interface.md), read from the sheet when the test runs, so that
// a slip in either shows. The header's enumerators come from the header
// itself (vst2_enumerators.inc, written by CMake from its text), so one added
// later is checked too, with the value the compiler gives it.
// A numbering slip is silent everywhere else: a host's opcode simply lands in
// the wrong case of the dispatcher.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/vst2/opcodes.h"

namespace ferrowind::testing {
namespace {

namespace fs = std::filesystem;

struct Enumerator {
    const char* type;
    const char* name;
    long long value;
};

const Enumerator kDefined[] = {
#include "vst2_enumerators.inc"
};

// Which of the sheet's lists each of the header's enums is, whether the list
// gives "number name" or "name number", and whether each name has a number of
// its own (the text limits share theirs).
struct SheetList {
    const char* type;
    const char* heading;  // the start of the sheet's "## " heading
    bool numberFirst;
    bool distinct;
};

const SheetList kLists[] = {
    {"AEffectOpcodes", "Plug-in opcodes", true, true},
    {"AudioMasterOpcodes", "Host opcodes", true, true},
    {"VstPlugCategory", "Plug-in categories", true, true},
    {"VstAEffectFlags", "Flags", false, true},
    {"VstStringConstants", "String limits", false, false},
};

const fs::path kSheet = fs::path(FERROWIND_REFERENCE_DIR) / "vst2-binary-interface.md";

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t.") + 1 - first);
}

// The paragraph under the heading that starts with `heading`, on one line.
std::optional<std::string> paragraphUnder(const std::string& sheet, const std::string& heading) {
    std::istringstream lines(sheet);
    std::string line, text;
    bool found = false;
    while (std::getline(lines, line)) {
        if (line.rfind("## ", 0) == 0) {
            if (found) break;
            found = line.compare(3, heading.size(), heading) == 0 &&
                    (line.size() == 3 + heading.size() || line[3 + heading.size()] == ' ');
        } else if (found && !trimmed(line).empty()) {
            text += ' ';
            text += line;
        } else if (found && !text.empty()) {
            break;
        }
    }
    if (!found) return std::nullopt;
    return text;
}

// 65, 0x10 or 1<<4.
std::optional<long long> number(const std::string& word) {
    const auto shift = word.find("<<");
    if (shift != std::string::npos) {
        const auto base = number(word.substr(0, shift)), by = number(word.substr(shift + 2));
        if (!base || !by || *by < 0 || *by > 31) return std::nullopt;
        return *base << *by;
    }
    if (word.empty() || !std::isdigit(static_cast<unsigned char>(word[0]))) return std::nullopt;
    std::size_t used = 0;
    const long long value = std::stoll(word, &used, 0);
    if (used != word.size()) return std::nullopt;
    return value;
}

// The list "0 effOpen, 1 effClose (remark), ..." (or "name value, ...") as
// name to number; an item that reads as neither is a failure naming it.
std::map<std::string, long long> readList(std::string text, bool numberFirst) {
    for (std::size_t open; (open = text.find('(')) != std::string::npos;) {
        const auto close = text.find(')', open);
        if (close == std::string::npos) {
            ADD_FAILURE() << "an unclosed \"(\" in the sheet's list: " << text.substr(open);
            break;
        }
        text.erase(open, close + 1 - open);
    }
    std::map<std::string, long long> list;
    std::istringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        std::istringstream words(trimmed(item));
        std::string first, second, more;
        words >> first >> second;
        const auto value = number(numberFirst ? first : second);
        const std::string& name = numberFirst ? second : first;
        if (!value || name.empty() || (words >> more)) {
            ADD_FAILURE() << "the sheet's item \"" << trimmed(item) << "\" is not a number and a name";
            continue;
        }
        if (!list.emplace(name, *value).second) ADD_FAILURE() << "the sheet names " << name << " twice";
    }
    return list;
}

TEST(Vst2InterfaceNumbers, EveryDefinedNumberIsTheFactSheets) {
    std::ifstream in(kSheet);
    if (!in) {
        GTEST_SKIP() << "the VST 2.4 fact sheet is not here (" << kSheet.string()
                     << "): it lies beside the project's own checkout; configure with "
                        "-DFERROWIND_REFERENCE_DIR=DIR to name its folder";
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string sheet = buffer.str();

    for (const Enumerator& e : kDefined) {
        bool listed = false;
        for (const SheetList& l : kLists) listed = listed || std::string(l.type) == e.type;
        EXPECT_TRUE(listed) << "opcodes.h defines " << e.name << " in enum " << e.type
                            << ", which this test does not match with one of the sheet's lists";
    }

    for (const SheetList& l : kLists) {
        SCOPED_TRACE(std::string(l.type) + " against the sheet's \"" + l.heading + "\"");
        const auto paragraph = paragraphUnder(sheet, l.heading);
        ASSERT_TRUE(paragraph.has_value()) << "the sheet has no heading \"## " << l.heading << "\"";
        const std::map<std::string, long long> expected = readList(*paragraph, l.numberFirst);
        EXPECT_FALSE(expected.empty()) << "the sheet's \"" << l.heading << "\" lists nothing";

        std::map<std::string, long long> defined;
        std::map<long long, std::string> byValue;
        for (const Enumerator& e : kDefined) {
            if (std::string(e.type) != l.type) continue;
            defined.emplace(e.name, e.value);
            const auto [other, fresh] = byValue.emplace(e.value, e.name);
            EXPECT_TRUE(fresh || !l.distinct) << "opcodes.h gives " << e.name << " and " << other->second << " the same number "
                               << e.value;
        }
        for (const auto& [name, value] : defined) {
            const auto it = expected.find(name);
            if (it == expected.end()) {
                ADD_FAILURE() << "opcodes.h defines " << name << " = " << value << ", which the sheet does not list";
            } else {
                EXPECT_EQ(value, it->second) << "opcodes.h has " << name << " = " << value << ", the sheet "
                                             << it->second;
            }
        }
        for (const auto& [name, value] : expected) {
            EXPECT_TRUE(defined.count(name) == 1) << "the sheet lists " << name << " = " << value
                                                  << ", which opcodes.h does not define";
        }
    }
}

}  // namespace
}  // namespace ferrowind::testing
