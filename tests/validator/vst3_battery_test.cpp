// The validator battery's VST 3 driver (battery_suite.h): the module through its
// entries, its factory and the interfaces only.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "battery_suite.h"
#include "core/parameter_table.h"
#include "support/signals.h"
#include "vst3_host.h"

namespace ferrowind::testing {
namespace {

class Vst3Driver {
public:
    static constexpr DriverFacts kFacts = {"Vst3", true, {30u, 40u}, "while processing"};

    Vst3Driver(Thousandth, int i) {
        if (plugin_.ready()) plugin_.start(kRates[i % 10]);
    }
    void closeThousandth(int) { plugin_.stop(); }
    Vst3Driver(WhiteNoise, double rate, int) { plugin_.start(rate, vst3::kSample64); }
    template <class T>
    explicit Vst3Driver(Hostile<T>) : size_(sizeof(T) == 4 ? vst3::kSample32 : vst3::kSample64) {
        if (!plugin_.ready()) return;
        plugin_.start(44100, size_);
        saved_ = saveState();
    }
    Vst3Driver() = default;

    void expectOpen() { ASSERT_TRUE(plugin_.ready()) << vst3Module().error(); }

    // One block through either path, from freshly filled input, in place,
    // with the changes given; checked.
    template <class T>
    void process(int frames, InputKind kind, std::mt19937& rng, const std::string& where, int = 0,
                 vst3::IParameterChanges* changes = nullptr) {
        BatteryChannels<T>& buffer = buffers_.of<T>();
        buffer.fill(frames, kind, rng, channels_);
        ASSERT_EQ(plugin_.process(buffer.pointers, buffer.pointers, frames, channels_, changes), vst3::kResultOk)
            << where;
        ASSERT_EQ(buffer.bad(frames, channels_), "") << where << ", " << nameOf(kind);
    }

    static void probe() { Plugin probe; }

    // The rate changed between blocks (through a new setup, while inactive
    // or, as some hosts do, while active), automation every block, state
    // saved and restored, calls without samples, stereo and mono
    // arrangements, and activation switched at random points.
    template <class T>
    void disturb(int frames, InputKind, std::mt19937& rng, std::string& where) {
        using namespace vst3;
        where = std::string(sizeof(T) == 4 ? "float" : "double") + " block of " + std::to_string(frames) + " at " +
                std::to_string(int(rate_)) + " Hz, " + (channels_ == 1 ? "mono" : "stereo");
        if (rng() % 4 == 0) {
            rate_ = kRates[rng() % std::size(kRates)];
            const bool whileActive = rng() % 2 == 0;
            if (!whileActive) plugin_.stop();
            plugin_.setup(rate_, size_, 8192, rng() % 3 == 0 ? kOffline : kRealtime);
            if (!whileActive) {
                plugin_.component->setActive(1);
                plugin_.processor->setProcessing(1);
            }
        }
        if (rng() % 12 == 0) {
            plugin_.stop();
            channels_ = 3 - channels_;
            SpeakerArrangement a = channels_ == 1 ? kMono : kStereo;
            ASSERT_EQ(plugin_.processor->setBusArrangements(&a, 1, &a, 1), kResultTrue) << where;
            plugin_.component->setActive(1);
            plugin_.processor->setProcessing(1);
        }
        if (rng() % 8 == 0) saved_ = saveState();
        if (rng() % 8 == 0) {
            restoreState(saved_);
            ASSERT_EQ(saveState(), saved_) << where;
        }
        if (rng() % 10 == 0) {
            randomChanges(changes_, 64, rng);
            ASSERT_EQ(plugin_.flush(&changes_), kResultOk) << where;
        }
        if (rng() % 10 == 0) {
            plugin_.processor->setProcessing(0);
            plugin_.processor->setProcessing(1);
        }
        randomChanges(changes_, frames, rng);
    }
    template <class T>
    void processHostile(int frames, InputKind kind, std::mt19937& rng, const std::string& where) {
        process<T>(frames, kind, rng, where, 0, &changes_);
    }
    void finish() { plugin_.stop(); }

