// Threads as LV2 hosts use them: the audio class (connect_port, run) on one
// thread while a control thread writes the control ports' values, as hosts'
// interface threads do; and whole instance lives (instantiate, activate, run,
// deactivate, cleanup) on several threads at once, which the LV2
// specification allows for different instances. Run under ThreadSanitizer in
// CI: no data race may be reported, and every output sample is finite.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "concurrency.h"
#include "lv2_host.h"

namespace ferrowind::testing {
namespace {

std::string runBlock(Lv2Instance& plugin, std::vector<float>& l, std::vector<float>& r, std::mt19937& rng) {
    std::uniform_real_distribution<float> full(-1.0f, 1.0f);
    for (std::size_t i = 0; i < l.size(); ++i) l[i] = r[i] = full(rng);
    plugin.connectAudio(l.data(), r.data(), l.data(), r.data());
    plugin.run(static_cast<std::uint32_t>(l.size()));
    for (float v : l)
        if (!std::isfinite(v)) return "run gave " + std::to_string(v);
    return {};
}

TEST(Threads, Lv2RunWhileTheHostWritesControlValues) {
    Lv2Instance plugin(48000);
    ASSERT_NE(plugin.handle, nullptr);
    plugin.activate();
    auto audio = [&plugin](const std::atomic<bool>& stop) -> std::string {
        std::vector<float> l(256), r(256);
        std::mt19937 rng(1);
        while (!stop)
            if (std::string problem = runBlock(plugin, l, r, rng); !problem.empty()) return problem;
        return {};
    };
    // The host's side: whole 32-bit stores into the port buffers.
    auto interface = [&plugin](const std::atomic<bool>& stop) -> std::string {
        std::mt19937 rng(2);
        while (!stop)
            std::atomic_ref<float>(plugin.controls[rng() % kParameterCount])
                .store(float(rng() % 17) / 16.0f, std::memory_order_relaxed);
        return {};
    };
    for (const std::string& problem : runTogether({audio, interface})) EXPECT_EQ(problem, "");
    plugin.deactivate();
}

TEST(Threads, Lv2InstancesLiveOnSeveralThreadsAtOnce) {
    auto lives = [](unsigned seed) {
        return [seed](const std::atomic<bool>& stop) -> std::string {
            std::mt19937 rng(seed);
            std::vector<float> l(128), r(128);
            while (!stop) {
                Lv2Instance plugin(rng() % 2 ? 44100.0 : 96000.0);
                if (plugin.handle == nullptr) return "instantiate gave no instance";
                plugin.controls[rng() % kParameterCount] = 1.0f;
                plugin.activate();
                for (int block = 0; block < 4; ++block)
                    if (std::string problem = runBlock(plugin, l, r, rng); !problem.empty()) return problem;
                plugin.deactivate();
            }
            return {};
        };
    };
    for (const std::string& problem : runTogether({lives(3), lives(4), lives(5), lives(6)})) EXPECT_EQ(problem, "");
}

}  // namespace
}  // namespace ferrowind::testing
