// The validator battery, CLAP half: what a strict plug-in validator does to
// an effect, and more, through the module's clap_entry record and the
// records it leads to only. Every output sample must be finite, normal or
// zero, and within the bound of battery.h.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "battery.h"
#include "clap_test_host.h"
#include "core/parameter_table.h"
#include "support/signals.h"
#if FERROWIND_COUNT_HEAP
#include "support/heap_counter.h"
#endif

namespace ferrowind::testing {
namespace {

// Two channels of one width and their pointers, refilled for every block.
template <class T>
struct Channels {
    std::vector<T> channel[2];
    T* pointers[2] = {};

    explicit Channels(std::size_t capacity) {
        for (auto& c : channel) c.reserve(capacity);
    }
    void fill(std::size_t frames, InputKind kind, std::mt19937& rng) {
        for (auto& c : channel) {
            c.resize(frames);
            fillInput(c, kind, rng);
        }
        pointers[0] = channel[0].data();
        pointers[1] = channel[1].data();
    }
};

// One block in place from fresh input, with its events, checked.
template <class T>
void processChecked(ClapInstance& plugin, Channels<T>& buffer, std::uint32_t frames, InputKind kind,
                    std::mt19937& rng, const std::string& where, const EventList& events = noEvents()) {
    buffer.fill(frames, kind, rng);
    ASSERT_EQ(plugin.process(buffer.pointers, buffer.pointers, frames, events), CLAP_PROCESS_CONTINUE) << where;
    for (int c = 0; c < 2; ++c) {
        const std::string bad =
            badSample(std::span<const T>(buffer.channel[c].data(), frames), c == 0 ? "left" : "right");
        ASSERT_EQ(bad, "") << where << ", " << nameOf(kind);
    }
}

using Values = std::array<double, 10>;
Values valuesOf(ClapInstance& plugin) {
    Values v;
    for (clap_id id = 0; id < clap_id(ferrowind::kParameterCount); ++id) v[id] = plugin.value(id);
    return v;
}

TEST(ClapBattery, OpensAndClosesAThousandInstances) {
    Channels<float> buffer(32);
    std::mt19937 rng(1);
    for (int i = 0; i < 1000; ++i) {
        ClapInstance plugin;
        ASSERT_NE(plugin.plugin, nullptr) << "instance " << i;
        ASSERT_TRUE(plugin.initialised) << "instance " << i;
        ASSERT_TRUE(plugin.activate(kRates[i % 10], 1, 32)) << "instance " << i;
        processChecked(plugin, buffer, 32, InputKind::Noise, rng, "instance " + std::to_string(i));
        plugin.deactivate();
    }
}

TEST(ClapBattery, WhiteNoiseAtCommonRatesAndBlockSizes) {
    std::mt19937 rng(2);
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        for (std::uint32_t block : {64u, 128u, 256u, 512u, 1024u}) {
            ClapInstance plugin;
            ASSERT_TRUE(plugin.activate(rate, block, block));
            Channels<float> f(block);
            Channels<double> d(block);
            const std::string where = std::to_string(int(rate)) + " Hz, blocks of " + std::to_string(block);
            for (std::uint32_t done = 0; done < std::uint32_t(rate) / 2; done += block) {
                processChecked(plugin, f, block, InputKind::Noise, rng, where + " (float)");
                processChecked(plugin, d, block, InputKind::Noise, rng, where + " (double)");
            }
        }
    }
}

// State A saved, parameters randomised, A restored: the values read back are
// A's bit for bit, and the next block is processed with them, exactly as by a
// twin instance (same noise words) that was given A value by value.
TEST(ClapBattery, StateGetRandomiseSetCompare) {
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int round = 0; round < 20; ++round) {
        std::srand(1000u + unsigned(round));
        ClapInstance plugin;
        std::srand(1000u + unsigned(round));
        ClapInstance twin;
        for (clap_id id = 0; id < clap_id(ferrowind::kParameterCount); ++id) {
            const double v = unit(rng);
            plugin.set(id, v);
            twin.set(id, v);
        }
        const std::vector<unsigned char> stateA = plugin.save();
        const Values a = valuesOf(plugin);
        for (clap_id id = 0; id < clap_id(ferrowind::kParameterCount); ++id) plugin.set(id, unit(rng));
        ASSERT_TRUE(plugin.load(stateA)) << "round " << round;
        const Values back = valuesOf(plugin);
        for (int i = 0; i < ferrowind::kParameterCount; ++i) ASSERT_EQ(bitsOf(back[i]), bitsOf(a[i])) << "round " << round << ", parameter " << i;
        EXPECT_EQ(plugin.save(), stateA) << "round " << round;

        ASSERT_TRUE(plugin.activate(44100));
        ASSERT_TRUE(twin.activate(44100));
        std::vector<float> l = noiseBlock(50u + unsigned(round), 256), r = noiseBlock(90u + unsigned(round), 256);
        std::vector<float> tl = l, tr = r;
        float* io[2] = {l.data(), r.data()};
        float* twinIo[2] = {tl.data(), tr.data()};
        plugin.process(io, io, 256);
        twin.process(twinIo, twinIo, 256);
        for (std::size_t i = 0; i < 256; ++i)
            ASSERT_TRUE(bitsOf(l[i]) == bitsOf(tl[i]) && bitsOf(r[i]) == bitsOf(tr[i]))
                << "round " << round << ", frame " << i << ": left " << l[i] << " against " << tl[i] << ", right "
                << r[i] << " against " << tr[i];
    }
}

