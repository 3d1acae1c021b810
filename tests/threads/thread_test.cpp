// Threads as hosts use them, run under ThreadSanitizer in CI: one thread
// processes blocks while others automate parameters, read them back with
// their display texts, and save and restore the state, for a bounded time.
// No data race may be reported, and every value any thread reads must be one
// that some thread wrote (as stored: limited into 0..1).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "au_host.h"
#include "concurrency.h"
#include "core/parameter_table.h"
#include "effect_component.h"
#include "support/vst_test_host.h"

namespace ferrowind::testing {
namespace {

// Four tasks share one effect: audio, automation, an interface that reads, and chunk saving and
// loading. Writers store sixteenths or values limited to 0 or 1, and the default 0.5 is 8/16, so a
// reader can check any value with isSixteenth() without knowing which thread wrote it last.
TEST(Threads, VstProcessingWithAutomationDisplayAndState) {
    Instance plugin;
    AEffect* e = plugin.effect;
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    std::set<std::string> texts;  // every display text a written value may show
    {
        // The texts come from a separate instance before any thread starts, so collecting them
        // neither changes the tested effect's values nor races with it. Parameter 0 stands for all
        // ten, so the set only holds while every parameter displays its values alike.
        Instance probe;
        char text[16];
        for (int k = 0; k <= 16; ++k) {
            probe.set(0, float(k) / 16.0f);
            probe.dispatch(effGetParamDisplay, 0, 0, text);
            texts.insert(text);
        }
    }

    auto audio = [e](const std::atomic<bool>& stop) -> std::string {
        std::vector<float> l(256), r(256);
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> full(-1.0f, 1.0f);
        while (!stop) {
            for (int i = 0; i < 256; ++i) l[i] = r[i] = full(rng);
            float* io[2] = {l.data(), r.data()};
            // Input and output are the same buffers, so each pass overwrites its noise with the
            // result; the loop above must refill them before the next block.
            e->processReplacing(e, io, io, 256);
            for (float v : l)
                if (!std::isfinite(v)) return "processing gave " + std::to_string(v);
        }
        return {};
    };
    // Values outside the range and NaN are sent on purpose: -0.5 and NaN have to be stored as 0
    // and 3.0 as 1, or the reading tasks report a value that is no sixteenth.
    auto automation = [e](const std::atomic<bool>& stop) -> std::string {
        std::mt19937 rng(2);
        while (!stop) e->setParameter(e, VstInt32(rng() % 10), writtenValue<float>(rng));
        return {};
    };
    auto interface = [e, &texts](const std::atomic<bool>& stop) -> std::string {
        std::mt19937 rng(3);
        char text[16];
        while (!stop) {
            const auto index = VstInt32(rng() % 10);
            const float v = e->getParameter(e, index);
            if (!isSixteenth(v)) return "getParameter read " + std::to_string(v) + ", which nobody wrote";
            // The parameter may change between getParameter and this call, so the text is looked
            // up among all possible texts and not compared with the one for v.
            e->dispatcher(e, effGetParamDisplay, index, 0, text, 0.0f);
            if (texts.count(text) == 0) return std::string("the display showed ") + text + ", which no written value gives";
        }
        return {};
    };
    // Each pass takes the whole state, checks it and loads a new one. The 40 bytes are ten floats
    // of four bytes, one per parameter.
    auto state = [e](const std::atomic<bool>& stop) -> std::string {
        std::mt19937 rng(4);
        float values[10];
        while (!stop) {
            void* data = nullptr;
            if (e->dispatcher(e, effGetChunk, 0, 0, &data, 0.0f) != 40) return "effGetChunk did not give 40 bytes";
            // The chunk is copied into the task's own array first, which is then refilled with new
            // sixteenths and handed back through effSetChunk.
            std::memcpy(values, data, 40);
            for (float v : values)
                if (!isSixteenth(v)) return "effGetChunk read " + std::to_string(v) + ", which nobody wrote";
            for (float& v : values) v = float(rng() % 17) / 16.0f;
            e->dispatcher(e, effSetChunk, 0, 40, values, 0.0f);
        }
        return {};
    };
    // runTogether() joins its threads before it returns, so the locals the tasks refer to outlive
    // them, and processing is switched off below only when no task still uses the effect. A task
    // that fails early leaves the others running until the time is up.
    for (const std::string& problem : runTogether({audio, automation, interface, state})) EXPECT_EQ(problem, "");
    e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);
}

TEST(Threads, AudioUnitRenderingWithParametersAndStateRestores) {
    Host host(effectComponent());
    ASSERT_EQ(host.openResult, noErr);
    ASSERT_EQ(host.connectInput(noiseChannels(2, 1 << 20, 9, 1.0f)), noErr);
    ASSERT_EQ(host.initialize(), noErr);
    // Saved states holding sixteenths, made before the threads start.
    std::vector<CFPropertyListRef> states;
    {
        // The states are made on another instance, so the unit under test gets these values only
        // through the restorer's property calls.
        Host maker(effectComponent());
        std::mt19937 rng(5);
        for (int s = 0; s < 8; ++s) {
            for (AudioUnitParameterID id = 0; id < AudioUnitParameterID(ferrowind::kParameterCount); ++id) maker.setParameter(id, float(rng() % 17) / 16.0f);
            CFPropertyListRef state = nullptr;
            EXPECT_EQ(maker.getProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state), noErr);
            states.push_back(state);
        }
    }
    AudioUnit unit = host.unit;

