// Parameter names, labels and display texts, the program name and the
// identity strings, each in a host buffer of its exact length.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/parameter_table.h"
#include "support/vst_test_host.h"
#include "text_buffer.h"

namespace ferrowind::testing {
namespace {

// The nearest index past either end, and the extremes of the type, where index arithmetic could
// overflow.
const VstInt32 kOutOfRange[] = {10, 11, -1, 1000, std::numeric_limits<VstInt32>::min(),
                                std::numeric_limits<VstInt32>::max()};

TEST(Texts, ParameterNames) {
    const char* names[] = {"Hell", "Fizz", "Pick", "Satan", "Danger", "Crtical", "H Meat", "L Meat", "Swing", "Rarely"};
    Instance plugin;
    for (VstInt32 i = 0; i < VstInt32(ferrowind::kParameterCount); ++i) {
        // A limit of 8 gives ten bytes: eight characters, the terminator at position 8 and the
        // canary at 9. The bytes after a shorter name must be zero, so "Hell" is followed by five
        // zeros.
        TextBuffer text(8);
        EXPECT_EQ(plugin.dispatch(effGetParamName, i, 0, text.data()), 0);
        EXPECT_TRUE(text.holds(names[i])) << "parameter " << i;
    }
}

TEST(Texts, LabelsAreEmpty) {
    Instance plugin;
    for (VstInt32 i = 0; i < VstInt32(ferrowind::kParameterCount); ++i) {
        TextBuffer text(8);
        plugin.dispatch(effGetParamLabel, i, 0, text.data());
        // An empty label still has to be written: all nine bytes up to the terminator must be
        // zero, so a buffer left as it was fails here. That is what tells a valid index from one
        // out of range.
        EXPECT_TRUE(text.holds("")) << "parameter " << i;
    }
}

TEST(Texts, OutOfRangeIndicesLeaveTheBufferAlone) {
    Instance plugin;
    for (VstInt32 op : {effGetParamName, effGetParamLabel, effGetParamDisplay})
        for (VstInt32 index : kOutOfRange) {
            // A new buffer for each call, filled with the canary value throughout, so a single
            // zero written at the start is noticed too.
            TextBuffer text(8);
            EXPECT_EQ(plugin.dispatch(op, index, 0, text.data()), 0);
            EXPECT_TRUE(text.untouched()) << "opcode " << op << ", index " << index;
        }
}

TEST(Texts, DisplayShowsTheStoredValueCut) {
    // The digits after the sixth decimal are dropped, not rounded: 0.7f is about 0.69999999, which
    // rounding would show as 0.700000. Every text here is eight characters long and fills the
    // limit, so there is no room for a sign, and the negative zero that storage keeps is shown
    // without one.
    const DisplayCase cases[] = {
        {0.0f, "0.000000"},
        {0.25f, "0.250000"},
        {0.5f, "0.500000"},
        {0.7f, "0.699999"},  // the float just below 0.7
        {1.0f, "1.000000"},
        {0.123456789f, "0.123456"},
        {0.9999999f, "0.999999"},
        {1e-7f, "0.000000"},
        {-0.0f, "0.000000"},
        // Limited when stored: the display never shows a value the core would not use.
        {1.7f, "1.000000"},
        {-0.2f, "0.000000"},
        {std::numeric_limits<float>::quiet_NaN(), "0.000000"},
        {std::numeric_limits<float>::infinity(), "1.000000"},
    };
    Instance plugin;
    for (VstInt32 i = 0; i < VstInt32(ferrowind::kParameterCount); ++i) {
        TextBuffer text(8);
        plugin.dispatch(effGetParamDisplay, i, 0, text.data());
        EXPECT_TRUE(text.holds("0.500000")) << "parameter " << i << " at its default";
    }
    for (const DisplayCase& c : cases) {
        // The display opcode carries no value, only an index, so the value has to be stored before
        // its text is asked for.
        plugin.set(3, c.value);
        TextBuffer text(8);
        plugin.dispatch(effGetParamDisplay, 3, 0, text.data());
        EXPECT_TRUE(text.holds(c.text)) << "value " << c.value;
    }
}

TEST(Texts, ProgramName) {
    Instance plugin;
    TextBuffer text(24);
    plugin.dispatch(effGetProgramName, 0, 0, text.data());
    EXPECT_TRUE(text.holds("Default"));

    struct Case {
        std::string given, kept;
    };
    // The cases share one instance and their order matters: the empty name comes after one of 24
    // characters, and since the buffer must then be all zeros, leftovers of the longer name would
    // show. An empty name is kept as it is and does not bring back "Default".
    const Case cases[] = {
        {"Bright drive", "Bright drive"},
        {"abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwx"},  // 30 characters, first 24 kept
        {"exactly twenty-four char", "exactly twenty-four char"},
        {"twenty-five characters!!X", "twenty-five characters!!"},
        {"", ""},
    };
    // Each case is copied because data() of a const string gives a const pointer, while the
    // dispatcher is handed a writable one.
    for (Case c : cases) {
        EXPECT_EQ(plugin.dispatch(effSetProgramName, 0, 0, c.given.data()), 0);
        TextBuffer got(24);
        plugin.dispatch(effGetProgramName, 0, 0, got.data());
        EXPECT_TRUE(got.holds(c.kept)) << "set \"" << c.given << '"';
    }
}

TEST(Texts, IdentityStrings) {
    struct Case {
        VstInt32 opcode;
        std::size_t limit;
        const char* text;
    };
    const Case cases[] = {
        {effGetEffectName, 32, "Ferrowind"},
        {effGetVendorString, 64, "mossbridge"},
        {effGetProductString, 64, "mossbridge Ferrowind"},
    };
    Instance plugin;
    for (const Case& c : cases) {
        TextBuffer text(c.limit);
        // These opcodes answer 1 when they have written their text, unlike the parameter names,
        // which answer 0 even then.
        EXPECT_EQ(plugin.dispatch(c.opcode, 0, 0, text.data()), 1) << "opcode " << c.opcode;
        EXPECT_TRUE(text.holds(c.text)) << "opcode " << c.opcode;
    }
}

// A host that passes no buffer gets no text and no crash; the name answers
// say 0 since nothing was written.
TEST(Texts, NullPointersAreAnsweredWithoutWriting) {
    Instance plugin;
    // For a parameter name 0 is also the answer with a buffer, so here the call mainly has to
    // return without touching the null pointer. For the identity strings below, 0 differs from
    // their usual 1.
    for (VstInt32 op : {effGetParamName, effGetParamLabel, effGetParamDisplay, effGetProgramName})
        EXPECT_EQ(plugin.dispatch(op, 0, 0, nullptr), 0) << "opcode " << op;
    for (VstInt32 op : {effGetEffectName, effGetVendorString, effGetProductString})
        EXPECT_EQ(plugin.dispatch(op, 0, 0, nullptr), 0) << "opcode " << op;
    EXPECT_EQ(plugin.dispatch(effSetProgramName, 0, 0, nullptr), 0);
    TextBuffer text(24);
    plugin.dispatch(effGetProgramName, 0, 0, text.data());
    EXPECT_TRUE(text.holds("Default")) << "a null name must not change the program name";
}

}  // namespace
}  // namespace ferrowind::testing
