// The exported entry, the record it hands out and the instance's lifecycle,
// seen from a host.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "support/vst_test_host.h"

namespace ferrowind::testing {
namespace {

// Both lookups must succeed before the addresses are compared, since two nulls would also be
// equal.
TEST(Entry, BothNamesAreExportedAndAreOneFunction) {
    ASSERT_TRUE(pluginLibrary().loaded()) << pluginLibrary().error();
    const VstPluginMainProc vstMain = pluginEntry("VSTPluginMain");
    const VstPluginMainProc main = pluginEntry("main");
    ASSERT_NE(vstMain, nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(vstMain), reinterpret_cast<void*>(main));
}

// Each name creates its own instance, and every field of the record is checked on both.
TEST(Entry, EitherNameGivesTheRecordOfANewInstance) {
    for (const char* name : {"VSTPluginMain", "main"}) {
        SCOPED_TRACE(name);
        Instance plugin(pluginEntry(name));
        const AEffect* e = plugin.effect;
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->magic, 0x56737450);  // 'VstP'
        EXPECT_EQ(e->numPrograms, 0);
        EXPECT_EQ(e->numParams, 10);
        EXPECT_EQ(e->numInputs, 2);
        EXPECT_EQ(e->numOutputs, 2);
        // 0x1000 for double replacing, 0x20 for program chunks and 0x10 for replacing add up to
        // 0x1030; the editor's bit, 1, is clear.
        EXPECT_EQ(e->flags, 0x1030);  // replacing, program chunks, double replacing; no editor
        EXPECT_EQ(e->initialDelay, 0);
        EXPECT_EQ(e->uniqueID, 0x66727764);  // 'frwd'
        EXPECT_EQ(e->version, 1);
        EXPECT_EQ(e->ioRatio, 1.0f);
        EXPECT_EQ(e->resvd1, 0);
        EXPECT_EQ(e->resvd2, 0);
        EXPECT_EQ(e->realQualities, 0);
        EXPECT_EQ(e->offQualities, 0);
        EXPECT_EQ(e->user, nullptr);
        EXPECT_NE(e->object, nullptr);
        EXPECT_NE(e->dispatcher, nullptr);
        EXPECT_NE(e->process, nullptr);
        EXPECT_NE(e->setParameter, nullptr);
        EXPECT_NE(e->getParameter, nullptr);
        EXPECT_NE(e->processReplacing, nullptr);
        EXPECT_NE(e->processDoubleReplacing, nullptr);
        // The 56 reserved bytes must all be zero.
        EXPECT_EQ(std::memcmp(e->future, std::array<char, 56>{}.data(), 56), 0);
    }
}

// Only zero is a refusal: 1 and -1 are accepted like 2400, so the answer is not compared with a
// minimum version.
TEST(Entry, AsksTheHostVersionOnceAndProceedsOnAnyNonzeroAnswer) {
    for (VstIntPtr answer : {VstIntPtr(2400), VstIntPtr(1), VstIntPtr(-1), VstIntPtr(2)}) {
        SCOPED_TRACE(answer);
        // Sets the answer and empties the call list, so each round counts from zero.
        hostRecord = {answer, {}};
        Instance plugin;
        EXPECT_NE(plugin.effect, nullptr);
        // Stops the test here on a wrong count, because calls[0] does not exist in an empty list.
        ASSERT_EQ(hostRecord.calls.size(), 1u);
        const HostCall& call = hostRecord.calls[0];
        // The question is asked without an effect pointer, before the host has been given a
        // record.
        EXPECT_EQ(call.effect, nullptr);
        EXPECT_EQ(call.opcode, audioMasterVersion);
        EXPECT_EQ(call.index, 0);
        EXPECT_EQ(call.value, 0);
        EXPECT_EQ(call.ptr, nullptr);
        EXPECT_EQ(call.opt, 0.0f);
    }
    // Restores the default answer for the tests that follow in the same process.
    hostRecord = {};
}

// The entry is called directly since no instance results that would need closing. The single
// recorded call shows that null followed the question.
TEST(Entry, VersionAnswerOfZeroGivesNull) {
    for (const char* name : {"VSTPluginMain", "main"}) {
        hostRecord = {0, {}};
        EXPECT_EQ(pluginEntry(name)(recordingHost), nullptr) << name;
        EXPECT_EQ(hostRecord.calls.size(), 1u) << name;
    }
    hostRecord = {};
}

// After the version question the plug-in never calls the host, whatever the
// host does with it (resume included, which only asks the plug-in's canDo).
TEST(Entry, NeverCallsTheHostAfterTheVersionQuestion) {
    // Cleared before the instance is created, so the one call expected at the end is the version
    // question itself.
    hostRecord = {};
    Instance plugin;
    char text[80] = {};
    void* chunk = nullptr;
    plugin.dispatch(effOpen);
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
    plugin.dispatch(effSetBlockSize, 0, 64);
    plugin.dispatch(effMainsChanged, 0, 1);
    plugin.set(2, 0.8f);
    plugin.get(2);
    for (VstInt32 op : {effGetParamName, effGetParamLabel, effGetParamDisplay}) plugin.dispatch(op, 2, 0, text);
    plugin.dispatch(effGetProgramName, 0, 0, text);
    plugin.dispatch(effGetEffectName, 0, 0, text);
    plugin.dispatch(effCanDo, 0, 0, text);
    const VstInt32 size = static_cast<VstInt32>(plugin.dispatch(effGetChunk, 0, 0, &chunk));
    // Gives the plug-in back the very block it handed out, with the size it answered.
    plugin.dispatch(effSetChunk, 0, size, chunk);
    auto f = StereoBuffer<float>::noise(64, 3);
    auto d = StereoBuffer<double>::noise(64, 3);
    // Input and output are the same buffers, so both precisions are run in place.
    plugin.process(f, f);
    plugin.process(d, d);
    // Switching off and on again takes the instance through a suspend and a second resume.
    plugin.dispatch(effMainsChanged, 0, 0);
    plugin.dispatch(effMainsChanged, 0, 1);
    plugin.dispatch(effClose);
    // effClose has released the instance, so the pointer is dropped and plugin can no longer reach
    // it. The count is read afterwards and thus covers closing as well.
    plugin.effect = nullptr;
    EXPECT_EQ(hostRecord.calls.size(), 1u);
}

// Closes while still switched on, with no effMainsChanged of 0 before it; the answer must be 1 all
// the same.
TEST(Entry, CloseAnswersOne) {
    Instance plugin;
    plugin.dispatch(effOpen);
    plugin.dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(plugin.close(), 1);
}

}  // namespace
}  // namespace ferrowind::testing
