// The validator battery, VST 2.4 half: what a strict plug-in validator does
// to an effect, and more, through the plug-in's exported entry and its
// dispatcher only. Every output sample must be finite, normal or zero, and
// within the bound of battery.h.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "battery.h"
#include "core/parameter_table.h"
#include "support/vst_test_host.h"
#if FERROWIND_COUNT_HEAP
#include "support/heap_counter.h"
#endif

namespace ferrowind::testing {
namespace {

using Values = ParameterArray;

std::vector<unsigned char> saveChunk(Instance& plugin) {
    const Instance::Chunk chunk = plugin.getChunk();
    EXPECT_EQ(chunk.size, 40);
    return chunk.bytes;
}

Values chunkValues(const std::vector<unsigned char>& chunk) {
    Values v;
    std::memcpy(v.data(), chunk.data(), 40);
    return v;
}

// One block through either path, from freshly filled input, checked.
template <class T>
void processChecked(Instance& plugin, StereoBuffer<T>& buffer, int frames, InputKind kind, std::mt19937& rng,
                    const std::string& where) {
    for (auto& channel : buffer.channel) {
        channel.resize(static_cast<std::size_t>(frames));
        fillInput(channel, kind, rng);
    }
    if constexpr (sizeof(T) == 4)
        plugin.effect->processReplacing(plugin.effect, buffer.update(), buffer.update(), frames);
    else
        plugin.effect->processDoubleReplacing(plugin.effect, buffer.update(), buffer.update(), frames);
    for (int c = 0; c < 2; ++c) {
        const std::string bad = badSample(buffer.channel[c], c == 0 ? "left" : "right");
        ASSERT_EQ(bad, "") << where << ", " << nameOf(kind);
    }
}

TEST(VstBattery, OpensAndClosesAThousandInstances) {
    StereoBuffer<float> buffer(32);
    std::mt19937 rng(1);
    for (int i = 0; i < 1000; ++i) {
        Instance plugin;
        ASSERT_NE(plugin.effect, nullptr) << "instance " << i;
        ASSERT_EQ(plugin.effect->magic, kEffectMagic);
        plugin.dispatch(effOpen);
        plugin.dispatch(effSetSampleRate, 0, 0, nullptr, float(kRates[i % 10]));
        plugin.dispatch(effSetBlockSize, 0, 32);
        plugin.dispatch(effMainsChanged, 0, 1);
        processChecked(plugin, buffer, 32, InputKind::Noise, rng, "instance " + std::to_string(i));
        plugin.dispatch(effMainsChanged, 0, 0);
        ASSERT_EQ(plugin.close(), 1) << "instance " << i;
    }
}

TEST(VstBattery, WhiteNoiseAtCommonRatesAndBlockSizes) {
    std::mt19937 rng(2);
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        for (int block : {64, 128, 256, 512, 1024}) {
            Instance plugin;
            plugin.dispatch(effSetSampleRate, 0, 0, nullptr, float(rate));
            plugin.dispatch(effSetBlockSize, 0, block);
            plugin.dispatch(effMainsChanged, 0, 1);
            StereoBuffer<float> f(block);
            StereoBuffer<double> d(block);
            const std::string where = std::to_string(int(rate)) + " Hz, blocks of " + std::to_string(block);
            for (int done = 0; done < int(rate) / 2; done += block) {
                processChecked(plugin, f, block, InputKind::Noise, rng, where + " (float)");
                processChecked(plugin, d, block, InputKind::Noise, rng, where + " (double)");
            }
        }
    }
}

TEST(VstBattery, SubBlocksWithParameterChanges) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    Instance plugin;
    plugin.dispatch(effMainsChanged, 0, 1);
    StereoBuffer<float> buffer(32);
    for (int sub = 0; sub < 44100 / 32; ++sub) {
        const int changes = int(rng() % 11);
        for (int c = 0; c < changes; ++c) {
            const int index = int(rng() % 10);
            const float value = unit(rng);
            plugin.set(index, value);
            ASSERT_EQ(bitsOf(plugin.get(index)), bitsOf(value)) << "sub-block " << sub;
        }
        processChecked(plugin, buffer, 32, InputKind::Noise, rng, "sub-block " + std::to_string(sub));
    }
}

