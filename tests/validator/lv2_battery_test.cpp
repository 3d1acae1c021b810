// The validator battery, LV2 half: what a strict host or validator does to
// an LV2 effect, through the bundle's lv2_descriptor only. Every output
// sample must pass the shared output check (finite, normal or zero, within
// the bound battery.h explains), and (outside the sanitizer builds) nothing
// may be allocated by connect_port, run, activate or deactivate.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "battery.h"
#include "lv2_host.h"
#include "support/output_check.h"
#if FERROWIND_COUNT_HEAP
#include "support/heap_counter.h"
#endif

namespace ferrowind::testing {
namespace {

// Both channels of one width, with a run's wiring of the plug-in's ports.
struct Lv2Buffers {
    std::vector<float> in[2], out[2];
    explicit Lv2Buffers(std::size_t frames) {
        for (int c = 0; c < 2; ++c) {
            in[c].assign(frames, 0.0f);
            out[c].assign(frames, 0.0f);
        }
    }
};

// Fills the inputs, runs, and checks every connected output.
void runChecked(Lv2Instance& plugin, Lv2Buffers& b, int frames, InputKind kind, std::mt19937& rng, bool inPlace,
                unsigned unconnected, const std::string& where) {
    for (auto& channel : b.in) {
        channel.resize(static_cast<std::size_t>(frames));
        fillInput(channel, kind, rng);
    }
    for (auto& channel : b.out) channel.resize(static_cast<std::size_t>(frames));
    std::vector<float>* outputs = inPlace ? b.in : b.out;
    plugin.connectAudio(unconnected & 1 ? nullptr : b.in[0].data(), unconnected & 2 ? nullptr : b.in[1].data(),
                        unconnected & 4 ? nullptr : outputs[0].data(), unconnected & 8 ? nullptr : outputs[1].data());
    plugin.run(static_cast<std::uint32_t>(frames));
    for (int c = 0; c < 2; ++c) {
        if (unconnected & (4u << c)) continue;
        const std::string bad = badSample(outputs[c], c == 0 ? "left" : "right");
        ASSERT_EQ(bad, "") << where << ", " << nameOf(kind);
    }
}

TEST(Lv2Battery, InstantiatesAndCleansUpAThousandInstances) {
    Lv2Buffers buffers(32);
    std::mt19937 rng(1);
    for (int i = 0; i < 1000; ++i) {
        Lv2Instance plugin(kRates[i % 10], i % 2 == 0 ? kNoFeatures : nullptr);
        ASSERT_NE(plugin.handle, nullptr) << "instance " << i;
        plugin.activate();
        runChecked(plugin, buffers, 32, InputKind::Noise, rng, i % 3 == 0, 0, "instance " + std::to_string(i));
        plugin.deactivate();
    }
}

TEST(Lv2Battery, WhiteNoiseAtCommonRatesAndBlockSizes) {
    std::mt19937 rng(2);
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        for (int block : {64, 128, 256, 512, 1024}) {
            Lv2Instance plugin(rate);
            plugin.activate();
            Lv2Buffers buffers(static_cast<std::size_t>(block));
            const std::string where = std::to_string(int(rate)) + " Hz, blocks of " + std::to_string(block);
            for (int done = 0; done < int(rate) / 2; done += block)
                runChecked(plugin, buffers, block, InputKind::Noise, rng, done % 3 == 0, 0, where);
        }
    }
}

// A value for a control port, as a careless or hostile host writes it: the
// ends of the range often (they change the stage count and the trim most),
// and now and then one outside it or not a number at all.
float hostValue(std::mt19937& rng) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    switch (rng() % 10) {
        case 0: return 0.0f;
        case 1: return 1.0f;
        case 2: return std::numeric_limits<float>::quiet_NaN();
        case 3: return rng() % 2 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
        case 4: return rng() % 2 ? -0.25f : 4.0f;
        default: return unit(rng);
    }
}

// The hostile session: every block size from 0 to 64 and the powers of two
// up to 8192; the rate changed (through a new instance, as LV2 fixes it at
// instantiation) now and then; control values changed every block;
// deactivate and activate at random points; ports run in place, apart, or
// left unconnected for a block; for each kind of input.
void hostileSession(InputKind kind, unsigned seed) {
    std::mt19937 rng(seed);
#if FERROWIND_COUNT_HEAP
    {
        HeapWindow window;
        Lv2Instance probe(44100);
        ASSERT_GT(window.allocations(), 0) << "instantiating took no counted block: the counting is blind";
    }
    long processingAllocations = 0;
#endif
    double rate = 44100.0;
    auto plugin = std::make_unique<Lv2Instance>(rate);
    plugin->activate();
    Lv2Buffers buffers(8192);
    for (int frames : batteryBlockSizes()) {
        if (rng() % 4 == 0) {
            rate = kRates[rng() % std::size(kRates)];
            plugin.reset();
            plugin = std::make_unique<Lv2Instance>(rate);
            plugin->activate();
        }
        const std::string where = "block of " + std::to_string(frames) + " at " + std::to_string(int(rate)) + " Hz";
        const bool inPlace = rng() % 3 == 0;
        const unsigned unconnected = rng() % 6 == 0 ? 1u + rng() % 15 : 0u;
#if FERROWIND_COUNT_HEAP
        for (auto& channel : buffers.in) channel.reserve(8192);
        for (auto& channel : buffers.out) channel.reserve(8192);
        HeapWindow window;
#endif
        for (unsigned n = 1 + rng() % 3; n > 0; --n) plugin->controls[rng() % kParameterCount] = hostValue(rng);
        if (rng() % 10 == 0) {
            plugin->deactivate();
            plugin->activate();
        }
        runChecked(*plugin, buffers, frames, kind, rng, inPlace, unconnected, where);
#if FERROWIND_COUNT_HEAP
        processingAllocations += window.allocations();
#endif
    }
#if FERROWIND_COUNT_HEAP
    EXPECT_EQ(processingAllocations, 0) << "blocks allocated by connect_port, run, activate or deactivate";
#endif
    plugin->deactivate();
}

class Lv2HostileSession : public ::testing::TestWithParam<InputKind> {};

TEST_P(Lv2HostileSession, FloatPath) { hostileSession(GetParam(), 30u + unsigned(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Inputs, Lv2HostileSession, ::testing::ValuesIn(kInputKinds), kindName);

}  // namespace
}  // namespace ferrowind::testing
