// The state bytes every format saves, the parameter table's rows and the
// parameter texts both ways.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/parameter_state.h"
#include "core/parameter_table.h"
#include "core/parameter_text.h"
#include "support/signals.h"

namespace ferrowind {
namespace {

using ferrowind::testing::bitsOf;
using Limits = std::numeric_limits<float>;

// Parameter values make two kinds of round trip here: through the saved state bytes, and through
// the display text. Reading state limits each value to 0..1, while of the two text readers
// parseParameterValue returns the number as written and parameterValueOfText limits it and picks a
// float that displays as the same text. Both text readers return false for text they reject and
// leave the caller's value alone. Comparisons go by bits where the sign of zero matters.
TEST(ParameterState, LittleEndianFloatsInIndexOrder) {
    ParameterSet parameters;
    parameters.set(0, 1.0f);                 // 0x3f800000
    parameters.set(9, 0.25f);                // 0x3e800000
    parameters.set(4, Limits::denorm_min()); // 0x00000001
    unsigned char bytes[kStateSize];
    writeState(parameters, bytes);
    const unsigned char first[4] = {0x00, 0x00, 0x80, 0x3f};
    // Value 1 is never set above, so these bytes also pin its default of 0.5.
    const unsigned char half[4] = {0x00, 0x00, 0x00, 0x3f};
    const unsigned char fifth[4] = {0x01, 0x00, 0x00, 0x00};
    const unsigned char last[4] = {0x00, 0x00, 0x80, 0x3e};
    EXPECT_EQ(0, std::memcmp(bytes, first, 4));
    EXPECT_EQ(0, std::memcmp(bytes + 4, half, 4));
    // Value i starts at byte 4 * i, so value 4 is at 16 and value 9 at 36.
    EXPECT_EQ(0, std::memcmp(bytes + 16, fifth, 4));
    EXPECT_EQ(0, std::memcmp(bytes + 36, last, 4));
}

TEST(ParameterState, ReadLimitsEachValueAndKeepsTheRestBitForBit) {
    const float given[kParameterCount] = {0.3f, -0.0f, Limits::quiet_NaN(), -0.5f, 2.0f,
                                          Limits::infinity(), -Limits::infinity(), 1.0f, 0.0f, 0.999f};
    // NaN and anything below zero become 0, and anything above one becomes 1. Negative zero is not
    // below zero, so it keeps its sign bit.
    const float expected[kParameterCount] = {0.3f, -0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.999f};
    unsigned char bytes[kStateSize];
    for (int i = 0; i < kParameterCount; ++i) {
        const std::uint32_t bits = bitsOf(given[i]);
        // Shifting puts the lowest byte first whatever the host's byte order: 0x3f800000 becomes
        // 00 00 80 3f.
        for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<unsigned char>(bits >> (8 * b));
    }
    const ParameterValues values = readState(bytes);
    for (int i = 0; i < kParameterCount; ++i) EXPECT_EQ(bitsOf(values[i]), bitsOf(expected[i])) << "value " << i;

    ParameterSet parameters;
    storeValues(parameters, values);
    unsigned char again[kStateSize];
    writeState(parameters, again);
    // The values are already within 0..1, so limiting them a second time must change nothing.
    // Plain equality works because no NaN is left after the first read.
    EXPECT_EQ(readState(again), values);
}

// The one rule every format's state follows: too short is refused, bytes
// after the band values that are not an extension are ignored, an
// extension cut short is refused.
TEST(ParameterState, OneRuleForShortLongAndMalformedStates) {
    ParameterSet parameters;
    for (int i = 0; i < kParameterCount; ++i) parameters.set(i, 0.05f * float(i + 1));
    unsigned char saved[kMaxStateSize];
    ASSERT_EQ(saveState(stateValuesOf(parameters), saved), kStateSize) << "defaults of added controls add nothing";
    std::vector<unsigned char> bytes(saved, saved + kStateSize);
    auto load = [](const std::vector<unsigned char>& b, StateValues& v) { return loadState(b, v); };
    StateValues values{};
    EXPECT_EQ(load(std::vector<unsigned char>(bytes.begin(), bytes.end() - 1), values), StateLoad::tooShort);
    std::vector<unsigned char> longer = bytes;
    longer.insert(longer.end(), {'x', 1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_EQ(load(longer, values), StateLoad::loaded);
    for (int i = 0; i < kParameterCount; ++i) EXPECT_EQ(bitsOf(values[i]), bitsOf(parameters.get(i))) << i;
    std::vector<unsigned char> cut = bytes;
    cut.insert(cut.end(), {'F', 'w', 'x', 1, 2, 0, 0, 0, 0, 0, 0, 0});  // one pair of two, half given
    EXPECT_EQ(stateExtent(cut), kStateHeadSize + 16);
    EXPECT_EQ(load(cut, values), StateLoad::malformed);
    cut.resize(cut.size() + 12);  // two pairs of unknown ID 0 (a band row): ignored
    EXPECT_EQ(load(cut, values), StateLoad::loaded);
    EXPECT_EQ(stateExtent(longer), kStateSize);
}

// The band a parameter moves peaks where the table says: Satan's near
// 1.3 kHz at 44100 and 48000 Hz, Hell's shelf at half the rate, and every
// band below the one above it.
TEST(ParameterTable, BandCentresFollowTheCascade) {
    const int satan = findParameter("satan");
    ASSERT_EQ(satan, 3);
    EXPECT_NEAR(bandCentreHz(satan, 44100.0), 1276.0, 2.0);
    EXPECT_NEAR(bandCentreHz(satan, 48000.0), 1270.0, 2.0);
    EXPECT_NEAR(bandCentreHz(0, 48000.0), 24000.0, 1.0);
    for (int i = 1; i < kParameterCount; ++i)
        EXPECT_LT(bandCentreHz(i, 48000.0), bandCentreHz(i - 1, 48000.0)) << kParameterTable[i].name;
    EXPECT_EQ(findParameter("H MEAT"), findParameter("h_meat"));
    EXPECT_EQ(findParameter("nothing"), -1);
}

// The frequencies a description gives after "about": "about 2 to 2.4 kHz",
// "about 50 to 80 Hz", "about 7 kHz up" (no upper end), in Hz; false where
// it gives none.
bool frequenciesOf(const std::string& text, double& low, double& high) {
    const auto at = text.find("about ");
    if (at == std::string::npos) return false;
    std::istringstream in(text.substr(at + 6));
    std::string word;
    auto next = [&] {  // the next word without the punctuation after it
        if (!(in >> word)) return false;
        while (!word.empty() && (word.back() == ':' || word.back() == ',' || word.back() == ';')) word.pop_back();
        return true;
    };
    if (!(in >> low) || !next()) return false;
    high = low;
    if (word == "to" && (!(in >> high) || !next())) return false;
    if (word != "kHz" && word != "Hz") return false;
    const double scale = word == "kHz" ? 1000.0 : 1.0;
    low *= scale;
    high *= scale;
    if (next() && word == "up") high = 1e9;
    return true;
}

// Each band row's description names its band's centre as hosts meet it:
// the frequencies it gives hold bandCentreHz at the common rates, within
// the "about" of a few per cent, and it says what 0.5 does.
TEST(ParameterTable, DescriptionsGiveTheBandsCentres) {
    for (int row = 0; row < kParameterCount; ++row) {
        const std::string description = kParameterTable[row].description;
        SCOPED_TRACE(description);
        EXPECT_NE(description.find("0.5 leaves it unchanged"), std::string::npos);
        double low = 0.0, high = 0.0;
        ASSERT_TRUE(frequenciesOf(description, low, high));
        for (double rate : {44100.0, 48000.0, 88200.0, 96000.0}) {
            const double centre = bandCentreHz(row, rate);
            EXPECT_GE(centre, low * 0.97) << rate << " Hz";
            EXPECT_LE(centre, high * 1.03) << rate << " Hz";
        }
    }
}

// The rounded form: the nearest sixth decimal of the float's exact value,
// as many decimals as the eight characters hold.
TEST(ParameterText, RoundedFormTable) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0.7f, "0.700000"},        {0.59f, "0.590000"},     {0.5f, "0.500000"},      {0.0f, "0.000000"},
        {1.0f, "1.000000"},        {0.9999997f, "1.000000"}, {0.123456789f, "0.123457"}, {0.0000004f, "0.000000"},
        {0.0000006f, "0.000001"},  {-0.0f, "0.000000"},     {-0.0000001f, "0.000000"}, {-0.5f, "-0.50000"},
        {1.5f, "1.500000"},        {12.345678f, "12.34568"}, {-9.999996f, "-10.0000"}, {12345678.0f, "12345678"},
        {-9999999.0f, "-9999999"}, {1e8f, "Huge!"},          {-1e7f, "Huge!"},           {Limits::quiet_NaN(), "NaN"},
        {Limits::infinity(), "Huge!"},
    };
    for (const Case& c : cases) {
        char text[kParameterTextSize];
        std::memset(text, '#', sizeof text);
        formatRoundedValue(c.value, text);
        EXPECT_STREQ(text, c.text) << "value bits " << ferrowind::testing::hexBits(c.value);
        for (std::size_t i = std::strlen(c.text); i < sizeof text; ++i) EXPECT_EQ(text[i], 0);
    }
}

// Every text of six decimals from 0 to 1 reads back as the float nearest it,
// which shows it again; and every value shown reads back within half a
// sixth decimal, to a float that shows the same text. C's printf, which
// rounds exactly, agrees on every value.
TEST(ParameterText, RoundedTextsReadBackToThemselves) {
    for (int micro = 0; micro <= 1000000; ++micro) {
        char typed[16];
        std::snprintf(typed, sizeof typed, "%d.%06d", micro / 1000000, micro % 1000000);
        float value = -1.0f;
        ASSERT_TRUE(parseParameterValue(typed, value)) << typed;
        char shown[kParameterTextSize];
        formatRoundedValue(value, shown);
        ASSERT_STREQ(shown, typed) << "value bits " << ferrowind::testing::hexBits(value);
    }
    for (std::uint32_t bits = 0; bits <= 0x3F800000u + 252; bits += 253) {
        const std::uint32_t b = bits < 0x3F800000u ? bits : 0x3F800000u;
        float v;
        std::memcpy(&v, &b, 4);
        char shown[kParameterTextSize], again[kParameterTextSize], printed[32];
        formatRoundedValue(v, shown);
        std::snprintf(printed, sizeof printed, "%.6f", double(v));
        ASSERT_STREQ(shown, printed) << "value bits " << ferrowind::testing::hexBits(v);
        float back = -1.0f;
        ASSERT_TRUE(parseParameterValue(shown, back)) << shown;
        ASSERT_LE(std::fabs(double(back) - double(v)), 5e-7 + 6e-8) << shown;
        formatRoundedValue(back, again);
        ASSERT_STREQ(again, shown) << "value bits " << ferrowind::testing::hexBits(v);
    }
}

// The display kinds: a fraction row shows the rounded form and takes a text
// back limited to its range.
TEST(ParameterText, DisplayKindFraction) {
    const ParameterDefinition& fizz = kParameterTable[findParameter("fizz")];
    ASSERT_EQ(fizz.display, DisplayKind::fraction);
    char text[kParameterTextSize];
    formatDisplayValue(fizz, 0.7f, text);
    EXPECT_STREQ(text, "0.700000");
    struct Case {
        const char* text;
        bool accepted;
        float value;
    };
    for (const Case& c : {Case{"0.7", true, 0.7f}, Case{"0.700000", true, 0.7f}, Case{"0.699999", true, 0.699999f},
                          Case{"1.5", true, 1.0f}, Case{"-2", true, 0.0f}, Case{"x", false, 7.0f}, Case{"", false, 7.0f}}) {
        float value = 7.0f;
        EXPECT_EQ(displayValueOfText(fizz, c.text, value), c.accepted) << '"' << c.text << '"';
        EXPECT_EQ(bitsOf(value), bitsOf(c.value)) << '"' << c.text << '"';
    }
}

TEST(ParameterText, ParsesWhatItShows) {
    for (float value : {0.0f, 0.5f, 0.25f, 1.0f, 0.123456f}) {
        char text[kParameterTextSize];
        formatParameterValue(value, text);
        float parsed = -1.0f;
        ASSERT_TRUE(parseParameterValue(text, parsed)) << text;
        // The text is cut after six decimals, so it reads back within 1e-6 below.
        EXPECT_LE(parsed, value);
        EXPECT_GT(parsed, value - 1e-6f) << text;
    }
}

TEST(ParameterText, ParseTable) {
    struct Case {
        const char* text;
        bool accepted;
        float value;
    };
    // Surrounding spaces, one sign and an exponent are accepted; a decimal comma, trailing
    // letters, a second sign and a number too large for a float are not. 3 and -0.25 come back
    // unlimited.
    const Case cases[] = {
        {"0.5", true, 0.5f},     {" 0.75 ", true, 0.75f}, {"+1", true, 1.0f},   {"-0.25", true, -0.25f},
        {"1e-1", true, 0.1f},    {"3", true, 3.0f},       {"", false, 0},       {" ", false, 0},
        {"abc", false, 0},       {"0.5x", false, 0},      {"0,5", false, 0},    {"nan", false, 0},
        {"inf", false, 0},       {"1e99", false, 0},      {"--1", false, 0},    {"+-1", false, 0},
    };
    for (const Case& c : cases) {
        // No row gives 7, so finding it afterwards proves that a rejected text wrote nothing.
        float value = 7.0f;
        EXPECT_EQ(parseParameterValue(c.text, value), c.accepted) << '"' << c.text << '"';
        EXPECT_EQ(value, c.accepted ? c.value : 7.0f) << '"' << c.text << '"';
    }
}

// Every text the display shows for a value in 0..1 stands for a value that
// shows that text again.
TEST(ParameterText, EveryShownTextReadsBackToItself) {
    // Counting in whole millionths keeps the typed text exact: 699999 gives "0.699999" and 1000000
    // gives "1.000000".
    for (int micro = 0; micro <= 1000000; ++micro) {
        char typed[16];
        std::snprintf(typed, sizeof typed, "%d.%06d", micro / 1000000, micro % 1000000);
        float value = -1.0f;
        ASSERT_TRUE(parameterValueOfText(typed, value)) << typed;
        char shown[kParameterTextSize];
        formatParameterValue(value, shown);
        ASSERT_STREQ(shown, typed) << "value bits " << ferrowind::testing::hexBits(value);
    }
}

TEST(ParameterText, ValueOfTextTable) {
    struct Case {
        const char* text;
        bool accepted;
        float value;
    };
    // The display cuts digits rather than rounding, so 0.69999897 would show as 0.699998; the next
    // float up, 0.69999903, shows the typed 0.699999.
    const Case cases[] = {
        {"0.5", true, 0.5f},         // exact: itself
        {"0.699999", true, 0.69999903f},  // the float above the nearest one, 0.69999897
        {"2", true, 1.0f},           {"-0.25", true, 0.0f},   {"-0", true, -0.0f},
        {"abc", false, 0.0f},        {"", false, 0.0f},
    };
    for (const Case& c : cases) {
        float value = 7.0f;
        EXPECT_EQ(parameterValueOfText(c.text, value), c.accepted) << '"' << c.text << '"';
        // Bits are compared because 0.0 == -0.0 would hide a lost sign in the "-0" row.
        if (c.accepted) EXPECT_EQ(bitsOf(value), bitsOf(c.value)) << '"' << c.text << "\" got " << value;
        else EXPECT_EQ(value, 7.0f);
    }
}

}  // namespace
}  // namespace ferrowind
