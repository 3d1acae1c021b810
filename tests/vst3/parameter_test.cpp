// The parameters as the controller presents them: IDs 0 to 9 in the VST
// order with the VST names, automatable, default 0.5; the display text the
// VST 2.4 library shows for the same value, and the way back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/parameter_table.h"
#include "vst2_twin.h"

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
    ASSERT_EQ(plugin.controller->getParameterCount(), 15);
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
    // The five controls after the ten: units, steps for the switches, the
    // defaults normalised, the last the host's bypass.
    struct Control {
        const char* title;
        const char* units;
        int32 steps;
        double defaultNormalized;
        int32 flags;
    };
    const Control controls[] = {
        {"Input Trim", "dB", 0, 0.5, ParameterInfo::kCanAutomate},
        {"Output Level", "dB", 0, 0.5, ParameterInfo::kCanAutomate},
        {"Mix", "%", 0, 1.0, ParameterInfo::kCanAutomate},
        {"Level Match", "", 1, 0.0, ParameterInfo::kCanAutomate},
        {"Bypass", "", 1, 0.0, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass},
    };
    for (int32 i = 10; i < 15; ++i) {
        const Control& c = controls[i - 10];
        ParameterInfo info;
        ASSERT_EQ(plugin.controller->getParameterInfo(i, &info), kResultOk) << i;
        EXPECT_EQ(info.id, ParamID(i));
        EXPECT_EQ(asciiOf(info.title), c.title);
        EXPECT_EQ(asciiOf(info.units), c.units);
        EXPECT_EQ(info.stepCount, c.steps) << c.title;
        EXPECT_EQ(info.defaultNormalizedValue, c.defaultNormalized) << c.title;
        EXPECT_EQ(info.flags, c.flags) << c.title;
        EXPECT_EQ(plugin.controller->getParamNormalized(ParamID(i)), c.defaultNormalized) << c.title;
    }
    for (int32 i : {-1, 15, 0x7FFFFFFF}) {
        ParameterInfo info{};
        EXPECT_NE(plugin.controller->getParameterInfo(i, &info), kResultOk) << i;
    }
    EXPECT_NE(plugin.controller->getParameterInfo(0, nullptr), kResultOk);
}

// The same digits as the VST 2.4 display of the value stored from the same
// number, for values across the range and beyond it.
TEST_F(Vst3Parameters, DisplayTextIsTheVst2Display) {
    Instance vst2;
    const double values[] = {0.0, 0.25, 0.5, 0.7, 1.0, 1e-7, 0.123456789, 0.999999, 0.9999999,
                             1.0 / 3.0, -0.0, -0.5, 1.5, 1e300, std::numeric_limits<double>::quiet_NaN()};
    for (ParamID id : {0u, 5u, 9u}) {
        for (double v : values) {
            vst2.set(VstInt32(id), float(v != v ? 0.0 : std::fmax(-1.0, std::fmin(v, 2.0))));
            char expected[16] = {};
            vst2.dispatch(effGetParamDisplay, VstInt32(id), 0, expected);
            EXPECT_EQ(text(id, v), expected) << "parameter " << id << ", value " << v;
        }
    }
    EXPECT_EQ(text(3, 0.7), "0.699999");
    EXPECT_EQ(text(3, 0.25), "0.250000");
}

TEST_F(Vst3Parameters, TextOfOtherIdentifiersIsRefused) {
    String128 s;
    s[0] = u'#';
    for (ParamID id : {15u, 0xFFFFFFFFu, 0x80000000u}) {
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
        {u"0.699999", true, double(std::nextafter(0.699999f, 2.0f))},  // the float that shows it again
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
    // A display text reads back as a value within the display's last digit
    // of the value that made it (the display cuts its digits), and that value
    // shows the same text.
    for (double v : {0.0, 0.1, 0.5, 0.699999988079071, 0.123456789, 1.0}) {
        String128 s;
        ASSERT_EQ(plugin.controller->getParamStringByValue(1, v, s), kResultOk);
        ParamValue back = -1;
        ASSERT_EQ(plugin.controller->getParamValueByString(1, s, &back), kResultOk) << asciiOf(s);
        EXPECT_LE(v - back, 1e-6 + 1e-7) << asciiOf(s);  // and the parsed float's rounding
        EXPECT_GE(v - back, -1e-7) << asciiOf(s);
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

TEST_F(Vst3Parameters, NormalizedIsPlainAndTheControllersValuesAreItsOwn) {
    for (double v : {0.0, 0.3, 1.0}) {
        EXPECT_EQ(plugin.controller->normalizedParamToPlain(4, v), v);
        EXPECT_EQ(plugin.controller->plainParamToNormalized(4, v), v);
    }
    EXPECT_EQ(plugin.controller->normalizedParamToPlain(15, 0.3), 0.0);
    EXPECT_EQ(plugin.controller->getParamNormalized(15), 0.0);
    struct Case {
        double given, held;
    } cases[] = {{0.3, double(0.3f)}, {1.5, 1.0}, {-1.0, 0.0}, {std::numeric_limits<double>::quiet_NaN(), 0.0},
                 {1e300, 1.0},        {1.0, 1.0}};
    for (const Case& c : cases) {
        ASSERT_EQ(plugin.controller->setParamNormalized(6, c.given), kResultOk);
        EXPECT_EQ(plugin.controller->getParamNormalized(6), c.held) << c.given;
    }
    EXPECT_NE(plugin.controller->setParamNormalized(15, 0.3), kResultOk);
    // The processor's values change only through process calls and its state.
    MemoryStream s;
    ASSERT_EQ(plugin.component->getState(&s), kResultOk);
    float values[10];
    std::memcpy(values, s.bytes.data(), sizeof values);
    EXPECT_EQ(values[6], 0.5f);
}

// A control's normalised value is its place in its range, its text the
// plain value without the unit (ParameterInfo gives that), read back from
// what it shows.
TEST_F(Vst3Parameters, ControlsMapTheirRangeAndShowTheirValue) {
    struct Case {
        ParamID id;
        double normalized, plain;
        const char* shown;
    };
    for (const Case& c : {Case{10, 0.625, 6.0, "6.0"}, Case{11, 0.0, -24.0, "-24.0"}, Case{12, 0.5, 50.0, "50.0"},
                          Case{13, 1.0, 1.0, "on"}, Case{14, 0.0, 0.0, "off"}}) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(plugin.controller->normalizedParamToPlain(c.id, c.normalized), c.plain);
        EXPECT_EQ(plugin.controller->plainParamToNormalized(c.id, c.plain), c.normalized);
        EXPECT_EQ(text(c.id, c.normalized), c.shown);
        std::u16string typed(c.shown, c.shown + std::strlen(c.shown));
        ParamValue back = -1.0;
        ASSERT_EQ(plugin.controller->getParamValueByString(c.id, typed.data(), &back), kResultOk);
        EXPECT_EQ(back, c.normalized);
        ASSERT_EQ(plugin.controller->setParamNormalized(c.id, c.normalized), kResultOk);
        EXPECT_EQ(plugin.controller->getParamNormalized(c.id), c.normalized);
    }
}

}  // namespace
}  // namespace ferrowind::testing
