// The params extension: the ten parameters' infos, their values, the texts
// rounded to the digits shown and the reverse, and flush.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "clap_test_host.h"
#include "core/parameter_table.h"
#include "support/vst_test_host.h"

namespace ferrowind::testing {
namespace {

std::string textOf(ClapInstance& plugin, clap_id id, double value) {
    char text[CLAP_NAME_SIZE];
    std::memset(text, 'x', sizeof text);
    if (!plugin.params->value_to_text(plugin.plugin, id, value, text, sizeof text)) return "(refused)";
    return text;
}

TEST(ClapParameters, TenInTheVstOrder) {
    ClapInstance plugin;
    ASSERT_NE(plugin.params, nullptr);
    const clap_plugin* p = plugin.plugin;
    ASSERT_EQ(plugin.params->count(p), 10u);
    const char* names[] = {"Hell", "Fizz", "Pick", "Satan", "Danger", "Crtical", "H Meat", "L Meat", "Swing", "Rarely"};
    for (std::uint32_t i = 0; i < std::uint32_t(ferrowind::kParameterCount); ++i) {
        SCOPED_TRACE(::testing::Message() << "parameter " << i);
        clap_param_info info;
        std::memset(&info, 0x5A, sizeof info);
        ASSERT_TRUE(plugin.params->get_info(p, i, &info));
        EXPECT_EQ(info.id, i);
        EXPECT_STREQ(info.name, names[i]);
        EXPECT_STREQ(info.module, "");
        EXPECT_EQ(info.flags, CLAP_PARAM_IS_AUTOMATABLE);
        EXPECT_EQ(info.cookie, nullptr);
        EXPECT_EQ(info.min_value, 0.0);
        EXPECT_EQ(info.max_value, 1.0);
        EXPECT_EQ(info.default_value, 0.5);
        double value = -1.0;
        ASSERT_TRUE(plugin.params->get_value(p, i, &value));
        EXPECT_EQ(value, 0.5);
    }
    clap_param_info info;
    EXPECT_FALSE(plugin.params->get_info(p, 10, &info));
    EXPECT_FALSE(plugin.params->get_info(p, 0, nullptr));
    double value = 7.0;
    EXPECT_FALSE(plugin.params->get_value(p, 10, &value));
    EXPECT_FALSE(plugin.params->get_value(p, CLAP_INVALID_ID, &value));
    EXPECT_EQ(value, 7.0);
    EXPECT_FALSE(plugin.params->get_value(p, 0, nullptr));
}

// Every parameter the plug-in lists is its row of the parameter table,
// whatever rows it has: name, range, default and flags. clap_param_info has
// no field for the row's description or unit.
TEST(ClapParameters, InfosAreTheTablesRows) {
    ClapInstance plugin;
    const clap_plugin* p = plugin.plugin;
    ASSERT_EQ(plugin.params->count(p), std::uint32_t(parameterCountIn(kClap)));
    for (std::uint32_t i = 0; i < std::uint32_t(parameterCountIn(kClap)); ++i) {
        const ParameterDefinition& row = kParameterTable[parameterRowIn(kClap, i)];
        SCOPED_TRACE(row.name);
        clap_param_info info;
        std::memset(&info, 0x5A, sizeof info);
        ASSERT_TRUE(plugin.params->get_info(p, i, &info));
        EXPECT_EQ(info.id, row.id);
        EXPECT_STREQ(info.name, row.name);
        EXPECT_EQ(info.min_value, row.minimum);
        EXPECT_EQ(info.max_value, row.maximum);
        EXPECT_EQ(info.default_value, row.defaultValue);
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0, (row.flags & kAutomatable) != 0);
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, (row.flags & kStepped) != 0);
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_BYPASS) != 0, (row.flags & kBypass) != 0);
        double value = -1.0;
        ASSERT_TRUE(plugin.params->get_value(p, info.id, &value));
        EXPECT_EQ(value, row.defaultValue);
        // The default's text stands for the default.
        char shown[CLAP_NAME_SIZE];
        ASSERT_TRUE(plugin.params->value_to_text(p, info.id, row.defaultValue, shown, sizeof shown));
        double back = -1.0;
        ASSERT_TRUE(plugin.params->text_to_value(p, info.id, shown, &back)) << shown;
        EXPECT_EQ(back, row.defaultValue) << shown;
    }
}

// Values are stored as 32-bit floats, as the VST plug-in stores them, and
// read back as those floats widened.
TEST(ClapParameters, ValuesAreTheStoredFloats) {
    ClapInstance plugin;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double sent;
        float stored;
    };
    const Case cases[] = {{0.25, 0.25f}, {0.7, 0.7f},  {1.0, 1.0f},   {0.0, 0.0f}, {1e-30, 1e-30f},
                          {1.5, 1.0f},   {-0.2, 0.0f}, {nan, 0.0f},   {1e300, 1.0f}, {-1e300, 0.0f}};
    for (const Case& c : cases) {
        plugin.set(5, c.sent);
        EXPECT_EQ(bitsOf(plugin.value(5)), bitsOf(double(c.stored))) << "sent " << c.sent;
    }
}

