// The parameters as the controller presents them: IDs 0 to 9 in the VST
// order with the VST names, automatable, default 0.5; the display text,
// rounded to the digits shown, and the way back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "core/parameter_table.h"
#include "support/signals.h"
#include "vst3_host.h"

namespace ferrowind::testing {
namespace {

using namespace vst3;

const char* const kNames[] = {"Hell", "Fizz", "Pick", "Satan", "Danger", "Crtical", "H Meat", "L Meat", "Swing", "Rarely"};

class Vst3Parameters : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugin.ready()) << vst3Module().error(); }

    std::string text(ParamID id, ParamValue v) {
        String128 s;
        for (auto& unit : s) unit = u'#';
        EXPECT_EQ(plugin.controller->getParamStringByValue(id, v, s), kResultOk) << id << " " << v;
        return asciiOf(s);
    }
    Plugin plugin;
};

TEST_F(Vst3Parameters, InfoForEachIndex) {
    ASSERT_EQ(plugin.controller->getParameterCount(), 10);
    for (int32 i = 0; i < int32(ferrowind::kParameterCount); ++i) {
        ParameterInfo info;
        std::memset(&info, 0x55, sizeof info);
        ASSERT_EQ(plugin.controller->getParameterInfo(i, &info), kResultOk) << i;
        EXPECT_EQ(info.id, ParamID(i));
        EXPECT_EQ(asciiOf(info.title), kNames[i]);
        EXPECT_EQ(asciiOf(info.shortTitle), kNames[i]);
        EXPECT_EQ(asciiOf(info.units), "") << "the VST 2.4 label is empty";
        EXPECT_EQ(info.units[0], 0);
        EXPECT_EQ(info.stepCount, 0) << "continuous";
        EXPECT_EQ(info.defaultNormalizedValue, 0.5);
        EXPECT_EQ(info.unitId, kRootUnitId);
        EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate);
        EXPECT_EQ(plugin.controller->getParamNormalized(ParamID(i)), 0.5);
    }
    for (int32 i : {-1, 10, 0x7FFFFFFF}) {
        ParameterInfo info{};
        EXPECT_NE(plugin.controller->getParameterInfo(i, &info), kResultOk) << i;
    }
    EXPECT_NE(plugin.controller->getParameterInfo(0, nullptr), kResultOk);
}

// The value stored from the number, rounded to the six decimals shown (the
// VST 2.4 plug-in cuts them: 0.7 shows "0.699999" there).
TEST_F(Vst3Parameters, DisplayTextIsRoundedToTheDigitsShown) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {{0.0, "0.000000"},       {0.25, "0.250000"},     {0.5, "0.500000"},
                          {0.7, "0.700000"},       {0.59, "0.590000"},     {1.0, "1.000000"},
                          {0.123456789, "0.123457"}, {1.0 / 3.0, "0.333333"}, {0.9999997, "1.000000"},
                          {0.0000004, "0.000000"}, {0.0000006, "0.000001"}, {-0.0, "0.000000"},
                          {-0.5, "0.000000"},      {1.5, "1.000000"},      {1e300, "1.000000"},
                          {std::numeric_limits<double>::quiet_NaN(), "0.000000"}};
    for (ParamID id : {0u, 5u, 9u})
        for (const Case& c : cases) EXPECT_EQ(text(id, c.value), c.text) << "parameter " << id << ", value " << c.value;
}

TEST_F(Vst3Parameters, TextOfOtherIdentifiersIsRefused) {
    String128 s;
    s[0] = u'#';
    for (ParamID id : {10u, 0xFFFFFFFFu, 0x80000000u}) {
        EXPECT_NE(plugin.controller->getParamStringByValue(id, 0.5, s), kResultOk) << id;
        ParamValue v = 7.0;
        char16 text[] = u"0.5";
        EXPECT_NE(plugin.controller->getParamValueByString(id, text, &v), kResultOk) << id;
        EXPECT_EQ(v, 7.0);
    }
    EXPECT_EQ(s[0], u'#');
    EXPECT_NE(plugin.controller->getParamStringByValue(0, 0.5, nullptr), kResultOk);
}

