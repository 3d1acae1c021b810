// The validator battery as one suite: what a strict plug-in validator does
// to an effect, and more, run over every format through a small driver per
// format (in vst_battery_test.cpp, clap_battery_test.cpp,
// vst3_battery_test.cpp, au_battery_test.cpp, lv2_battery_test.cpp, which
// instantiate the suite for it), each of which reaches its plug-in only
// through the entry a host uses. Every output sample must be finite, normal or zero, and within
// the bound of battery.h.
//
// A driver is one instance of its format, opened for one of the suite's
// scenarios, and offers:
//   static constexpr DriverFacts kFacts           its name, paths, seeds (below)
//   Driver(Thousandth, int i)                     the i-th of a thousand instances, at kRates[i % 10]
//   void closeThousandth(int i)                   its end, checked
//   void expectOpen()                             fails unless the instance is there
//   Driver(WhiteNoise, double rate, int block)    an instance for blocks of one size
//   template <class T> Driver(Hostile<T>)         an instance for the hostile session
//   template <class T> void process(int frames, InputKind, std::mt19937&, const std::string& where, int step)
//                                                 one block from fresh input, checked
//   static void probe()                           opens an instance (the heap counting's check)
//   template <class T> void disturb(int frames, InputKind, std::mt19937&, std::string& where)
//                                                 the format's hostile host between blocks;
//                                                 says where the block is, for messages
//   template <class T> void processHostile(int frames, InputKind, std::mt19937&, const std::string& where)
//                                                 the block, with what must not allocate
//   void finish()                                 the session's end, checked
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "battery.h"
#include "core/parameter_table.h"
#include "support/output_check.h"
#include "support/signals.h"
#if FERROWIND_COUNT_HEAP
#include "support/heap_counter.h"
#endif

namespace ferrowind::testing {

// What the suite needs to know of a driver.
struct DriverFacts {
    const char* name;             // the format
    bool doublePath;              // whether it takes 64-bit blocks
    unsigned hostileSeeds[2];     // the float and double hostile sessions' seeds
    const char* whileProcessing;  // what processHostile covers, for messages
};

// Two channels of one width with room for the largest block, and their
// pointers, refilled for every block without allocating.
template <class T>
struct BatteryChannels {
    std::vector<T> channel[2];
    T* pointers[2] = {};

    BatteryChannels() {
        for (auto& c : channel) c.reserve(8192);
    }
    // The first `count` channels as `frames` of fresh input.
    void fill(int frames, InputKind kind, std::mt19937& rng, int count = 2) {
        for (int c = 0; c < count; ++c) {
            channel[c].resize(static_cast<std::size_t>(frames));
            fillInput(channel[c], kind, rng);
        }
        pointers[0] = channel[0].data();
        pointers[1] = channel[1].data();
    }
    // The first bad sample of the first `count` channels' `frames`, or nothing.
    std::string bad(int frames, int count = 2) const {
        for (int c = 0; c < count; ++c) {
            const std::string b = badSample(std::span<const T>(channel[c].data(), static_cast<std::size_t>(frames)),
                                            c == 0 ? "left" : "right");
            if (!b.empty()) return b;
        }
        return {};
    }
};

// Both widths.
struct BatteryBuffers {
    BatteryChannels<float> f;
    BatteryChannels<double> d;
    template <class T>
    BatteryChannels<T>& of() {
        if constexpr (sizeof(T) == 4)
            return f;
        else
            return d;
    }
};

struct Thousandth {};
struct WhiteNoise {};
template <class T>
struct Hostile {};

template <class Driver, class T>
void hostileSession(InputKind kind, unsigned seed) {
    std::mt19937 rng(seed);
#if FERROWIND_COUNT_HEAP
    {
        HeapWindow window;
        Driver::probe();
        ASSERT_GT(window.allocations(), 0) << "creating an instance took no counted block: the counting is blind";
    }
    long processingAllocations = 0;
#endif
    Driver plugin{Hostile<T>{}};
    ASSERT_NO_FATAL_FAILURE(plugin.expectOpen());
    for (int frames : batteryBlockSizes()) {
        std::string where;
        ASSERT_NO_FATAL_FAILURE(plugin.template disturb<T>(frames, kind, rng, where));
#if FERROWIND_COUNT_HEAP
        HeapWindow window;
#endif
        ASSERT_NO_FATAL_FAILURE(plugin.template processHostile<T>(frames, kind, rng, where));
#if FERROWIND_COUNT_HEAP
        processingAllocations += window.allocations();
#endif
    }
#if FERROWIND_COUNT_HEAP
    EXPECT_EQ(processingAllocations, 0) << "blocks allocated " << Driver::kFacts.whileProcessing;
#endif
    plugin.finish();
}

// Every format.
template <class Driver>
class Battery : public ::testing::Test {};
TYPED_TEST_SUITE_P(Battery);

TYPED_TEST_P(Battery, OpensAndClosesAThousandInstances) {
    std::mt19937 rng(1);
    for (int i = 0; i < 1000; ++i) {
        TypeParam plugin{Thousandth{}, i};
        ASSERT_NO_FATAL_FAILURE(plugin.expectOpen()) << "instance " << i;
        ASSERT_NO_FATAL_FAILURE(
            plugin.template process<float>(32, InputKind::Noise, rng, "instance " + std::to_string(i), i));
        ASSERT_NO_FATAL_FAILURE(plugin.closeThousandth(i));
    }
}

TYPED_TEST_P(Battery, WhiteNoiseAtCommonRatesAndBlockSizes) {
    std::mt19937 rng(2);
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        for (int block : {64, 128, 256, 512, 1024}) {
            TypeParam plugin{WhiteNoise{}, rate, block};
            ASSERT_NO_FATAL_FAILURE(plugin.expectOpen());
            const std::string where = std::to_string(int(rate)) + " Hz, blocks of " + std::to_string(block);
            for (int done = 0; done < int(rate) / 2; done += block) {
                ASSERT_NO_FATAL_FAILURE(
                    plugin.template process<float>(block, InputKind::Noise, rng, where + " (float)", done));
                if constexpr (TypeParam::kFacts.doublePath) {
                    ASSERT_NO_FATAL_FAILURE(
                        plugin.template process<double>(block, InputKind::Noise, rng, where + " (double)", done));
                }
            }
        }
    }
}