// The display text is the stored float rounded to six decimals, for every
// value a host may hold; C's printf, which rounds exactly, is the measure.
TEST(ClapParameters, TextsAreRoundedToTheDigitsShown) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {{0.0, "0.000000"}, {0.25, "0.250000"}, {0.5, "0.500000"}, {0.7, "0.700000"},
                          {0.59, "0.590000"}, {1.0, "1.000000"}, {0.9999997, "1.000000"}, {1.5, "1.000000"},
                          {-0.3, "0.000000"}, {-0.0, "0.000000"}, {std::numeric_limits<double>::quiet_NaN(), "0.000000"}};
    ClapInstance plugin;
    for (const Case& c : cases) EXPECT_EQ(textOf(plugin, 2, c.value), c.text) << "value " << c.value;

    std::mt19937 rng(8);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    char expected[32];
    for (int i = 0; i < 2000; ++i) {
        const float v = i < 2 ? float(i) : unit(rng);
        std::snprintf(expected, sizeof expected, "%.6f", double(v));
        ASSERT_EQ(textOf(plugin, static_cast<clap_id>(i % 10), v), expected) << "value bits " << hexBits(v);
    }
}

TEST(ClapParameters, TextFitsTheHostBuffer) {
    ClapInstance plugin;
    const clap_plugin* p = plugin.plugin;
    struct Case {
        std::uint32_t capacity;
        const char* text;
    };
    for (const Case& c : {Case{1, ""}, Case{4, "0.2"}, Case{8, "0.25000"}, Case{9, "0.250000"}, Case{10, "0.250000"}}) {
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        ASSERT_TRUE(plugin.params->value_to_text(p, 0, 0.25, buffer, c.capacity)) << "capacity " << c.capacity;
        EXPECT_STREQ(buffer, c.text) << "capacity " << c.capacity;
        for (std::size_t i = c.capacity; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], '#') << "capacity " << c.capacity << ": byte " << i << " written";
    }
    char buffer[16] = "untouched";
    EXPECT_FALSE(plugin.params->value_to_text(p, 0, 0.25, buffer, 0));
    EXPECT_FALSE(plugin.params->value_to_text(p, 10, 0.25, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_FALSE(plugin.params->value_to_text(p, 0, 0.25, nullptr, 16));
}

TEST(ClapParameters, TextToValue) {
    ClapInstance plugin;
    const clap_plugin* p = plugin.plugin;
    struct Case {
        const char* text;
        bool accepted;
        double value;
    };
    const Case cases[] = {
        {"0.5", true, 0.5},   {" 0.25 ", true, 0.25}, {"+1", true, 1.0},   {"1.000000", true, 1.0},
        {"0", true, 0.0},     {"2", true, 1.0},       {"-0.5", true, 0.0}, {"1e-1", true, double(0.1f)},
        {"", false, 0},       {"abc", false, 0},      {"0,5", false, 0},   {"nan", false, 0},
        {"inf", false, 0},    {"0.5x", false, 0},     {"--1", false, 0},
    };
    for (const Case& c : cases) {
        double value = 7.0;
        EXPECT_EQ(plugin.params->text_to_value(p, 1, c.text, &value), c.accepted) << '"' << c.text << '"';
        EXPECT_EQ(value, c.accepted ? c.value : 7.0) << '"' << c.text << '"';
    }
    double value = 7.0;
    EXPECT_FALSE(plugin.params->text_to_value(p, 10, "0.5", &value));
    EXPECT_FALSE(plugin.params->text_to_value(p, 1, nullptr, &value));
    EXPECT_EQ(value, 7.0);
    EXPECT_FALSE(plugin.params->text_to_value(p, 1, "0.5", nullptr));
}

// Every text the display can show reads back as a value that shows the same
// text: floats lie closer than half a sixth decimal, so the float nearest a
// text rounds back to it.
TEST(ClapParameters, EveryDisplayedTextReadsBackToItself) {
    ClapInstance plugin;
    const clap_plugin* p = plugin.plugin;
    char text[16], again[16];
    for (int micro = 0; micro <= 1000000; ++micro) {
        std::snprintf(text, sizeof text, "%d.%06d", micro / 1000000, micro % 1000000);
        double value = -1.0;
        ASSERT_TRUE(plugin.params->text_to_value(p, 0, text, &value)) << text;
        ASSERT_TRUE(plugin.params->value_to_text(p, 0, value, again, sizeof again));
        ASSERT_STREQ(again, text) << "read back as " << value;
    }
}

// Over values spread across all the floats from 0 to 1, every text shown
// reads back to a value that shows the same text and reads back to itself.
TEST(ClapParameters, EveryTextShownReadsBackToItsValue) {
    ClapInstance plugin;
    const clap_plugin* p = plugin.plugin;
    // Every 1021st float (a prime stride, so the low bits vary), and 1 itself.
    for (std::uint32_t bits = 0; bits <= 0x3F800000u + 1020; bits += 1021) {
        const std::uint32_t b = bits < 0x3F800000u ? bits : 0x3F800000u;
        float v;
        std::memcpy(&v, &b, 4);
        char text[CLAP_NAME_SIZE], again[CLAP_NAME_SIZE];
        ASSERT_TRUE(plugin.params->value_to_text(p, 7, v, text, sizeof text));
        double back = -1.0, backAgain = -2.0;
        ASSERT_TRUE(plugin.params->text_to_value(p, 7, text, &back)) << text;
        ASSERT_LE(std::fabs(back - double(v)), 5e-7 + 6e-8) << text << " for value bits " << hexBits(v);
        ASSERT_TRUE(plugin.params->value_to_text(p, 7, back, again, sizeof again));
        ASSERT_STREQ(again, text) << "value bits " << hexBits(v) << " read back as " << back;
        ASSERT_TRUE(plugin.params->text_to_value(p, 7, again, &backAgain));
        ASSERT_EQ(bitsOf(backAgain), bitsOf(back)) << text;
    }
}

// What a validator checks of the conversions: for evenly spaced values,
// value -> text -> value -> text gives the same text, and the next value the same value.
TEST(ClapParameters, ConversionChainIsStable) {
    ClapInstance plugin;
    const clap_plugin* p = plugin.plugin;
    for (clap_id id = 0; id < clap_id(ferrowind::kParameterCount); ++id) {
        for (int step = 0; step < 100; ++step) {
            const double v = step / 99.0;
            char first[CLAP_NAME_SIZE], second[CLAP_NAME_SIZE];
            double back = -1.0, backAgain = -2.0;
            ASSERT_TRUE(plugin.params->value_to_text(p, id, v, first, sizeof first));
            ASSERT_TRUE(plugin.params->text_to_value(p, id, first, &back));
            ASSERT_TRUE(plugin.params->value_to_text(p, id, back, second, sizeof second));
            ASSERT_STREQ(first, second) << "parameter " << id << ", value " << v;
            ASSERT_TRUE(plugin.params->text_to_value(p, id, second, &backAgain));
            ASSERT_EQ(bitsOf(back), bitsOf(backAgain)) << "parameter " << id << ", text " << first;
        }
    }
}

// Flush applies parameter value events outside processing, inactive (main
// thread) or active and not processing (audio thread), ignoring their times,
// other spaces, other types and unknown parameters; a value flushed and one
// sent at time 0 of a block are the same value.
TEST(ClapParameters, FlushOutsideProcessing) {
    for (bool active : {false, true}) {
        SCOPED_TRACE(active ? "active" : "inactive");
        ClapInstance flushed, processed;
        if (active) {
            ASSERT_TRUE(flushed.plugin->activate(flushed.plugin, 48000, 1, 512));
            flushed.active = true;
        }
        ASSERT_TRUE(processed.activate(48000));
        EventList events;
        std::mt19937 rng(9);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        double sent[10];
        for (clap_id id = 0; id < clap_id(ferrowind::kParameterCount); ++id) {
            sent[id] = unit(rng);
            events.parameter(1000 * id, id, sent[id]);  // times mean nothing to flush
        }
        events.parameter(0, 3, 0.999, 0xb33f);
        clap_event_param_mod mod{};
        mod.header = {sizeof mod, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_MOD, 0};
        mod.param_id = 4;
        mod.amount = 0.3;
        events.add(mod);
        events.parameter(0, 10, 0.1);
        flushed.flush(events);

        EventList atZero;
        for (clap_id id = 0; id < clap_id(ferrowind::kParameterCount); ++id) atZero.parameter(0, id, sent[id]);
        float l[8] = {}, r[8] = {};
        float* io[2] = {l, r};
        ASSERT_EQ(processed.process(io, io, 8, atZero), CLAP_PROCESS_CONTINUE);
        for (clap_id id = 0; id < clap_id(ferrowind::kParameterCount); ++id) {
            EXPECT_EQ(bitsOf(flushed.value(id)), bitsOf(double(float(sent[id])))) << "parameter " << id;
            EXPECT_EQ(bitsOf(flushed.value(id)), bitsOf(processed.value(id))) << "parameter " << id;
        }
    }
    ClapInstance plugin;
    plugin.params->flush(plugin.plugin, nullptr, OutputEvents::list());  // a host with no list: nothing happens
    EXPECT_EQ(plugin.value(0), 0.5);
    EXPECT_EQ(OutputEvents::pushed(), 0);
}

}  // namespace
}  // namespace ferrowind::testing
