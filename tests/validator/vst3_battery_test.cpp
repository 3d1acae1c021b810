// The validator battery, VST 3 half: what a strict plug-in validator does to
// an effect, and more, through the module's entries, its factory and the
// interfaces only. Every output sample must be finite, normal or zero, and
// within the bound of battery.h.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <random>
#include <span>
#include <vector>

#include "battery.h"
#include "core/parameter_table.h"
#include "support/signals.h"
#include "vst3_host.h"
#if FERROWIND_COUNT_HEAP
#include "support/heap_counter.h"
#endif

namespace ferrowind::testing {
namespace {

using namespace vst3;

using Values = std::array<float, 10>;

std::vector<unsigned char> saveState(Plugin& plugin) {
    MemoryStream stream;
    EXPECT_EQ(plugin.component->getState(&stream), kResultOk);
    EXPECT_EQ(stream.bytes.size(), 40u);
    return stream.bytes;
}

void restoreState(Plugin& plugin, const std::vector<unsigned char>& bytes) {
    MemoryStream stream(bytes);
    EXPECT_EQ(plugin.component->setState(&stream), kResultOk);
    stream.position = 0;
    EXPECT_EQ(plugin.controller->setComponentState(&stream), kResultOk);
}

Values valuesOf(const std::vector<unsigned char>& state) {
    Values v{};
    std::memcpy(v.data(), state.data(), 40);
    return v;
}

// Two channels of one width, sized for the largest block.
template <class T>
struct Buffers {
    std::vector<T> channel[2];
    T* pointers[2] = {};
    explicit Buffers(std::size_t frames) {
        for (auto& c : channel) c.reserve(frames);
        pointers[0] = channel[0].data();
        pointers[1] = channel[1].data();
    }
};

// One block through either path, from freshly filled input, in place, with
// the given changes; checked.
template <class T>
void processChecked(Plugin& plugin, Buffers<T>& buffer, int frames, int channels, InputKind kind, std::mt19937& rng,
                    IParameterChanges* changes, const std::string& where) {
    for (int c = 0; c < channels; ++c) {
        buffer.channel[c].resize(static_cast<std::size_t>(frames));  // within the capacity: no allocation
        fillInput(buffer.channel[c], kind, rng);
    }
    ASSERT_EQ(plugin.process(buffer.pointers, buffer.pointers, frames, channels, changes), kResultOk) << where;
    for (int c = 0; c < channels; ++c) {
        const std::string bad = badSample(std::span<const T>(buffer.channel[c]), c == 0 ? "left" : "right");
        ASSERT_EQ(bad, "") << where << ", " << nameOf(kind);
    }
}

// A block's worth of random automation: a few parameters, a few points each,
// the ends of the range often (they change the stage count and the trim
// most), offsets anywhere in the block and now and then past it.
void randomChanges(ParameterChanges& changes, int frames, std::mt19937& rng) {
    changes.clear();
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (unsigned n = rng() % 4; n > 0; --n) {
        ParamValueQueue& q = changes.addQueue(ParamID(rng() % 10));
        int32 offset = 0;
        for (unsigned p = 1 + rng() % 3; p > 0; --p) {
            offset += int32(rng() % unsigned(frames + 2));
            const unsigned pick = rng() % 6;
            q.points.emplace_back(offset, pick == 0 ? 0.0 : pick == 1 ? 1.0 : unit(rng));
        }
    }
}

TEST(Vst3Battery, OpensAndClosesAThousandInstances) {
    Buffers<float> buffer(32);
    std::mt19937 rng(1);
    for (int i = 0; i < 1000; ++i) {
        Plugin plugin;
        ASSERT_TRUE(plugin.ready()) << "instance " << i << ": " << vst3Module().error();
        plugin.start(kRates[i % 10]);
        processChecked(plugin, buffer, 32, 2, InputKind::Noise, rng, nullptr, "instance " + std::to_string(i));
        plugin.stop();
    }
}

TEST(Vst3Battery, WhiteNoiseAtCommonRatesAndBlockSizes) {
    std::mt19937 rng(2);
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        for (int block : {64, 128, 256, 512, 1024}) {
            Plugin plugin;
            plugin.start(rate, kSample64);
            Buffers<float> f{std::size_t(block)};
            Buffers<double> d{std::size_t(block)};
            const std::string where = std::to_string(int(rate)) + " Hz, blocks of " + std::to_string(block);
            for (int done = 0; done < int(rate) / 2; done += block) {
                processChecked(plugin, f, block, 2, InputKind::Noise, rng, nullptr, where + " (float)");
                processChecked(plugin, d, block, 2, InputKind::Noise, rng, nullptr, where + " (double)");
            }
        }
    }
}

// Automation in every sub-block; afterwards the state holds each queue's
// last value (limited as stored).
TEST(Vst3Battery, SubBlocksWithParameterChanges) {
    std::mt19937 rng(3);
    Plugin plugin;
    plugin.start(44100);
    Buffers<float> buffer(32);
    ParameterChanges changes;
    Values last{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    for (int sub = 0; sub < 44100 / 32; ++sub) {
        randomChanges(changes, 32, rng);
        // The point taken last: the latest in time, then the latest queue.
        std::array<long long, 10> when;
        when.fill(-1);
        for (std::size_t q = 0; q < changes.queues.size(); ++q)
            for (const auto& [offset, value] : changes.queues[q].points) {
                const long long key = (long long)(std::max(offset, 0)) * 1000 + (long long)q;
                const ParamID id = changes.queues[q].id;
                if (key >= when[id]) {
                    when[id] = key;
                    last[id] = value > 1.0 ? 1.0f : float(value);
                }
            }
        processChecked(plugin, buffer, 32, 2, InputKind::Noise, rng, &changes, "sub-block " + std::to_string(sub));
        const Values now = valuesOf(saveState(plugin));
        for (int i = 0; i < ferrowind::kParameterCount; ++i) ASSERT_EQ(bitsOf(now[i]), bitsOf(last[i])) << "sub-block " << sub << ", parameter " << i;
    }
}

// State A saved, parameters automated away, A restored: the state read back
// is A's bit for bit, and the next block is processed with it, exactly as by
// a twin instance (same noise words) that was given A.
TEST(Vst3Battery, StateGetRandomiseSetCompare) {
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int round = 0; round < 20; ++round) {
        std::srand(1000u + unsigned(round));
        Plugin plugin;
        std::srand(1000u + unsigned(round));
        Plugin twin;
        ParameterChanges changes;
        for (ParamID id = 0; id < ParamID(ferrowind::kParameterCount); ++id) changes.add(id, 0, unit(rng));
        ASSERT_EQ(plugin.flush(&changes), kResultOk);
        const std::vector<unsigned char> stateA = saveState(plugin);
        changes.clear();
        for (ParamID id = 0; id < ParamID(ferrowind::kParameterCount); ++id) changes.add(id, 0, unit(rng));
        ASSERT_EQ(plugin.flush(&changes), kResultOk);
        restoreState(plugin, stateA);
        restoreState(twin, stateA);
        ASSERT_EQ(saveState(plugin), stateA) << "round " << round;
        for (ParamID id = 0; id < ParamID(ferrowind::kParameterCount); ++id)
            ASSERT_EQ(float(plugin.controller->getParamNormalized(id)), valuesOf(stateA)[id]) << "round " << round;

        Buffers<float> a(256), b(256);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i) a.channel[c][std::size_t(i)] = b.channel[c][std::size_t(i)] = float(rng() % 1000) / 1000.0f;
        plugin.process(a.pointers, a.pointers, 256);
        twin.process(b.pointers, b.pointers, 256);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ(bitsOf(a.channel[c][std::size_t(i)]), bitsOf(b.channel[c][std::size_t(i)]))
                    << "round " << round << ", frame " << i << (c == 0 ? " left" : " right");
    }
}

