// The platform's display text over the whole float range. Ferrowind itself
// only ever shows values from 0 to 1 (see texts_test.cpp); the other ranges
// are reached here through the base class directly.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core/parameter_text.h"
#include "platform/vst2/audioeffect.h"
#include "support/vst_test_host.h"
#include "text_buffer.h"

namespace ferrowind::testing {
namespace {

using Limits = std::numeric_limits<float>;

TEST(Float2String, EightCharactersCutNotRounded) {
    const DisplayCase cases[] = {
        {0.5f, "0.500000"},
        {1.0f, "1.000000"},
        {-0.5f, "-0.50000"},
        {12.5f, "12.50000"},
        {0.7f, "0.699999"},
        {0.0f, "0.000000"},
        {-0.0f, "0.000000"},  // no sign: -0 is not below 0
        {-1e-10f, "-0.00000"},
        {Limits::denorm_min(), "0.000000"},
        {2.9999998f, "2.999999"},
        {123.456f, "123.4560"},  // 123.45600128...
        {1234567.5f, "1234567."},
        {9999999.0f, "9999999."},
        {-999999.5f, "-999999."},
        // No room for the point: the integer part alone.
        {10000000.0f, "10000000"},
        {12345678.0f, "12345678"},
        {99999992.0f, "99999992"},  // the largest float below 1e8
        {-1000000.0f, "-1000000"},
        {-9999999.0f, "-9999999"},
        // Beyond eight characters.
        {100000000.0f, "Huge!"},
        {-10000000.0f, "Huge!"},
        {Limits::max(), "Huge!"},
        {Limits::infinity(), "Huge!"},
        {-Limits::infinity(), "Huge!"},
        {Limits::quiet_NaN(), "NaN"},
    };
    for (const DisplayCase& c : cases) {
        TextBuffer text(8);
        AudioEffect::float2string(c.value, text.data(), 8);
        EXPECT_TRUE(text.holds(c.text)) << "value " << c.value;
    }
}

TEST(Float2String, CutToTheBufferLength) {
    struct Case {
        VstInt32 limit;
        const char* text;
    };
    for (const Case& c : {Case{0, ""}, Case{1, "0"}, Case{3, "0.6"}, Case{7, "0.69999"}, Case{8, "0.699999"},
                          Case{12, "0.699999"}}) {
        TextBuffer text(static_cast<std::size_t>(c.limit));
        AudioEffect::float2string(0.7f, text.data(), c.limit);
        EXPECT_TRUE(text.holds(c.text)) << "limit " << c.limit;
    }
    AudioEffect::float2string(0.5f, nullptr, 8);  // nothing to write into, no crash
}

// The other formats show the core's text; it must be the VST display's,
// character for character, across the whole float range.
TEST(Float2String, CoreParameterTextIsTheSame) {
    std::vector<float> values = {0.0f, -0.0f, 0.5f, 0.7f, 1.0f, Limits::denorm_min(), Limits::min(),
                                 1234567.5f, 9999999.0f, 10000000.0f, 99999992.0f, 100000000.0f,
                                 -1e-10f, -999999.5f, -9999999.0f, -10000000.0f, Limits::max(),
                                 Limits::infinity(), -Limits::infinity(), Limits::quiet_NaN()};
    std::uint32_t word = 12345u;
    for (int i = 0; i < 20000; ++i) {
        word = word * 1664525u + 1013904223u;
        values.push_back(static_cast<float>(word >> 8) / 16777216.0f);  // 0..1, as hosts store them
        float any;
        std::memcpy(&any, &word, 4);
        values.push_back(any);
    }
    for (float value : values) {
        TextBuffer text(8);
        AudioEffect::float2string(value, text.data(), 8);
        char core[kParameterTextSize];
        formatParameterValue(value, core);
        ASSERT_STREQ(core, text.data()) << "value bits " << hexBits(value);
    }
}

}  // namespace
}  // namespace ferrowind::testing
