// The CLAP module used from two threads at once as a CLAP host uses it: the
// audio thread processes blocks carrying parameter events while the main
// thread reads the values and their texts, converts texts back, and saves
// and loads the state, for a bounded time. No data race may be reported,
// and every value the main thread sees must be one that some event or state
// stored (values as stored: limited into 0..1).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "clap_test_host.h"
#include "concurrency.h"

namespace ferrowind::testing {
namespace {

TEST(Threads, ClapProcessingWithEventsWhileTheMainThreadReadsAndRestores) {
    ClapInstance plugin;
    ASSERT_TRUE(plugin.activate(48000, 1, 256));
    std::set<std::string> texts;  // every text a stored sixteenth shows
    for (int k = 0; k <= 16; ++k) {
        char text[CLAP_NAME_SIZE];
        ASSERT_TRUE(plugin.params->value_to_text(plugin.plugin, 0, k / 16.0, text, sizeof text));
        texts.insert(text);
    }
    std::atomic<bool> stop{false};
    std::string audioProblem, mainProblem;

    std::thread audio([&] {
        std::vector<float> l(256), r(256);
        float* io[2] = {l.data(), r.data()};
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> full(-1.0f, 1.0f);
        EventList events;
        while (!stop && audioProblem.empty()) {
            events.clear();
            for (int n = 0; n < 4; ++n) events.parameter(rng() % 256, rng() % 10, writtenValue<double>(rng));
            for (int i = 0; i < 256; ++i) l[i] = r[i] = full(rng);
            if (plugin.process(io, io, 256, events) != CLAP_PROCESS_CONTINUE) audioProblem = "process failed";
            for (float v : l)
                if (!std::isfinite(v)) audioProblem = "processing gave " + std::to_string(v);
        }
    });

    std::mt19937 rng(2);
    const auto end = std::chrono::steady_clock::now() + kRunTime;
    while (std::chrono::steady_clock::now() < end && mainProblem.empty()) {
        const clap_id id = rng() % 10;
        const double v = plugin.value(id);
        if (!isSixteenth(v) && v != 0.5) mainProblem = "get_value read " + std::to_string(v) + ", which nobody stored";
        char text[CLAP_NAME_SIZE];
        plugin.params->value_to_text(plugin.plugin, id, v, text, sizeof text);
        if (texts.count(text) == 0) mainProblem = std::string("the text ") + text + " shows no stored value";
        double back = -1.0;
        if (!plugin.params->text_to_value(plugin.plugin, id, text, &back) || back != v)
            mainProblem = std::string("the text ") + text + " read back as " + std::to_string(back);

        const std::vector<unsigned char> saved = plugin.save();
        if (saved.size() != 40) mainProblem = "the state was not 40 bytes";
        for (std::size_t i = 0; i + 4 <= saved.size(); i += 4) {
            float f;
            std::memcpy(&f, &saved[i], 4);
            if (!isSixteenth(f) && f != 0.5f) mainProblem = "the state held " + std::to_string(f) + ", which nobody stored";
        }
        std::vector<unsigned char> state(40);
        for (std::size_t i = 0; i < 40; i += 4) {
            const float f = float(rng() % 17) / 16.0f;
            std::memcpy(&state[i], &f, 4);
        }
        if (!plugin.load(state)) mainProblem = "a good state was refused";
    }
    stop = true;
    audio.join();
    EXPECT_EQ(audioProblem, "");
    EXPECT_EQ(mainProblem, "");
    plugin.deactivate();
}

}  // namespace
}  // namespace ferrowind::testing
