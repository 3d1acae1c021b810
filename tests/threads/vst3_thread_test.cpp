// The VST 3 object used from several threads at once, as hosts use it: one
// thread processes blocks with automation while others set and read the
// controller's values and their texts, and save and restore the state, for
// a bounded time. Run under ThreadSanitizer in CI: no data race may be
// reported, and every value any thread reads must be one that some thread
// wrote.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "concurrency.h"
#include "vst3_host.h"

namespace ferrowind::testing {
namespace {

using namespace vst3;

TEST(Vst3Threads, ProcessingWithAutomationControllerAndState) {
    Plugin plugin;
    ASSERT_TRUE(plugin.ready()) << vst3Module().error();
    plugin.start(48000);
    std::set<std::string> texts;  // every text a sixteenth shows
    for (int k = 0; k <= 16; ++k) {
        String128 s;
        // Converting a value to text needs no stored parameter to be changed. The 17 texts made
        // with parameter 0 serve for all ten, which must therefore show equal values alike.
        plugin.controller->getParamStringByValue(0, k / 16.0, s);
        texts.insert(asciiOf(s));
    }

    auto audio = [&plugin](const std::atomic<bool>& stop) -> std::string {
        std::vector<float> l(256), r(256);
        float* io[2] = {l.data(), r.data()};
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> full(-1.0f, 1.0f);
        ParameterChanges changes;
        while (!stop) {
            changes.clear();
            // Three changes a block, each at an offset from 0 to 255 and so inside the 256 frames;
            // two of them may name the same parameter. The list is emptied first so that old
            // changes are not sent again.
            for (int q = 0; q < 3; ++q) changes.add(ParamID(rng() % 10), int32(rng() % 256), double(rng() % 17) / 16.0);
            for (int i = 0; i < 256; ++i) l[std::size_t(i)] = r[std::size_t(i)] = full(rng);
            if (plugin.process(io, io, 256, 2, &changes) != kResultOk) return "process refused a block";
            for (float v : l)
                if (!std::isfinite(v)) return "processing gave " + std::to_string(v);
        }
        return {};
    };
    auto controller = [&plugin, &texts](const std::atomic<bool>& stop) -> std::string {
        std::mt19937 rng(2);
        String128 s;
        while (!stop) {
            const auto id = ParamID(rng() % 10);
            plugin.controller->setParamNormalized(id, double(rng() % 17) / 16.0);
            // The value is read from a parameter drawn anew, so v need not be what was just set;
            // below it is formatted as if it belonged to id.
            const double v = plugin.controller->getParamNormalized(ParamID(rng() % 10));
            // A parameter nobody has set yet still reads 0.5. That is also 8/16, so either half of
            // this test accepts it.
            if (v != 0.5 && !isSixteenth(v)) return "getParamNormalized read " + std::to_string(v) + ", which nobody wrote";
            plugin.controller->getParamStringByValue(id, v, s);
            if (texts.count(asciiOf(s)) == 0) return "the text " + asciiOf(s) + " belongs to no written value";
            ParamValue back = -1;
            // Only the success of the conversion is required; back is not compared with v.
            if (plugin.controller->getParamValueByString(id, s, &back) != kResultOk) return "a shown text did not read back";
        }
        return {};
    };
    auto state = [&plugin](const std::atomic<bool>& stop) -> std::string {
        std::mt19937 rng(3);
        MemoryStream out;
        // Room for more than the 40 bytes of a state. Clearing the bytes in each round keeps this
        // capacity for the next one.
        out.bytes.reserve(64);
        while (!stop) {
            out.bytes.clear();
            // The position goes back together with the bytes, so that each state is written from
            // the start of the stream.
            out.position = 0;
            if (plugin.component->getState(&out) != kResultOk || out.bytes.size() != 40) return "getState failed";
            float values[10];
            std::memcpy(values, out.bytes.data(), 40);
            for (float v : values)
                if (v != 0.5f && !isSixteenth(v)) return "getState read " + std::to_string(v) + ", which nobody wrote";
            for (float& v : values) v = float(rng() % 17) / 16.0f;
            std::vector<unsigned char> bytes(40);
            std::memcpy(bytes.data(), values, 40);
            MemoryStream in(bytes);
            if (plugin.component->setState(&in) != kResultOk) return "setState refused a state";
            // The component has already read this stream, so it is rewound to give the controller
            // the same 40 bytes.
            in.position = 0;
            if (plugin.controller->setComponentState(&in) != kResultOk) return "setComponentState refused a state";
        }
        return {};
    };
    auto queries = [&plugin](const std::atomic<bool>& stop) -> std::string {
        while (!stop) {
            BusInfo bus{};
            // Both answers start as zero, so a call that reports success without filling them in
            // is caught too. The bus layout has to stay the same while values and state change.
            SpeakerArrangement a = 0;
            if (plugin.component->getBusInfo(kAudio, kOutput, 0, &bus) != kResultOk || bus.channelCount != 2 ||
                plugin.processor->getBusArrangement(kInput, 0, &a) != kResultOk || a != kStereo)
                return "the buses changed";
            ParameterInfo info{};
            if (plugin.controller->getParameterInfo(3, &info) != kResultOk) return "getParameterInfo failed";
        }
        return {};
    };
    for (const std::string& problem : runTogether({audio, controller, state, queries})) EXPECT_EQ(problem, "");
    plugin.stop();
}

// Instances made and released on several threads at once share nothing but
// the factory.
TEST(Vst3Threads, InstancesOnManyThreads) {
    // The buffers are locals of the task, so its three copies share no data of the test.
    auto maker = [](const std::atomic<bool>& stop) -> std::string {
        std::vector<float> l(64, 0.25f), r(64, -0.25f);
        float* io[2] = {l.data(), r.data()};
        while (!stop) {
            Plugin plugin;
            if (!plugin.ready()) return "an instance could not be made";
            plugin.start(44100);
            // Processing is in place and the buffers are not refilled, so each new instance gets
            // what the one before it left there. The result is not checked; this test looks at
            // making, running and releasing.
            plugin.process(io, io, 64);
            plugin.stop();
        }
        return {};
    };
    for (const std::string& problem : runTogether({maker, maker, maker})) EXPECT_EQ(problem, "");
}

}  // namespace
}  // namespace ferrowind::testing