    // The state and automation scenarios (StateAndDoubleBattery).
    void setValues(const std::vector<double>& values) {
        ParameterChanges changes;
        for (vst3::ParamID id = 0; id < vst3::ParamID(ferrowind::kParameterCount); ++id)
            changes.add(id, 0, values[id]);
        ASSERT_EQ(plugin_.flush(&changes), vst3::kResultOk);
    }
    std::vector<unsigned char> save() { return saveState(); }
    void restore(const std::vector<unsigned char>& state) { restoreState(state); }
    // The values as the controller holds them, which must be the state's.
    std::vector<float> values() {
        std::vector<float> v;
        for (vst3::ParamID id = 0; id < vst3::ParamID(ferrowind::kParameterCount); ++id)
            v.push_back(float(plugin_.controller->getParamNormalized(id)));
        return v;
    }
    static std::vector<float> valuesIn(const std::vector<unsigned char>& state) {
        std::vector<float> v(std::size_t(ferrowind::kParameterCount));
        std::memcpy(v.data(), state.data(), 4 * v.size());
        return v;
    }
    // The twin is given the saved state, as a host restoring a session does.
    void giveTwin(Vst3Driver& twin, const std::vector<double>&, const std::vector<unsigned char>& state) {
        twin.restoreState(state);
    }
    void startForComparison() {}
    void processNoise(std::vector<float>& left, std::vector<float>& right) {
        float* io[2] = {left.data(), right.data()};
        plugin_.process(io, io, vst3::int32(left.size()));
    }
    // Automation in every sub-block of 32; afterwards the state holds each
    // queue's last value (limited as stored).
    void automateSubBlock(std::mt19937& rng, int sub) {
        if (sub == 0) plugin_.start(44100);
        randomChanges(changes_, 32, rng);
        // The point taken last: the latest in time, then the latest queue.
        std::vector<long long> when(std::size_t(ferrowind::kParameterCount), -1);
        for (std::size_t q = 0; q < changes_.queues.size(); ++q)
            for (const auto& [offset, value] : changes_.queues[q].points) {
                const long long key = (long long)(std::max(offset, 0)) * 1000 + (long long)q;
                const vst3::ParamID id = changes_.queues[q].id;
                if (key >= when[id]) {
                    when[id] = key;
                    last_[id] = value > 1.0 ? 1.0f : float(value);
                }
            }
        ASSERT_NO_FATAL_FAILURE(
            process<float>(32, InputKind::Noise, rng, "sub-block " + std::to_string(sub), 0, &changes_));
        const std::vector<float> now = valuesIn(saveState());
        for (int i = 0; i < ferrowind::kParameterCount; ++i)
            ASSERT_EQ(bitsOf(now[std::size_t(i)]), bitsOf(last_[std::size_t(i)]))
                << "sub-block " << sub << ", parameter " << i;
    }

private:
    std::vector<unsigned char> saveState() {
        MemoryStream stream;
        EXPECT_EQ(plugin_.component->getState(&stream), vst3::kResultOk);
        EXPECT_EQ(stream.bytes.size(), 40u);
        return stream.bytes;
    }
    void restoreState(const std::vector<unsigned char>& bytes) {
        MemoryStream stream(bytes);
        EXPECT_EQ(plugin_.component->setState(&stream), vst3::kResultOk);
        stream.position = 0;
        EXPECT_EQ(plugin_.controller->setComponentState(&stream), vst3::kResultOk);
    }

    // A block's worth of random automation: a few parameters, a few points
    // each, the ends of the range often (they change the stage count and the
    // trim most), offsets anywhere in the block and now and then past it.
    static void randomChanges(ParameterChanges& changes, int frames, std::mt19937& rng) {
        changes.clear();
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (unsigned n = rng() % 4; n > 0; --n) {
            ParamValueQueue& q = changes.addQueue(vst3::ParamID(rng() % kParameterCount));
            vst3::int32 offset = 0;
            for (unsigned p = 1 + rng() % 3; p > 0; --p) {
                offset += vst3::int32(rng() % unsigned(frames + 2));
                const unsigned pick = rng() % 6;
                q.points.emplace_back(offset, pick == 0 ? 0.0 : pick == 1 ? 1.0 : unit(rng));
            }
        }
    }

    Plugin plugin_;
    vst3::int32 size_ = vst3::kSample32;
    double rate_ = 44100.0;
    int channels_ = 2;
    ParameterChanges changes_;
    std::vector<unsigned char> saved_;
    std::vector<float> last_ = std::vector<float>(std::size_t(ferrowind::kParameterCount), 0.5f);
    BatteryBuffers buffers_;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Vst3Battery, Battery, Vst3Driver);
INSTANTIATE_TYPED_TEST_SUITE_P(Vst3Battery, StateAndDoubleBattery, Vst3Driver);

}  // namespace ferrowind::testing
