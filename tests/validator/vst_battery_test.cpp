// The validator battery's VST 2.4 driver (battery_suite.h): the plug-in through its
// exported entry and its dispatcher only.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "battery_suite.h"
#include "core/parameter_table.h"
#include "support/vst_test_host.h"

namespace ferrowind::testing {
namespace {

class VstDriver {
public:
    static constexpr DriverFacts kFacts = {"Vst", true, {10u, 20u}, "while processing"};
    using Values = ParameterArray;

    VstDriver(Thousandth, int i) {
        if (plugin_.effect == nullptr) return;
        plugin_.dispatch(effOpen);
        plugin_.dispatch(effSetSampleRate, 0, 0, nullptr, float(kRates[i % 10]));
        plugin_.dispatch(effSetBlockSize, 0, 32);
        plugin_.dispatch(effMainsChanged, 0, 1);
    }
    void closeThousandth(int i) {
        plugin_.dispatch(effMainsChanged, 0, 0);
        ASSERT_EQ(plugin_.close(), 1) << "instance " << i;
    }
    VstDriver(WhiteNoise, double rate, int block) {
        plugin_.dispatch(effSetSampleRate, 0, 0, nullptr, float(rate));
        plugin_.dispatch(effSetBlockSize, 0, block);
        plugin_.dispatch(effMainsChanged, 0, 1);
    }
    template <class T>
    explicit VstDriver(Hostile<T>) {
        plugin_.dispatch(effOpen);
        plugin_.dispatch(effMainsChanged, 0, 1);
        saved_ = saveChunk();
    }
    VstDriver() = default;

    void expectOpen() {
        ASSERT_NE(plugin_.effect, nullptr);
        ASSERT_EQ(plugin_.effect->magic, kEffectMagic);
    }

    // One block through either path, from freshly filled input, checked.
    template <class T>
    void process(int frames, InputKind kind, std::mt19937& rng, const std::string& where, int = 0) {
        BatteryChannels<T>& buffer = buffers_.of<T>();
        buffer.fill(frames, kind, rng);
        if constexpr (sizeof(T) == 4)
            plugin_.effect->processReplacing(plugin_.effect, buffer.pointers, buffer.pointers, frames);
        else
            plugin_.effect->processDoubleReplacing(plugin_.effect, buffer.pointers, buffer.pointers, frames);
        ASSERT_EQ(buffer.bad(frames), "") << where << ", " << nameOf(kind);
    }

    static void probe() { Instance probe; }

    // Every block size from 0 to 64 and the powers of two up to 8192, the
    // rate changed between blocks, parameters automated every block, state
    // saved and restored and the plug-in suspended and resumed at random
    // points.
    template <class T>
    void disturb(int frames, InputKind, std::mt19937& rng, std::string& where) {
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        where = std::string(sizeof(T) == 4 ? "float" : "double") + " block of " + std::to_string(frames) + " at " +
                std::to_string(int(rate_)) + " Hz";
        if (rng() % 4 == 0) {
            rate_ = kRates[rng() % std::size(kRates)];
            plugin_.dispatch(effSetSampleRate, 0, 0, nullptr, float(rate_));
        }
        for (unsigned n = rng() % 4; n > 0; --n) {
            // The ends of the range come up often: they change the stage count and the trim most.
            const unsigned pick = rng() % 6;
            plugin_.set(int(rng() % kParameterCount), pick == 0 ? 0.0f : pick == 1 ? 1.0f : unit(rng));
        }
        if (rng() % 8 == 0) saved_ = saveChunk();
        if (rng() % 8 == 0) {
            plugin_.setChunk(saved_);
            const Values a = chunkValues(saved_), back = plugin_.values();
            for (int i = 0; i < ferrowind::kParameterCount; ++i)
                ASSERT_EQ(bitsOf(back[i]), bitsOf(a[i])) << where << ", parameter " << i;
        }
        if (rng() % 10 == 0) {
            plugin_.dispatch(effMainsChanged, 0, 0);
            plugin_.dispatch(effSetBlockSize, 0, frames);
            plugin_.dispatch(effMainsChanged, 0, 1);
        }
    }
    template <class T>
    void processHostile(int frames, InputKind kind, std::mt19937& rng, const std::string& where) {
        process<T>(frames, kind, rng, where);
    }
    void finish() { plugin_.dispatch(effMainsChanged, 0, 0); }

    // The state and automation scenarios (StateAndDoubleBattery).
    void setValues(const std::vector<double>& values) {
        for (int i = 0; i < ferrowind::kParameterCount; ++i) plugin_.set(i, float(values[std::size_t(i)]));
    }
    std::vector<unsigned char> save() { return saveChunk(); }
    void restore(const std::vector<unsigned char>& state) { plugin_.setChunk(state); }
    // The values as the host reads them back.
    std::vector<float> values() {
        const Values v = plugin_.values();
        return std::vector<float>(v.begin(), v.end());
    }
    static std::vector<float> valuesIn(const std::vector<unsigned char>& state) {
        const Values v = chunkValues(state);
        return std::vector<float>(v.begin(), v.end());
    }
    // The twin that must process as this one does: given the same values.
    void giveTwin(VstDriver& twin, const std::vector<double>& values, const std::vector<unsigned char>&) {
        twin.setValues(values);
    }
    void startForComparison() {}
    void processNoise(std::vector<float>& left, std::vector<float>& right) {
        StereoBuffer<float> in(int(left.size()));
        in.channel[0] = left;
        in.channel[1] = right;
        const StereoBuffer<float> out = plugin_.processed(in);
        left = out.channel[0];
        right = out.channel[1];
    }
    // Automation in a sub-block of 32: each value the host sets reads back
    // bit for bit.
    void automateSubBlock(std::mt19937& rng, int sub) {
        if (sub == 0) plugin_.dispatch(effMainsChanged, 0, 1);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const int changes = int(rng() % 11);
        for (int c = 0; c < changes; ++c) {
            const int index = int(rng() % kParameterCount);
            const float value = unit(rng);
            plugin_.set(index, value);
            ASSERT_EQ(bitsOf(plugin_.get(index)), bitsOf(value)) << "sub-block " << sub;
        }
        ASSERT_NO_FATAL_FAILURE(process<float>(32, InputKind::Noise, rng, "sub-block " + std::to_string(sub)));
    }

private:
    std::vector<unsigned char> saveChunk() {
        const Instance::Chunk chunk = plugin_.getChunk();
        EXPECT_EQ(chunk.size, 40);
        return chunk.bytes;
    }
    static Values chunkValues(const std::vector<unsigned char>& chunk) {
        Values v;
        std::memcpy(v.data(), chunk.data(), 40);
        return v;
    }

    Instance plugin_;
    BatteryBuffers buffers_;
    std::vector<unsigned char> saved_;
    double rate_ = 44100.0;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(VstBattery, Battery, VstDriver);
INSTANTIATE_TYPED_TEST_SUITE_P(VstBattery, StateAndDoubleBattery, VstDriver);

}  // namespace ferrowind::testing