    auto render = [&host](const std::atomic<bool>& stop) -> std::string {
        while (!stop) {
            // Cleared before each render so that the check below sees this render's samples only.
            host.output.clear();
            if (const OSStatus r = host.render(256); r != noErr) return "render failed with " + std::to_string(r);
            for (const auto& channel : host.output)
                for (float v : channel)
                    if (!std::isfinite(v)) return "render gave " + std::to_string(v);
        }
        return {};
    };
    auto automation = [unit](const std::atomic<bool>& stop) -> std::string {
        std::mt19937 rng(6);
        while (!stop) {
            // The Audio Unit stores what it is given; only values within 0..1 are written here.
            const float v = float(rng() % 17) / 16.0f;
            if (AudioUnitSetParameter(unit, rng() % 10, kAudioUnitScope_Global, 0, v, 0) != noErr)
                return "AudioUnitSetParameter failed";
        }
        return {};
    };
    auto reader = [unit](const std::atomic<bool>& stop) -> std::string {
        std::mt19937 rng(7);
        while (!stop) {
            // If a call reported success without writing v, the -1 would remain, scale to -16 and
            // fail isSixteenth().
            AudioUnitParameterValue v = -1.0f;
            if (AudioUnitGetParameter(unit, rng() % 10, kAudioUnitScope_Global, 0, &v) != noErr)
                return "AudioUnitGetParameter failed";
            if (!isSixteenth(v)) return "AudioUnitGetParameter read " + std::to_string(v) + ", which nobody wrote";
        }
        return {};
    };
    auto restorer = [unit, &states](const std::atomic<bool>& stop) -> std::string {
        std::size_t next = 0;
        while (!stop) {
            // Goes round the eight states in turn: index 7 is followed by 8 % 8 = 0. The list
            // itself is only read while the threads run.
            CFPropertyListRef state = states[next++ % states.size()];
            if (AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state,
                                     sizeof state) != noErr)
                return "restoring a saved state failed";
        }
        return {};
    };
    for (const std::string& problem : runTogether({render, automation, reader, restorer})) EXPECT_EQ(problem, "");
    // saveable states obtained through the class-info property belong to the caller, and they are
    // released only after the restorer's thread has ended.
    for (CFPropertyListRef s : states) CFRelease(s);
}

}  // namespace
}  // namespace ferrowind::testing
