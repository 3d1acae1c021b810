// The state bytes every format saves, and the parameter text's reverse.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "core/parameter_state.h"
#include "core/parameter_text.h"
#include "support/signals.h"

namespace ferrowind {
namespace {

using ferrowind::testing::bitsOf;
using Limits = std::numeric_limits<float>;

TEST(ParameterState, LittleEndianFloatsInIndexOrder) {
    ParameterSet parameters;
    parameters.set(0, 1.0f);                 // 0x3f800000
    parameters.set(9, 0.25f);                // 0x3e800000
    parameters.set(4, Limits::denorm_min()); // 0x00000001
    unsigned char bytes[kStateSize];
    writeState(parameters, bytes);
    const unsigned char first[4] = {0x00, 0x00, 0x80, 0x3f};
    const unsigned char half[4] = {0x00, 0x00, 0x00, 0x3f};
    const unsigned char fifth[4] = {0x01, 0x00, 0x00, 0x00};
    const unsigned char last[4] = {0x00, 0x00, 0x80, 0x3e};
    EXPECT_EQ(0, std::memcmp(bytes, first, 4));
    EXPECT_EQ(0, std::memcmp(bytes + 4, half, 4));
    EXPECT_EQ(0, std::memcmp(bytes + 16, fifth, 4));
    EXPECT_EQ(0, std::memcmp(bytes + 36, last, 4));
}

TEST(ParameterState, ReadLimitsEachValueAndKeepsTheRestBitForBit) {
    const float given[kParameterCount] = {0.3f, -0.0f, Limits::quiet_NaN(), -0.5f, 2.0f,
                                          Limits::infinity(), -Limits::infinity(), 1.0f, 0.0f, 0.999f};
    const float expected[kParameterCount] = {0.3f, -0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.999f};
    unsigned char bytes[kStateSize];
    for (int i = 0; i < kParameterCount; ++i) {
        const std::uint32_t bits = bitsOf(given[i]);
        for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<unsigned char>(bits >> (8 * b));
    }
    const ParameterValues values = readState(bytes);
    for (int i = 0; i < kParameterCount; ++i) EXPECT_EQ(bitsOf(values[i]), bitsOf(expected[i])) << "value " << i;

    ParameterSet parameters;
    storeValues(parameters, values);
    unsigned char again[kStateSize];
    writeState(parameters, again);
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
    const Case cases[] = {
        {"0.5", true, 0.5f},     {" 0.75 ", true, 0.75f}, {"+1", true, 1.0f},   {"-0.25", true, -0.25f},
        {"1e-1", true, 0.1f},    {"3", true, 3.0f},       {"", false, 0},       {" ", false, 0},
        {"abc", false, 0},       {"0.5x", false, 0},      {"0,5", false, 0},    {"nan", false, 0},
        {"inf", false, 0},       {"1e99", false, 0},      {"--1", false, 0},    {"+-1", false, 0},
    };
    for (const Case& c : cases) {
        float value = 7.0f;
        EXPECT_EQ(parseParameterValue(c.text, value), c.accepted) << '"' << c.text << '"';
        EXPECT_EQ(value, c.accepted ? c.value : 7.0f) << '"' << c.text << '"';
    }
}

// Every text the display shows for a value in 0..1 stands for a value that
// shows that text again.
TEST(ParameterText, EveryShownTextReadsBackToItself) {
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
    const Case cases[] = {
        {"0.5", true, 0.5f},         // exact: itself
        {"0.699999", true, 0.69999903f},  // the float above the nearest one, 0.69999897
        {"2", true, 1.0f},           {"-0.25", true, 0.0f},   {"-0", true, -0.0f},
        {"abc", false, 0.0f},        {"", false, 0.0f},
    };
    for (const Case& c : cases) {
        float value = 7.0f;
        EXPECT_EQ(parameterValueOfText(c.text, value), c.accepted) << '"' << c.text << '"';
        if (c.accepted) EXPECT_EQ(bitsOf(value), bitsOf(c.value)) << '"' << c.text << "\" got " << value;
        else EXPECT_EQ(value, 7.0f);
    }
}

}  // namespace
}  // namespace ferrowind