TEST_F(Vst3Parameters, TextBackToValue) {
    struct Case {
        const char16* text;
        bool accepted;
        double value;  // as a float's value
    } cases[] = {
        {u"0.5", true, 0.5},
        {u"0.250000", true, 0.25},
        {u"0.699999", true, double(0.699999f)},  // the nearest float, which shows it again
        {u"0.7", true, double(0.7f)},
        {u"  1 ", true, 1.0},
        {u"+0.75", true, 0.75},
        {u"1e-1", true, double(0.1f)},
        {u"1.5", true, 1.0},   // beyond the range: the nearer end
        {u"-0.2", true, 0.0},
        {u"", false, 0},
        {u"abc", false, 0},
        {u"0.5x", false, 0},
        {u"0,5", false, 0},
        {u"--1", false, 0},
        {u"nan", false, 0},
        {u"inf", false, 0},
        {u"0.5\u00e9", false, 0},  // not ASCII
    };
    for (const Case& c : cases) {
        char16 buffer[128] = {};
        std::size_t n = 0;
        for (; c.text[n] != 0; ++n) buffer[n] = c.text[n];
        ParamValue v = 7.0;
        const tresult answer = plugin.controller->getParamValueByString(2, buffer, &v);
        const std::string shown = asciiOf(buffer);
        if (c.accepted) {
            EXPECT_EQ(answer, kResultOk) << '"' << shown << '"';
            EXPECT_EQ(v, c.value) << '"' << shown << '"';
        } else {
            EXPECT_NE(answer, kResultOk) << '"' << shown << '"';
            EXPECT_EQ(v, 7.0) << '"' << shown << '"';
        }
    }
    // A display text reads back as the float nearest it, within half the
    // last digit of the value that made it, and that float shows the same text.
    for (double v : {0.0, 0.1, 0.5, 0.699999988079071, 0.123456789, 0.9999997, 1.0}) {
        String128 s;
        ASSERT_EQ(plugin.controller->getParamStringByValue(1, v, s), kResultOk);
        ParamValue back = -1;
        ASSERT_EQ(plugin.controller->getParamValueByString(1, s, &back), kResultOk) << asciiOf(s);
        EXPECT_LE(std::fabs(double(float(v)) - back), 5e-7 + 6e-8) << asciiOf(s);  // and the float's rounding
        String128 again;
        ASSERT_EQ(plugin.controller->getParamStringByValue(1, back, again), kResultOk);
        EXPECT_EQ(asciiOf(again), asciiOf(s));
    }
    // A string without a terminator within 128 units is refused, not overrun.
    char16 unterminated[128];
    for (auto& unit : unterminated) unit = u'1';
    ParamValue v = 7.0;
    EXPECT_NE(plugin.controller->getParamValueByString(0, unterminated, &v), kResultOk);
    EXPECT_NE(plugin.controller->getParamValueByString(0, nullptr, &v), kResultOk);
}

// Every parameter the controller lists is its row of the parameter table,
// whatever rows it has: the title, the unit, the range and default through
// the plain conversion, the steps and the flags. ParameterInfo has no field
// for the row's description.
TEST_F(Vst3Parameters, InfosAreTheTablesRows) {
    ASSERT_EQ(plugin.controller->getParameterCount(), parameterCountIn(kVst3));
    for (int32 i = 0; i < parameterCountIn(kVst3); ++i) {
        const ParameterDefinition& row = kParameterTable[parameterRowIn(kVst3, i)];
        SCOPED_TRACE(row.name);
        ParameterInfo info;
        std::memset(&info, 0x55, sizeof info);
        ASSERT_EQ(plugin.controller->getParameterInfo(i, &info), kResultOk);
        EXPECT_EQ(info.id, row.id);
        EXPECT_EQ(asciiOf(info.title), row.name);
        EXPECT_EQ(asciiOf(info.shortTitle), row.name);
        EXPECT_EQ(asciiOf(info.units), unitText(row.unit));
        EXPECT_EQ(plugin.controller->normalizedParamToPlain(row.id, 0.0), row.minimum);
        EXPECT_EQ(plugin.controller->normalizedParamToPlain(row.id, 1.0), row.maximum);
        EXPECT_EQ(plugin.controller->normalizedParamToPlain(row.id, info.defaultNormalizedValue), row.defaultValue);
        EXPECT_EQ(plugin.controller->getParamNormalized(row.id), info.defaultNormalizedValue);
        EXPECT_EQ(info.stepCount, (row.flags & kStepped) != 0 ? int32(row.maximum - row.minimum) : 0);
        EXPECT_EQ((info.flags & ParameterInfo::kCanAutomate) != 0, (row.flags & kAutomatable) != 0);
        EXPECT_EQ((info.flags & ParameterInfo::kIsBypass) != 0, (row.flags & kBypass) != 0);
        // The default's text stands for the default.
        String128 shown;
        ASSERT_EQ(plugin.controller->getParamStringByValue(row.id, info.defaultNormalizedValue, shown), kResultOk);
        ParamValue back = -1.0;
        ASSERT_EQ(plugin.controller->getParamValueByString(row.id, shown, &back), kResultOk) << asciiOf(shown);
        EXPECT_EQ(back, info.defaultNormalizedValue) << asciiOf(shown);
    }
}

