// The level match measured as a user hears it: pink noise at -24 LUFS
// through random settings, the output's integrated loudness (EBU R128, by
// libebur128) against the input's, with the level match and without.
#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/controlled_core.h"
#include "core/decibels.h"
#include "support/signals.h"

namespace ferrowind {
namespace {

constexpr double kRate = 48000.0;
constexpr std::size_t kFrames = 48000 * 6;

using Stereo = std::vector<std::vector<float>>;

double integratedLoudness(const Stereo& audio) {
    ebur128_state* state = ebur128_init(2, static_cast<unsigned long>(kRate), EBUR128_MODE_I);
    std::vector<float> interleaved(2 * audio[0].size());
    for (std::size_t i = 0; i < audio[0].size(); ++i)
        for (int c = 0; c < 2; ++c) interleaved[2 * i + c] = audio[c][i];
    ebur128_add_frames_float(state, interleaved.data(), audio[0].size());
    double loudness = 0.0;
    ebur128_loudness_global(state, &loudness);
    ebur128_destroy(&state);
    return loudness;
}

// Pink noise from white through a sum of first-order low-passes that falls
// 3 dB an octave within 0.05 dB above 10 Hz (P. Kellet's), each channel its
// own; scaled to 'lufs' integrated and rounded to float.
Stereo pinkNoise(double lufs) {
    Stereo audio(2, std::vector<float>(kFrames));
    std::vector<std::vector<double>> pink(2, std::vector<double>(kFrames));
    for (int c = 0; c < 2; ++c) {
        testing::NoiseSource white(101 + c);
        double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
        for (std::size_t i = 0; i < kFrames; ++i) {
            const double w = white.nextFloat();
            b0 = 0.99886 * b0 + w * 0.0555179;
            b1 = 0.99332 * b1 + w * 0.0750759;
            b2 = 0.96900 * b2 + w * 0.1538520;
            b3 = 0.86650 * b3 + w * 0.3104856;
            b4 = 0.55000 * b4 + w * 0.5329522;
            b5 = -0.7616 * b5 - w * 0.0168980;
            pink[c][i] = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
            b6 = w * 0.115926;
        }
    }
    for (int c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < kFrames; ++i) audio[c][i] = static_cast<float>(pink[c][i]);
    const double factor = decibelsToFactor(lufs - integratedLoudness(audio));
    for (int c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < kFrames; ++i) audio[c][i] = static_cast<float>(pink[c][i] * factor);
    return audio;
}

Stereo render(const ParameterValues& setting, bool levelMatch, const Stereo& in) {
    auto core = std::make_unique<ControlledCore>();
    for (int p = 0; p < kParameterCount; ++p) core->signal.parameters.set(p, setting[p]);
    core->controls.set(kLevelMatchRow, levelMatch ? 1.0f : 0.0f);
    Stereo out(2, std::vector<float>(kFrames));
    for (std::size_t done = 0; done < kFrames; done += 960) {
        const float* i[2] = {in[0].data() + done, in[1].data() + done};
        float* o[2] = {out[0].data() + done, out[1].data() + done};
        core->processFloatBlock(i, o, 960, kRate);
    }
    return out;
}

struct Spread {
    int within1_5 = 0, within3 = 0;
    double worst = 0.0;
};

void count(Spread& s, double difference) {
    const double d = std::fabs(difference);
    s.within1_5 += d <= 1.5;
    s.within3 += d <= 3.0;
    s.worst = d > s.worst ? d : s.worst;
}

// Settings with every parameter drawn from [low, high].
std::vector<ParameterValues> randomSettings(int count, float low, float high, std::uint32_t seed) {
    testing::NoiseSource draw(seed);
    std::vector<ParameterValues> settings(count);
    for (auto& s : settings)
        for (float& v : s) v = low + (high - low) * (draw.nextFloat() * 0.5f + 0.5f);
    return settings;
}

// The output's loudness less the input's, in LU, over 50 settings drawn
// from [low, high], with the level match and without; printed as a table.
struct Measured {
    Spread matched, unmatched;
};
Measured measure(float low, float high, double inputLufs) {
    const Stereo in = pinkNoise(inputLufs);
    const double input = integratedLoudness(in);
    Measured m;
    std::printf("parameters from %.2f to %.2f, pink noise at %.0f LUFS:\n", low, high, inputLufs);
    for (const ParameterValues& setting : randomSettings(50, low, high, 2027)) {
        const double with = integratedLoudness(render(setting, true, in)) - input;
        const double without = integratedLoudness(render(setting, false, in)) - input;
        std::printf("  %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f: matched %+6.2f LU, unmatched %+6.2f LU\n",
                    setting[0], setting[1], setting[2], setting[3], setting[4], setting[5], setting[6], setting[7],
                    setting[8], setting[9], with, without);
        count(m.matched, with);
        count(m.unmatched, without);
    }
    for (const auto& [name, s] : {std::pair{"matched", m.matched}, std::pair{"unmatched", m.unmatched}})
        std::printf("  %s: %d of 50 within 1.5 LU, %d within 3 LU, worst %.2f LU\n", name, s.within1_5, s.within3,
                    s.worst);
    return m;
}

TEST(LevelMatch, PinkNoiseKeepsItsLoudnessOverModerateSettings) {
    const Measured m = measure(0.4f, 0.6f, -24.0);
    EXPECT_GE(m.matched.within1_5, 45) << "settings within 1.5 LU of the input's loudness, of 50";
    EXPECT_EQ(m.matched.within3, 50) << "settings within 3 LU of the input's loudness, of 50";
}

// Beyond the moderate range the clippers work harder and the small-signal
// match leaves the output quieter; these are the figures the README gives.
// What is asserted is only that matching still narrows the spread.
TEST(LevelMatch, WiderSettingsAreMeasured) {
    struct Range {
        float low, high;
        double lufs;
    };
    for (const Range& r : {Range{0.3f, 0.7f, -24.0}, Range{0.2f, 0.8f, -24.0}, Range{0.0f, 1.0f, -24.0},
                           Range{0.4f, 0.6f, -14.0}, Range{0.4f, 0.6f, -34.0}}) {
        const Measured m = measure(r.low, r.high, r.lufs);
        EXPECT_LT(m.matched.worst, m.unmatched.worst)
            << "parameters from " << r.low << " to " << r.high << " at " << r.lufs << " LUFS";
    }
}

}  // namespace
}  // namespace ferrowind