// The hostile session: every block size from 0 to 64 and the powers of two
// up to 8192, the rate changed between blocks (through a new setup, while
// inactive or, as some hosts do, while active), automation every block,
// state saved and restored, calls without samples, stereo and mono
// arrangements, and activation switched at random points, for each kind of
// input and both paths.
template <class T>
void hostileSession(InputKind kind, unsigned seed) {
    std::mt19937 rng(seed);
#if FERROWIND_COUNT_HEAP
    {
        HeapWindow window;
        Plugin probe;
        ASSERT_GT(window.allocations(), 0) << "creating an instance took no counted block: the counting is blind";
    }
#endif
    Plugin plugin;
    ASSERT_TRUE(plugin.ready()) << vst3Module().error();
    const int32 size = sizeof(T) == 4 ? kSample32 : kSample64;
    plugin.start(44100, size);
    Buffers<T> buffer(8192);
    ParameterChanges changes;
    std::vector<unsigned char> saved = saveState(plugin);
    double rate = 44100.0;
    int channels = 2;
#if FERROWIND_COUNT_HEAP
    long processingAllocations = 0;
#endif
    for (int frames : batteryBlockSizes()) {
        const std::string where = std::string(sizeof(T) == 4 ? "float" : "double") + " block of " +
                                  std::to_string(frames) + " at " + std::to_string(int(rate)) + " Hz, " +
                                  (channels == 1 ? "mono" : "stereo");
        if (rng() % 4 == 0) {
            rate = kRates[rng() % std::size(kRates)];
            const bool whileActive = rng() % 2 == 0;
            if (!whileActive) plugin.stop();
            plugin.setup(rate, size, 8192, rng() % 3 == 0 ? kOffline : kRealtime);
            if (!whileActive) {
                plugin.component->setActive(1);
                plugin.processor->setProcessing(1);
            }
        }
        if (rng() % 12 == 0) {
            plugin.stop();
            channels = 3 - channels;
            SpeakerArrangement a = channels == 1 ? kMono : kStereo;
            ASSERT_EQ(plugin.processor->setBusArrangements(&a, 1, &a, 1), kResultTrue) << where;
            plugin.component->setActive(1);
            plugin.processor->setProcessing(1);
        }
        if (rng() % 8 == 0) saved = saveState(plugin);
        if (rng() % 8 == 0) {
            restoreState(plugin, saved);
            ASSERT_EQ(saveState(plugin), saved) << where;
        }
        if (rng() % 10 == 0) {
            randomChanges(changes, 64, rng);
            ASSERT_EQ(plugin.flush(&changes), kResultOk) << where;
        }
        if (rng() % 10 == 0) {
            plugin.processor->setProcessing(0);
            plugin.processor->setProcessing(1);
        }
        randomChanges(changes, frames, rng);
#if FERROWIND_COUNT_HEAP
        HeapWindow window;
#endif
        processChecked(plugin, buffer, frames, channels, kind, rng, &changes, where);
#if FERROWIND_COUNT_HEAP
        processingAllocations += window.allocations();
#endif
    }
#if FERROWIND_COUNT_HEAP
    EXPECT_EQ(processingAllocations, 0) << "blocks allocated while processing";
#endif
    plugin.stop();
}

class Vst3HostileSession : public ::testing::TestWithParam<InputKind> {};

TEST_P(Vst3HostileSession, FloatPath) { hostileSession<float>(GetParam(), 30u + unsigned(GetParam())); }
TEST_P(Vst3HostileSession, DoublePath) { hostileSession<double>(GetParam(), 40u + unsigned(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Inputs, Vst3HostileSession, ::testing::ValuesIn(kInputKinds), kindName);

}  // namespace
}  // namespace ferrowind::testing
