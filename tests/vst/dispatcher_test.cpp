// The dispatcher's answers: the platform's own, the plug-in's identity and
// capabilities, and 0 for everything else.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "core/parameter_table.h"
#include "support/vst_test_host.h"

namespace ferrowind::testing {
namespace {

// Sends opcodes to a plug-in instance and checks each answer, together with what is written
// through the host's pointers. Plain answers are rows of a table, run in order on one instance; a
// sweep then covers the opcodes outside the answered list, and separate tests take those that work
// through a buffer, a pair of pointers or a text. Adding an answer to the plug-in means changing
// both the table and the list that the sweep leaves out.
struct Answer {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    float opt;
    VstIntPtr expected;
};

TEST(Dispatcher, AnswersTheTable) {
    // The largest pointer-sized value: on a 64-bit build it comes back changed if the answer
    // passes through 32 bits on the way.
    constexpr VstIntPtr kLarge = std::numeric_limits<VstIntPtr>::max();
    // Order matters, as the last row asks for the program again after effSetProgram was sent 3.
    // Indices 10 and -1 name no parameter, yet effCanBeAutomated still answers 1, and
    // effSetTotalSampleToProcess hands back its value even when negative.
    const Answer answers[] = {
        {effOpen, 0, 0, 0, 0},
        {effGetProgram, 0, 0, 0, 0},
        {effSetProgram, 0, 0, 0, 0},
        {effSetProgram, 0, 3, 0, 0},
        {effIdentify, 0, 0, 0, 0x4E764566},  // 'NvEf'
        {effCanBeAutomated, 0, 0, 0, 1},
        {effCanBeAutomated, 9, 0, 0, 1},
        {effCanBeAutomated, 10, 0, 0, 1},
        {effCanBeAutomated, -1, 0, 0, 1},
        {effSetBypass, 0, 1, 0, 0},
        {effSetBypass, 0, 0, 0, 0},
        {effGetTailSize, 0, 0, 0, 0},
        {effGetVstVersion, 0, 0, 0, 2400},
        {effGetCurrentMidiProgram, 0, 0, 0, -1},
        {effSetTotalSampleToProcess, 0, 0, 0, 0},
        {effSetTotalSampleToProcess, 0, 4096, 0, 4096},
        {effSetTotalSampleToProcess, 0, -5, 0, -5},
        {effSetTotalSampleToProcess, 0, kLarge, 0, kLarge},
        {effSetProcessPrecision, 0, 0, 0, 0},
        {effSetProcessPrecision, 0, 1, 0, 0},
        {effGetVendorVersion, 0, 0, 0, 1000},
        {effGetPlugCategory, 0, 0, 0, 1},  // kPlugCategEffect
        {effSetSampleRate, 0, 0, 48000.0f, 0},
        {effSetBlockSize, 0, 256, 0, 0},
        {effMainsChanged, 0, 1, 0, 0},
        {effMainsChanged, 0, 0, 0, 0},
        {effGetProgram, 0, 0, 0, 0},  // still no program after effSetProgram
    };
    // A single instance serves every row, so state set by one row is still there for the next.
    Instance plugin;
    for (const Answer& a : answers)
        EXPECT_EQ(plugin.dispatch(a.opcode, a.index, a.value, nullptr, a.opt), a.expected)
            << "opcode " << a.opcode << ", index " << a.index << ", value " << a.value;
}

// Every opcode the plug-in has no answer for, the editor's among them, answers
// 0 and writes nothing into the host's buffer.
TEST(Dispatcher, EveryOtherOpcodeAnswersZeroAndWritesNothing) {
    // Opcodes kept out of the sweep, including some that also answer 0, such as effOpen. effClose
    // has to be here because it would end the instance in the middle of the loop. The array size
    // must follow the list, since missing entries would be filled with zeros.
    const std::array<VstInt32, 30> answered = {
        effOpen,          effClose,          effSetProgram,       effGetProgram,       effSetProgramName,
        effGetProgramName, effGetParamLabel, effGetParamDisplay,  effGetParamName,     effSetSampleRate,
        effSetBlockSize,  effMainsChanged,   effIdentify,         effGetChunk,         effSetChunk,
        effCanBeAutomated, effGetPlugCategory, effSetBypass,      effGetEffectName,    effGetVendorString,
        effGetProductString, effGetVendorVersion, effCanDo,       effGetTailSize,      effGetParameterProperties,
        effGetVstVersion, effGetCurrentMidiProgram, effGetSpeakerArrangement, effSetTotalSampleToProcess,
        effSetProcessPrecision};
    // Values outside the 0 to 127 swept below, with both ends of the 32-bit range, so that an
    // opcode used unchecked as a table index would be caught.
    std::vector<VstInt32> others = {-1, 200, 5000, std::numeric_limits<VstInt32>::min(),
                                    std::numeric_limits<VstInt32>::max()};
    for (VstInt32 op = 0; op < 128; ++op)
        if (std::find(answered.begin(), answered.end(), op) == answered.end()) others.push_back(op);

    Instance plugin;
    for (VstInt32 op : others) {
        // A new buffer for each opcode, so a stray write is reported against the opcode that made
        // it.
        std::array<unsigned char, 256> buffer;
        buffer.fill(0x5A);
        const auto before = buffer;
        // Index 3 and 1.0 would make a visible change if an opcode were taken for a parameter
        // change: parameter 3 would no longer read 0.5 at the end.
        EXPECT_EQ(plugin.dispatch(op, 3, 0, buffer.data(), 1.0f), 0) << "opcode " << op;
        EXPECT_EQ(buffer, before) << "opcode " << op << " wrote into the host's buffer";
    }
    // Nothing of that changed the instance.
    for (int i = 0; i < ferrowind::kParameterCount; ++i) EXPECT_EQ(plugin.get(i), 0.5f) << "parameter " << i;
}

TEST(Dispatcher, GetParameterPropertiesLeavesTheBufferAlone) {
    Instance plugin;
    std::array<unsigned char, 128> buffer;
    buffer.fill(0x5A);
    const auto before = buffer;
    // Index 2 is a real parameter, so the 0 does not come from a bad index.
    EXPECT_EQ(plugin.dispatch(effGetParameterProperties, 2, 0, buffer.data()), 0);
    EXPECT_EQ(buffer, before);
}

TEST(Dispatcher, SpeakerArrangementNullsBothHostPointers) {
    Instance plugin;
    // Only the addresses matter: they give in and out non-null values to start from, and the test
    // never reads through them.
    int sentinel[2];
    auto* in = reinterpret_cast<VstSpeakerArrangement*>(&sentinel[0]);
    auto* out = reinterpret_cast<VstSpeakerArrangement*>(&sentinel[1]);
    // The address of the input pointer travels as an integer in value and that of the output
    // pointer in ptr; the plug-in writes null through both.
    EXPECT_EQ(plugin.dispatch(effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out), 0);
    EXPECT_EQ(in, nullptr);
    EXPECT_EQ(out, nullptr);

    // A host that passes only one of the two, or neither.
    out = reinterpret_cast<VstSpeakerArrangement*>(&sentinel[1]);
    // out was nulled by the call before, so it is set again first; otherwise the check would pass
    // without any write.
    EXPECT_EQ(plugin.dispatch(effGetSpeakerArrangement, 0, 0, &out), 0);
    EXPECT_EQ(out, nullptr);
    in = reinterpret_cast<VstSpeakerArrangement*>(&sentinel[0]);
    EXPECT_EQ(plugin.dispatch(effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), nullptr), 0);
    EXPECT_EQ(in, nullptr);
    // With neither address there is nothing to write, and the answer is still 0.
    EXPECT_EQ(plugin.dispatch(effGetSpeakerArrangement, 0, 0, nullptr), 0);
}

TEST(Dispatcher, CanDoAnswersOnlyItsExactTexts) {
    struct Case {
        const char* text;
        VstIntPtr expected;
    };
    // A match needs the whole text with the same case: a changed capital, a blank or tab at either
    // end, or a missing last letter turns 1 into -1. The MIDI, event and bypass capabilities are
    // denied with -1 too.
    const Case cases[] = {
        {"plugAsChannelInsert", 1},  {"plugAsSend", 1},   {"x2in2out", 1},
        {"PlugAsChannelInsert", -1}, {"plugassend", -1},  {"X2in2out", -1},
        {"x2in2out ", -1},           {" x2in2out", -1},   {"plugAsSend\t", -1},
        {"x2in2ou", -1},             {"", -1},            {"receiveVstMidiEvent", -1},
        {"receiveVstEvents", -1},    {"bypass", -1},      {"sendVstMidiEvent", -1},
    };
    Instance plugin;
    for (const Case& c : cases) {
        // Copied because data() of a non-const string gives the writable pointer that the
        // dispatcher's argument takes.
        std::string text = c.text;
        EXPECT_EQ(plugin.dispatch(effCanDo, 0, 0, text.data()), c.expected) << '"' << c.text << '"';
    }
    // A text longer than any capability, and none at all.
    std::string longText(1000, 'x');
    EXPECT_EQ(plugin.dispatch(effCanDo, 0, 0, longText.data()), -1);
    // A missing text gets the same -1 as an unknown one, not the 0 of an unanswered opcode.
    EXPECT_EQ(plugin.dispatch(effCanDo, 0, 0, nullptr), -1);
}

}  // namespace
}  // namespace ferrowind::testing
