// The validator battery's LV2 driver (battery_suite.h): the plug-in through the
// bundle's lv2_descriptor only; nothing may be allocated by connect_port,
// run, activate or deactivate.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "battery_suite.h"
#include "core/parameter_table.h"
#include "lv2_host.h"
#include "support/output_check.h"

namespace ferrowind::testing {
namespace {

class Lv2Driver {
public:
    static constexpr DriverFacts kFacts = {"Lv2", false, {30u, 30u}, "by connect_port, run, activate or deactivate"};

    // Every other instance with no feature list at all, as some hosts give.
    Lv2Driver(Thousandth, int i)
        : plugin_(std::make_unique<Lv2Instance>(kRates[i % 10], i % 2 == 0 ? kNoFeatures : nullptr)) {
        if (plugin_->handle != nullptr) plugin_->activate();
    }
    void closeThousandth(int) { plugin_->deactivate(); }
    Lv2Driver(WhiteNoise, double rate, int) : plugin_(std::make_unique<Lv2Instance>(rate)) { plugin_->activate(); }
    template <class T>
    explicit Lv2Driver(Hostile<T>) : plugin_(std::make_unique<Lv2Instance>(rate_)) {
        plugin_->activate();
    }

    void expectOpen() { ASSERT_NE(plugin_->handle, nullptr); }

    // Fills the inputs, runs, and checks every connected output; in place
    // every third step (the instance's number, or the block's start).
    template <class T>
    void process(int frames, InputKind kind, std::mt19937& rng, const std::string& where, int step) {
        static_assert(sizeof(T) == 4, "LV2 audio ports are 32-bit");
        inPlace_ = step % 3 == 0;
        unconnected_ = 0;
        fill(frames, kind, rng);
        run(frames, kind, where);
    }

    static void probe() { Lv2Instance probe(44100); }

    // The rate changed (through a new instance, as LV2 fixes it at
    // instantiation) now and then; ports run in place, apart, or left
    // unconnected for a block.
    template <class T>
    void disturb(int frames, InputKind, std::mt19937& rng, std::string& where) {
        if (rng() % 4 == 0) {
            rate_ = kRates[rng() % std::size(kRates)];
            plugin_.reset();
            plugin_ = std::make_unique<Lv2Instance>(rate_);
            plugin_->activate();
        }
        where = "block of " + std::to_string(frames) + " at " + std::to_string(int(rate_)) + " Hz";
        inPlace_ = rng() % 3 == 0;
        unconnected_ = rng() % 6 == 0 ? 1u + rng() % 15 : 0u;
        for (auto& channel : in_) channel.reserve(8192);
        for (auto& channel : out_) channel.reserve(8192);
    }
    // Control values changed every block, deactivate and activate at random
    // points, and the run: all within the watched heap.
    template <class T>
    void processHostile(int frames, InputKind kind, std::mt19937& rng, const std::string& where) {
        for (unsigned n = 1 + rng() % 3; n > 0; --n) plugin_->controls[rng() % kParameterCount] = hostValue(rng);
        if (rng() % 10 == 0) {
            plugin_->deactivate();
            plugin_->activate();
        }
        fill(frames, kind, rng);
        run(frames, kind, where);
    }
    void finish() { plugin_->deactivate(); }

private:
    // A value for a control port, as a careless or hostile host writes it: the
    // ends of the range often (they change the stage count and the trim most),
    // and now and then one outside it or not a number at all.
    static float hostValue(std::mt19937& rng) {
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
    void fill(int frames, InputKind kind, std::mt19937& rng) {
        for (auto& channel : in_) {
            channel.resize(static_cast<std::size_t>(frames));
            fillInput(channel, kind, rng);
        }
        for (auto& channel : out_) channel.resize(static_cast<std::size_t>(frames));
    }
    void run(int frames, InputKind kind, const std::string& where) {
        std::vector<float>* outputs = inPlace_ ? in_ : out_;
        plugin_->connectAudio(unconnected_ & 1 ? nullptr : in_[0].data(), unconnected_ & 2 ? nullptr : in_[1].data(),
                              unconnected_ & 4 ? nullptr : outputs[0].data(),
                              unconnected_ & 8 ? nullptr : outputs[1].data());
        plugin_->run(static_cast<std::uint32_t>(frames));
        for (int c = 0; c < 2; ++c) {
            if (unconnected_ & (4u << c)) continue;
            const std::string bad = badSample(outputs[c], c == 0 ? "left" : "right");
            ASSERT_EQ(bad, "") << where << ", " << nameOf(kind);
        }
    }

    double rate_ = 44100.0;
    std::unique_ptr<Lv2Instance> plugin_;
    std::vector<float> in_[2] = {std::vector<float>(8192), std::vector<float>(8192)};
    std::vector<float> out_[2] = {std::vector<float>(8192), std::vector<float>(8192)};
    bool inPlace_ = false;
    unsigned unconnected_ = 0;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Lv2Battery, Battery, Lv2Driver);

}  // namespace ferrowind::testing
