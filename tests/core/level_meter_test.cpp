// The meters' record as the audio thread feeds it and an editor reads it:
// levels of known signals, the interval an acknowledgement ends, silence.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "core/level_meter.h"

namespace ferrowind {
namespace {

std::vector<float> sine(float amplitude, int frames) {
    std::vector<float> x(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        x[static_cast<std::size_t>(i)] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * i / 64.0));
    return x;
}

// One block through a "plug-in" that scales by 'gain'.
template <class Sample>
void feed(LevelMeter& meter, const std::vector<Sample>& left, const std::vector<Sample>& right, double gain) {
    const Sample* in[2] = {left.data(), right.data()};
    std::vector<Sample> l2(left), r2(right);
    for (auto& v : l2) v = static_cast<Sample>(v * gain);
    for (auto& v : r2) v = static_cast<Sample>(v * gain);
    const Sample* out[2] = {l2.data(), r2.data()};
    const auto frames = static_cast<std::int32_t>(left.size());
    meter.measureInput(in, 2, frames);
    meter.measureOutput(out, 2, frames);
}

TEST(LevelMeter, ReadsPeakRmsAndGainChangeOfBothChannelsTogether) {
    LevelMeter meter;
    // Left a sine of 0.5 (RMS 0.5/sqrt 2), right silent: RMS over both is 0.25.
    const auto left = sine(0.5f, 512);
    const std::vector<float> right(512, 0.0f);
    feed(meter, left, right, 0.5);
    const LevelReading r = meter.read();
    EXPECT_EQ(r.frames, 512u);
    EXPECT_NEAR(r.inputPeak, 0.5f, 1e-6);
    EXPECT_NEAR(r.inputRms, 0.25f, 1e-6);
    EXPECT_NEAR(r.outputPeak, 0.25f, 1e-6);
    EXPECT_NEAR(r.outputRms, 0.125f, 1e-6);
    EXPECT_NEAR(r.gainChangeDecibels(), -6.0206, 1e-4);
}

TEST(LevelMeter, AReadEndsTheIntervalAndUnreadBlocksAddUp) {
    LevelMeter meter;
    const std::vector<double> loud(256, -0.8), quiet(256, 0.1);
    feed(meter, loud, loud, 1.0);
    feed(meter, quiet, quiet, 1.0);
    LevelReading r = meter.read();
    EXPECT_EQ(r.frames, 512u) << "two unread blocks make one interval";
    EXPECT_NEAR(r.inputPeak, 0.8f, 1e-6);
    EXPECT_NEAR(r.inputRms, std::sqrt((0.64 + 0.01) / 2.0), 1e-6);

    // After the read, the loud block no longer counts.
    feed(meter, quiet, quiet, 2.0);
    r = meter.read();
    EXPECT_EQ(r.frames, 256u);
    EXPECT_NEAR(r.inputPeak, 0.1f, 1e-6);
    EXPECT_NEAR(r.outputPeak, 0.2f, 1e-6);
    EXPECT_NEAR(r.gainChangeDecibels(), 6.0206, 1e-4);
}

TEST(LevelMeter, SilenceAndEmptyBlocksReadAsZeroWithNoGainChange) {
    LevelMeter meter;
    EXPECT_EQ(meter.read().frames, 0u);
    const std::vector<float> silent(64, 0.0f);
    feed(meter, silent, silent, 1.0);
    const float* none[2] = {nullptr, nullptr};
    meter.measureInput(none, 2, 0);
    meter.measureOutput(none, 2, 0);
    const LevelReading r = meter.read();
    EXPECT_EQ(r.frames, 64u);
    EXPECT_EQ(r.inputPeak, 0.0f);
    EXPECT_EQ(r.outputRms, 0.0f);
    EXPECT_EQ(r.gainChangeDecibels(), 0.0);
    EXPECT_EQ(levelDecibels(r.inputPeak, -90.0), -90.0);
    EXPECT_NEAR(levelDecibels(0.5f, -90.0), -6.0206, 1e-4);
}

}  // namespace
}  // namespace ferrowind