// Every text the display shows stands for a value that shows the same text
// and reads back to itself: every text of six decimals from 0 to 1, and
// values spread over all the floats from 0 to 1.
TEST_F(Vst3Parameters, EveryTextShownReadsBackToItsValue) {
    IEditController* c = plugin.controller;
    auto typed = [](const char* ascii, String128 out) {
        std::size_t n = 0;
        for (; ascii[n] != 0; ++n) out[n] = char16(ascii[n]);
        out[n] = 0;
    };
    for (ParamID id : {0u, 9u}) {
        for (int micro = 0; micro <= 1000000; micro += id == 0 ? 1 : 7) {
            char ascii[16];
            std::snprintf(ascii, sizeof ascii, "%d.%06d", micro / 1000000, micro % 1000000);
            String128 text, again;
            typed(ascii, text);
            ParamValue value = -1.0;
            ASSERT_EQ(c->getParamValueByString(id, text, &value), kResultOk) << ascii;
            ASSERT_EQ(c->getParamStringByValue(id, value, again), kResultOk);
            ASSERT_EQ(asciiOf(again), ascii) << "read back as " << value;
        }
    }
    // Every 1021st float from 0 to 1 (a prime stride, so the low bits vary),
    // and 1 itself.
    for (std::uint32_t bits = 0; bits <= 0x3F800000u + 1020; bits += 1021) {
        const std::uint32_t b = bits < 0x3F800000u ? bits : 0x3F800000u;
        float v;
        std::memcpy(&v, &b, 4);
        String128 text, again;
        ASSERT_EQ(c->getParamStringByValue(4, v, text), kResultOk);
        ParamValue back = -1.0, backAgain = -2.0;
        ASSERT_EQ(c->getParamValueByString(4, text, &back), kResultOk) << asciiOf(text);
        ASSERT_LE(std::fabs(back - double(v)), 5e-7 + 6e-8) << asciiOf(text) << " for value bits " << hexBits(v);
        ASSERT_EQ(c->getParamStringByValue(4, back, again), kResultOk);
        ASSERT_EQ(asciiOf(again), asciiOf(text)) << "value bits " << hexBits(v) << " read back as " << back;
        ASSERT_EQ(c->getParamValueByString(4, again, &backAgain), kResultOk);
        ASSERT_EQ(bitsOf(backAgain), bitsOf(back)) << asciiOf(text);
    }
}

TEST_F(Vst3Parameters, NormalizedIsPlainAndTheControllersValuesAreItsOwn) {
    for (double v : {0.0, 0.3, 1.0}) {
        EXPECT_EQ(plugin.controller->normalizedParamToPlain(4, v), v);
        EXPECT_EQ(plugin.controller->plainParamToNormalized(4, v), v);
    }
    EXPECT_EQ(plugin.controller->normalizedParamToPlain(10, 0.3), 0.0);
    EXPECT_EQ(plugin.controller->getParamNormalized(10), 0.0);
    struct Case {
        double given, held;
    } cases[] = {{0.3, double(0.3f)}, {1.5, 1.0}, {-1.0, 0.0}, {std::numeric_limits<double>::quiet_NaN(), 0.0},
                 {1e300, 1.0},        {1.0, 1.0}};
    for (const Case& c : cases) {
        ASSERT_EQ(plugin.controller->setParamNormalized(6, c.given), kResultOk);
        EXPECT_EQ(plugin.controller->getParamNormalized(6), c.held) << c.given;
    }
    EXPECT_NE(plugin.controller->setParamNormalized(10, 0.3), kResultOk);
    // The processor's values change only through process calls and its state.
    MemoryStream s;
    ASSERT_EQ(plugin.component->getState(&s), kResultOk);
    float values[10];
    std::memcpy(values, s.bytes.data(), sizeof values);
    EXPECT_EQ(values[6], 0.5f);
}

}  // namespace
}  // namespace ferrowind::testing
