// The validator battery's CLAP driver (battery_suite.h): the module through its
// clap_entry record and the records it leads to only.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "battery_suite.h"
#include "clap_test_host.h"
#include "core/parameter_table.h"
#include "support/signals.h"

namespace ferrowind::testing {
namespace {

// Drives one plug-in instance through the battery's scenarios, with the constructor choosing the
// scenario. The tagged constructors try to activate the plug-in at once, while the default one
// leaves it inactive until startForComparison or automateSubBlock does so. In the hostile scenario
// disturb alters the plug-in and queues events in events_, and processHostile delivers them
// through process, then checks the parameters. That list outlives the call that fills it, so
// disturb and automateSubBlock clear it before adding their own.
class ClapDriver {
public:
    static constexpr DriverFacts kFacts = {"Clap", true, {30u, 40u}, "while processing"};

    // Relies on the order of the members: plugin_ is built first, then rate_, then activated_,
    // which reads both. A null plugin skips activation, leaving the failure for expectOpen to
    // report.
    ClapDriver(Thousandth, int i)
        : rate_(kRates[i % 10]), activated_(plugin_.plugin != nullptr && plugin_.activate(rate_, 1, 32)) {}
    void closeThousandth(int) { plugin_.deactivate(); }
    ClapDriver(WhiteNoise, double rate, int block)
        : rate_(rate), activated_(plugin_.activate(rate, std::uint32_t(block), std::uint32_t(block))) {}
    template <class T>
    explicit ClapDriver(Hostile<T>) : activated_(plugin_.activate(rate_, 1, 8192)) {
        // Gives disturb a state to load even when its first random restore comes before its first
        // random save.
        saved_ = plugin_.save();
    }
    ClapDriver() = default;

    void expectOpen() {
        ASSERT_NE(plugin_.plugin, nullptr);
        ASSERT_TRUE(plugin_.initialised);
        ASSERT_TRUE(activated_) << "activate at " << rate_ << " Hz";
    }

    // One block in place from fresh input, with the events, checked.
    template <class T>
    void process(int frames, InputKind kind, std::mt19937& rng, const std::string& where, int = 0) {
        BatteryChannels<T>& buffer = buffers_.of<T>();
        buffer.fill(frames, kind, rng);
        ASSERT_EQ(plugin_.process(buffer.pointers, buffer.pointers, std::uint32_t(frames), events_),
                  CLAP_PROCESS_CONTINUE)
            << where;
        ASSERT_EQ(buffer.bad(frames), "") << where << ", " << nameOf(kind);
    }

    static void probe() { ClapInstance probe; }

    // The rate changed between blocks (deactivate, activate at the new rate);
    // parameter events at random offsets in every block, the ends of the
    // range and values beyond it often; state saved and restored, reset,
    // processing stopped and started at random points.
    template <class T>
    void disturb(int frames, InputKind, std::mt19937& rng, std::string& where) {
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        where = std::string(sizeof(T) == 4 ? "float" : "double") + " block of " + std::to_string(frames) + " at " +
                std::to_string(int(rate_)) + " Hz";
        if (rng() % 4 == 0) {
            rate_ = kRates[rng() % std::size(kRates)];
            plugin_.deactivate();
            ASSERT_TRUE(plugin_.activate(rate_, 1, 8192)) << where;
        }
        events_.clear();
        for (unsigned n = rng() % 6; n > 0; --n) {
            const unsigned pick = rng() % 8;
            // Three picks in eight are special: 0 gives 0.0, 1 gives 1.0, and 2 gives a value from
            // 1.0 up to 2.0, beyond the range.
            const double value = pick == 0 ? 0.0 : pick == 1 ? 1.0 : pick == 2 ? 1.0 + unit(rng) : unit(rng);
            // An empty block would mean a remainder by zero, so its events get time 0.
            const std::uint32_t time = frames == 0 ? 0 : std::uint32_t(rng() % unsigned(frames));
            events_.parameter(time, clap_id(rng() % kParameterCount), value);
        }
        if (rng() % 8 == 0) saved_ = plugin_.save();
        if (rng() % 8 == 0) {
            ASSERT_TRUE(plugin_.load(saved_)) << where;
            // The events queued above have not been delivered yet, so they cannot disturb this
            // comparison; they reach the plug-in with the next process call.
            ASSERT_EQ(plugin_.save(), saved_) << where << ": the restored state saves otherwise";
        }
        if (rng() % 10 == 0) plugin_.plugin->reset(plugin_.plugin);
        if (rng() % 10 == 0) {
            plugin_.plugin->stop_processing(plugin_.plugin);
            ASSERT_TRUE(plugin_.plugin->start_processing(plugin_.plugin)) << where;
        }
    }
    template <class T>
    void processHostile(int frames, InputKind kind, std::mt19937& rng, const std::string& where) {
        process<T>(frames, kind, rng, where);
        // A failed ASSERT in process returns from process only, so the failure has to be looked
        // for here.
        if (::testing::Test::HasFatalFailure()) return;
        for (clap_id id = 0; id < clap_id(ferrowind::kParameterCount); ++id) {
            const double v = plugin_.value(id);
            // Written as a positive range test so that NaN, which fails both comparisons, is
            // caught too.
            ASSERT_TRUE(v >= 0.0 && v <= 1.0) << where << ": parameter " << id << " holds " << v;
        }
    }
    void finish() {}