// The hostile session, for each kind of input and each path the format has
// (what the host does between blocks is the driver's disturb).
TYPED_TEST_P(Battery, HostileSessionFloatPath) {
    for (InputKind kind : kInputKinds) {
        SCOPED_TRACE(nameOf(kind));
        ASSERT_NO_FATAL_FAILURE(
            (hostileSession<TypeParam, float>(kind, TypeParam::kFacts.hostileSeeds[0] + unsigned(kind))));
    }
}


REGISTER_TYPED_TEST_SUITE_P(Battery, OpensAndClosesAThousandInstances, WhiteNoiseAtCommonRatesAndBlockSizes,
                            HostileSessionFloatPath);

// The formats with a 64-bit path and a state of bytes (VST 2.4, CLAP, VST 3),
// whose drivers also offer:
//   Driver()                                      an instance as created
//   void setValues(const std::vector<double>&)    every band parameter, as the host sets values
//   std::vector<unsigned char> save(), void restore(const std::vector<unsigned char>&)
//   std::vector<float> values()                   the values as the host reads them back
//   static std::vector<float> valuesIn(const std::vector<unsigned char>& state)
//   void giveTwin(Driver& twin, values, state)    makes the twin hold what this one does
//   void startForComparison(), void processNoise(std::vector<float>& left, std::vector<float>& right)
//   void automateSubBlock(std::mt19937&, int sub) one sub-block of 32 automated, processed, checked
template <class Driver>
class StateAndDoubleBattery : public ::testing::Test {};
TYPED_TEST_SUITE_P(StateAndDoubleBattery);

TYPED_TEST_P(StateAndDoubleBattery, HostileSessionDoublePath) {
    for (InputKind kind : kInputKinds) {
        SCOPED_TRACE(nameOf(kind));
        ASSERT_NO_FATAL_FAILURE(
            (hostileSession<TypeParam, double>(kind, TypeParam::kFacts.hostileSeeds[1] + unsigned(kind))));
    }
}

// State A saved, parameters set otherwise, A restored: the values read back
// are A's bit for bit, the state saved again is A, and the next block is
// processed with them, exactly as by a twin instance (same noise words) that
// was given A.
TYPED_TEST_P(StateAndDoubleBattery, StateGetRandomiseSetCompare) {
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto randomValues = [&] {
        std::vector<double> v;
        for (int i = 0; i < ferrowind::kParameterCount; ++i) v.push_back(unit(rng));
        return v;
    };
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        std::srand(1000u + unsigned(round));
        TypeParam plugin;
        std::srand(1000u + unsigned(round));
        TypeParam twin;
        const std::vector<double> values = randomValues();
        ASSERT_NO_FATAL_FAILURE(plugin.setValues(values));
        const std::vector<unsigned char> stateA = plugin.save();
        const std::vector<float> a = TypeParam::valuesIn(stateA);
        ASSERT_NO_FATAL_FAILURE(plugin.setValues(randomValues()));
        ASSERT_NO_FATAL_FAILURE(plugin.restore(stateA));
        ASSERT_NO_FATAL_FAILURE(plugin.giveTwin(twin, values, stateA));
        const std::vector<float> back = plugin.values();
        for (int i = 0; i < ferrowind::kParameterCount; ++i)
            ASSERT_EQ(bitsOf(back[std::size_t(i)]), bitsOf(a[std::size_t(i)])) << "parameter " << i;
        EXPECT_EQ(plugin.save(), stateA);

        ASSERT_NO_FATAL_FAILURE(plugin.startForComparison());
        ASSERT_NO_FATAL_FAILURE(twin.startForComparison());
        std::vector<float> l = noiseBlock(50u + unsigned(round), 256), r = noiseBlock(90u + unsigned(round), 256);
        std::vector<float> tl = l, tr = r;
        plugin.processNoise(l, r);
        twin.processNoise(tl, tr);
        for (std::size_t i = 0; i < 256; ++i)
            ASSERT_TRUE(bitsOf(l[i]) == bitsOf(tl[i]) && bitsOf(r[i]) == bitsOf(tr[i]))
                << "frame " << i << ": left " << l[i] << " against " << tl[i] << ", right " << r[i] << " against "
                << tr[i];
    }
}

// Automation in every sub-block of 32 frames for a second; the values the
// host reads afterwards are the ones it sent last (the driver's checks).
TYPED_TEST_P(StateAndDoubleBattery, SubBlocksWithParameterChanges) {
    std::mt19937 rng(3);
    TypeParam plugin;
    for (int sub = 0; sub < 44100 / 32; ++sub) ASSERT_NO_FATAL_FAILURE(plugin.automateSubBlock(rng, sub));
}

REGISTER_TYPED_TEST_SUITE_P(StateAndDoubleBattery, HostileSessionDoublePath, StateGetRandomiseSetCompare,
                            SubBlocksWithParameterChanges);

}  // namespace ferrowind::testing
