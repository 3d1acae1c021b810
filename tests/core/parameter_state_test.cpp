// The state bytes every format saves, and the parameter text's reverse.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>

#include "core/parameter_state.h"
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