    // The state and automation scenarios (StateAndDoubleBattery).
    void setValues(const std::vector<double>& values) {
        for (clap_id id = 0; id < clap_id(ferrowind::kParameterCount); ++id) plugin_.set(id, values[id]);
    }
    std::vector<unsigned char> save() { return plugin_.save(); }
    void restore(const std::vector<unsigned char>& state) { ASSERT_TRUE(plugin_.load(state)); }
    std::vector<float> values() {
        std::vector<float> v;
        for (clap_id id = 0; id < clap_id(ferrowind::kParameterCount); ++id) {
            const double value = plugin_.value(id);
            // Passes only if the double survives a trip through float: 0.5 does, while the double
            // 0.1 comes back with other bits. EXPECT is used because ASSERT cannot stand in a
            // function that returns a value.
            EXPECT_EQ(bitsOf(double(float(value))), bitsOf(value)) << "parameter " << id << " is no stored float";
            v.push_back(float(value));
        }
        return v;
    }
    static std::vector<float> valuesIn(const std::vector<unsigned char>& state) {
        // The ferrowind:: qualifier is needed: with the bare name this line would declare a
        // function taking a parameter called kParameterCount, not a vector.
        std::vector<float> v(std::size_t(ferrowind::kParameterCount));
        std::memcpy(v.data(), state.data(), 4 * v.size());
        return v;
    }
    void giveTwin(ClapDriver& twin, const std::vector<double>& values, const std::vector<unsigned char>&) {
        twin.setValues(values);
    }
    void startForComparison() { ASSERT_TRUE(plugin_.activate(44100)); }
    // Works in place, so both vectors are overwritten; right must be at least as long as left,
    // which sets the frame count.
    void processNoise(std::vector<float>& left, std::vector<float>& right) {
        float* io[2] = {left.data(), right.data()};
        plugin_.process(io, io, std::uint32_t(left.size()));
    }
    // Automation in a sub-block of 32, as events sorted by time: afterwards
    // each parameter holds its last event's value, limited as stored.
    void automateSubBlock(std::mt19937& rng, int sub) {
        if (sub == 0) {
            ASSERT_TRUE(plugin_.activate(44100));
        }
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        events_.clear();
        // -1.0 marks a parameter without an event, as the values drawn below are never negative.
        std::vector<double> last(std::size_t(ferrowind::kParameterCount), -1.0);
        std::uint32_t time = 0;
        for (unsigned n = rng() % 6; n > 0; --n) {
            time += std::uint32_t(rng() % 8);
            const clap_id id = clap_id(rng() % kParameterCount);
            const unsigned pick = rng() % 6;
            const double value = pick == 0 ? 0.0 : pick == 1 ? 1.5 : unit(rng);
            events_.parameter(time, id, value);
            // Times never decrease, so a later event for the same parameter overwrites the earlier
            // one: 0.25 followed by 1.5 leaves 1.0 expected.
            last[id] = value > 1.0 ? 1.0 : double(float(value));
        }
        // Read before the block runs, because a parameter without an event must keep exactly this
        // value.
        std::vector<double> before;
        for (clap_id id = 0; id < clap_id(ferrowind::kParameterCount); ++id) before.push_back(plugin_.value(id));
        ASSERT_NO_FATAL_FAILURE(process<float>(32, InputKind::Noise, rng, "sub-block " + std::to_string(sub)));
        for (clap_id id = 0; id < clap_id(ferrowind::kParameterCount); ++id)
            ASSERT_EQ(bitsOf(plugin_.value(id)), bitsOf(last[id] >= 0.0 ? last[id] : before[id]))
                << "sub-block " << sub << ", parameter " << id;
    }

private:
    ClapInstance plugin_;
    double rate_ = 44100.0;
    bool activated_ = false;
    EventList events_;
    BatteryBuffers buffers_;
    std::vector<unsigned char> saved_;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(ClapBattery, Battery, ClapDriver);
INSTANTIATE_TYPED_TEST_SUITE_P(ClapBattery, StateAndDoubleBattery, ClapDriver);

}  // namespace ferrowind::testing