// The hostile session: every block size from 0 to 64 and the powers of two
// up to 8192; the rate changed between blocks (deactivate, activate at the
// new rate); parameter events at random offsets in every block, the ends of
// the range and values beyond it often; state saved and restored, reset,
// processing stopped and started at random points; for each kind of input
// and both paths.
template <class T>
void hostileSession(InputKind kind, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
#if FERROWIND_COUNT_HEAP
    {
        HeapWindow window;
        ClapInstance probe;
        ASSERT_GT(window.allocations(), 0) << "creating an instance took no counted block: the counting is blind";
    }
#endif
    ClapInstance plugin;
    double rate = 44100.0;
    ASSERT_TRUE(plugin.activate(rate, 1, 8192));
    Channels<T> buffer(8192);
    EventList events;
    std::vector<unsigned char> saved = plugin.save();
#if FERROWIND_COUNT_HEAP
    long processingAllocations = 0;
#endif
    for (int frames : batteryBlockSizes()) {
        const std::string where = std::string(sizeof(T) == 4 ? "float" : "double") + " block of " +
                                  std::to_string(frames) + " at " + std::to_string(int(rate)) + " Hz";
        if (rng() % 4 == 0) {
            rate = kRates[rng() % std::size(kRates)];
            plugin.deactivate();
            ASSERT_TRUE(plugin.activate(rate, 1, 8192)) << where;
        }
        events.clear();
        for (unsigned n = rng() % 6; n > 0; --n) {
            const unsigned pick = rng() % 8;
            const double value = pick == 0 ? 0.0 : pick == 1 ? 1.0 : pick == 2 ? 1.0 + unit(rng) : unit(rng);
            const std::uint32_t time = frames == 0 ? 0 : std::uint32_t(rng() % unsigned(frames));
            events.parameter(time, clap_id(rng() % 10), value);
        }
        if (rng() % 8 == 0) saved = plugin.save();
        if (rng() % 8 == 0) {
            ASSERT_TRUE(plugin.load(saved)) << where;
            ASSERT_EQ(plugin.save(), saved) << where << ": the restored state saves otherwise";
        }
        if (rng() % 10 == 0) plugin.plugin->reset(plugin.plugin);
        if (rng() % 10 == 0) {
            plugin.plugin->stop_processing(plugin.plugin);
            ASSERT_TRUE(plugin.plugin->start_processing(plugin.plugin)) << where;
        }
#if FERROWIND_COUNT_HEAP
        HeapWindow window;
#endif
        processChecked(plugin, buffer, std::uint32_t(frames), kind, rng, where, events);
#if FERROWIND_COUNT_HEAP
        processingAllocations += window.allocations();
#endif
        for (clap_id id = 0; id < clap_id(ferrowind::kParameterCount); ++id) {
            const double v = plugin.value(id);
            ASSERT_TRUE(v >= 0.0 && v <= 1.0) << where << ": parameter " << id << " holds " << v;
        }
    }
#if FERROWIND_COUNT_HEAP
    EXPECT_EQ(processingAllocations, 0) << "blocks allocated while processing";
#endif
}

class ClapHostileSession : public ::testing::TestWithParam<InputKind> {};

TEST_P(ClapHostileSession, FloatPath) { hostileSession<float>(GetParam(), 30u + unsigned(GetParam())); }
TEST_P(ClapHostileSession, DoublePath) { hostileSession<double>(GetParam(), 40u + unsigned(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Inputs, ClapHostileSession, ::testing::ValuesIn(kInputKinds), kindName);

}  // namespace
}  // namespace ferrowind::testing