// State A saved, parameters randomised, A restored: the values read back are
// A's bit for bit, and the next block is processed with them, exactly as by a
// twin instance (same noise words) that was given A value by value.
TEST(VstBattery, StateGetRandomiseSetCompare) {
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int round = 0; round < 20; ++round) {
        std::srand(1000u + unsigned(round));
        Instance plugin;
        std::srand(1000u + unsigned(round));
        Instance twin;
        for (int i = 0; i < ferrowind::kParameterCount; ++i) {
            const float v = unit(rng);
            plugin.set(i, v);
            twin.set(i, v);
        }
        const std::vector<unsigned char> stateA = saveChunk(plugin);
        for (int i = 0; i < ferrowind::kParameterCount; ++i) plugin.set(i, unit(rng));
        plugin.setChunk(stateA);
        const Values a = chunkValues(stateA);
        const Values back = plugin.values();
        for (int i = 0; i < ferrowind::kParameterCount; ++i)
            ASSERT_EQ(bitsOf(back[i]), bitsOf(a[i])) << "round " << round << ", parameter " << i;
        EXPECT_EQ(saveChunk(plugin), stateA) << "round " << round;

        const auto input = StereoBuffer<float>::noise(256, 50u + unsigned(round));
        const auto out = plugin.processed(input);
        const auto expected = twin.processed(input);
        ASSERT_EQ(firstDifference(expected, out), "") << "round " << round;
    }
}

// The hostile session: every block size from 0 to 64 and the powers of two
// up to 8192, the rate changed between blocks, parameters automated every
// block, state saved and restored and the plug-in suspended and resumed at
// random points, for each kind of input and both paths.
template <class T>
void hostileSession(InputKind kind, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
#if FERROWIND_COUNT_HEAP
    {
        HeapWindow window;
        Instance probe;
        ASSERT_GT(window.allocations(), 0) << "creating an instance took no counted block: the counting is blind";
    }
#endif
    Instance plugin;
    plugin.dispatch(effOpen);
    plugin.dispatch(effMainsChanged, 0, 1);
    StereoBuffer<T> buffer(8192);
    std::vector<unsigned char> saved = saveChunk(plugin);
    double rate = 44100.0;
#if FERROWIND_COUNT_HEAP
    long processingAllocations = 0;
#endif
    for (int frames : batteryBlockSizes()) {
        const std::string where = std::string(sizeof(T) == 4 ? "float" : "double") + " block of " +
                                  std::to_string(frames) + " at " + std::to_string(int(rate)) + " Hz";
        if (rng() % 4 == 0) {
            rate = kRates[rng() % std::size(kRates)];
            plugin.dispatch(effSetSampleRate, 0, 0, nullptr, float(rate));
        }
        for (unsigned n = rng() % 4; n > 0; --n) {
            // The ends of the range come up often: they change the stage count and the trim most.
            const unsigned pick = rng() % 6;
            plugin.set(int(rng() % 10), pick == 0 ? 0.0f : pick == 1 ? 1.0f : unit(rng));
        }
        if (rng() % 8 == 0) saved = saveChunk(plugin);
        if (rng() % 8 == 0) {
            plugin.setChunk(saved);
            const Values a = chunkValues(saved), back = plugin.values();
            for (int i = 0; i < ferrowind::kParameterCount; ++i) ASSERT_EQ(bitsOf(back[i]), bitsOf(a[i])) << where << ", parameter " << i;
        }
        if (rng() % 10 == 0) {
            plugin.dispatch(effMainsChanged, 0, 0);
            plugin.dispatch(effSetBlockSize, 0, frames);
            plugin.dispatch(effMainsChanged, 0, 1);
        }
#if FERROWIND_COUNT_HEAP
        for (auto& channel : buffer.channel) channel.reserve(8192);
        HeapWindow window;
#endif
        processChecked(plugin, buffer, frames, kind, rng, where);
#if FERROWIND_COUNT_HEAP
        processingAllocations += window.allocations();
#endif
    }
#if FERROWIND_COUNT_HEAP
    EXPECT_EQ(processingAllocations, 0) << "blocks allocated while processing";
#endif
    plugin.dispatch(effMainsChanged, 0, 0);
}

class VstHostileSession : public ::testing::TestWithParam<InputKind> {};

TEST_P(VstHostileSession, FloatPath) { hostileSession<float>(GetParam(), 10u + unsigned(GetParam())); }
TEST_P(VstHostileSession, DoublePath) { hostileSession<double>(GetParam(), 20u + unsigned(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Inputs, VstHostileSession, ::testing::ValuesIn(kInputKinds), kindName);

}  // namespace
}  // namespace ferrowind::testing
