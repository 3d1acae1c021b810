// The bank file's reader, which the build runs over presets/factory.bank: a
// well-formed bank gives its presets with every parameter it does not name
// at the default; a malformed one stops the build with the line and the
// fault.
#include <gtest/gtest.h>

#include <bit>

#include "presets/bank_file.h"

namespace ferrowind::testing {
namespace {

using presets::BankError;
using presets::parseBank;

// One bank text mixes the layouts the reader must take: a comment, a blank line, an indented key,
// an equals sign without spaces, and a second preset whose lines end in CR LF.
TEST(BankFile, ReadsNamesCategoriesDescriptionsAndValues) {
    const auto bank = parseBank("# a comment\n\n[First One]\ncategory = Tone\ndescription = One line\n"
                                "Hell = 0.25\n  H Meat=1\n[Second]\r\ncategory = Drive\r\ndescription = Two\r\n",
                                "test.bank");
    // Fatal on a wrong count, because the checks below index bank[0] and bank[1].
    ASSERT_EQ(bank.size(), 2u);
    EXPECT_EQ(bank[0].name, "First One");
    EXPECT_EQ(bank[0].category, "Tone");
    EXPECT_EQ(bank[0].description, "One line");
    // Hell is parameter 0 and H Meat parameter 6; the other eight are not named in the text, so
    // they must read 0.5.
    const float expected[10] = {0.25f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.5f, 0.5f};
    // Compared as bit patterns, so a value that is merely close fails.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(bank[0].values[i]), std::bit_cast<std::uint32_t>(expected[i]))
            << "parameter " << i;
    // Equality here also proves that the carriage return did not end up in the name.
    EXPECT_EQ(bank[1].name, "Second");
    EXPECT_EQ(bank[1].description, "Two");
    // Letters become lower case, a run of spaces or punctuation becomes one hyphen, and none is
    // left at either end.
    EXPECT_EQ(presets::slugOf("AM Radio"), "am-radio");
    EXPECT_EQ(presets::slugOf("  Lo-fi  Two! "), "lo-fi-two");
}

TEST(BankFile, RefusesAMalformedBankNamingTheLine) {
    const std::string ok = "category = Tone\ndescription = Fine\n";
    const std::pair<std::string, std::string> cases[] = {
        {"", "holds no preset"},
        {"Hell = 0.5\n", "test.bank:1: a setting comes before the first [Name]"},
        {"[A]\n" + ok + "Loud = 0.5\n", "test.bank:4: 'Loud' is neither"},
        {"[A]\n" + ok + "Hell = 1.5\n", "test.bank:4: 'Hell' takes a number from 0 to 1, not '1.5'"},
        {"[A]\n" + ok + "Hell = nan\n", "takes a number from 0 to 1"},
        {"[A]\n" + ok + "Hell = 0.5x\n", "takes a number from 0 to 1"},
        {"[A]\n" + ok + "Hell = 0.5\nHell = 0.6\n", "test.bank:5: 'Hell' is given twice"},
        {"[A]\ndescription = Fine\n[B]\n" + ok, "test.bank:3: preset 'A' has no category"},
        {"[A]\ncategory = Tone\n", "preset 'A' has no description"},
        {"[A]\n" + ok + "[A]\n" + ok, "test.bank:4: the name 'A' is given twice"},
        {"[A b]\n" + ok + "[a-B]\n" + ok, "gives the same file name as another preset"},
        {"[A Name Longer Than Twenty-four]\n" + ok, "longer than 24 characters"},
        {"[Say \"Hi\"]\n" + ok, "holds a quote"},
        {"[A]\ncategory = Tone\ndescription = Fish & chips\n", "description holds one of"},
        {"[A\n", "a preset's line is [Name]"},
        {"[A]\n" + ok + "Hell 0.5\n", "a setting is 'key = value'"},
    };
    for (const auto& [text, message] : cases) {
        try {
            parseBank(text, "test.bank");
            // Reached only when parseBank returns normally; being non-fatal, it lets the remaining
            // cases run.
            ADD_FAILURE() << "accepted:\n" << text;
        } catch (const BankError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos)
                << "for:\n" << text << "\nexpected a message with: " << message << "\ngot: " << e.what();
        }
    }
}

}  // namespace
}  // namespace ferrowind::testing
