// Ferrowind measured by the analyser against Ferrowind rendered: the gains
// it reads must be those of files the renderer makes, and the plug-in's
// dither must not show in them. Compiled in where the build has the
// plug-in's target.
#ifdef FERROWIND_VST_PATH

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "analyze/analyze_harness.h"

namespace ferrowind::testing {
namespace {

const std::string kFerrowind = FERROWIND_VST_PATH;
constexpr int kRate = 48000;

// The amplitude and phase of the component at 'frequency' in samples
// [from, from + count), by least squares on a sine, a cosine and a constant.
double amplitudeAt(const std::vector<double>& x, double frequency, std::size_t from, std::size_t count) {
    double m[3][4] = {};
    for (std::size_t i = from; i < from + count; ++i) {
        const double phase = 2.0 * std::numbers::pi * frequency * static_cast<double>(i) / kRate;
        const double basis[3] = {std::sin(phase), std::cos(phase), 1.0};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) m[r][c] += basis[r] * basis[c];
            m[r][3] += basis[r] * x[i];
        }
    }
    for (int p = 0; p < 3; ++p)
        for (int r = 0; r < 3; ++r) {
            if (r == p) continue;
            const double factor = m[r][p] / m[p][p];
            for (int c = 0; c < 4; ++c) m[r][c] -= factor * m[p][c];
        }
    return std::hypot(m[0][3] / m[0][0], m[1][3] / m[1][1]);
}

// Renders one second of a sine through the plug-in and reads its output's
// fundamental (and 'harmonic') over the last half, once it has settled.
struct Rendered {
    double gainDb;
    double harmonicDb;  // relative to the fundamental
};
Rendered render(const Scratch& scratch, const std::vector<std::string>& settings, double frequency, double level,
                int harmonic = 3, int seconds = 1) {
    const double amplitude = std::pow(10.0, level / 20.0);
    Audio in;
    in.sampleRate = kRate;
    in.samples.assign(1, {});
    for (int i = 0; i < seconds * kRate; ++i)
        in.samples[0].push_back(static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / kRate + 0.3)));
    writeAudio(scratch / "tone.wav", in, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    std::vector<std::string> args = {"--plugin", kFerrowind, "--quiet"};
    args.insert(args.end(), settings.begin(), settings.end());
    args.insert(args.end(), {scratch / "tone.wav", scratch / "out.wav"});
    EXPECT_TRUE(succeeded(runRenderer(args)));
    const Audio out = readAudio(scratch / "out.wav");
    const std::size_t from = in.samples[0].size() - kRate / 2;
    const double fundamental = amplitudeAt(out.samples[0], frequency, from, kRate / 2);
    const double input = amplitudeAt(in.samples[0], frequency, from, kRate / 2);
    const double upper = amplitudeAt(out.samples[0], harmonic * frequency, from, kRate / 2);
    return {dB(fundamental / input), dB(upper / fundamental)};
}

TEST(FerrowindAnalysis, ResponseReadsTheLevelsOfARender) {
    for (const std::vector<std::string>& settings : {std::vector<std::string>{}, {"--set", "Satan=0.59"}}) {
        SCOPED_TRACE(settings.empty() ? "default" : settings[1]);
        Scratch scratch;
        // The default plug-in, found beside the analyser as the renderer finds it.
        auto args = settings;
        args.insert(args.end(), {"--quiet", scratch / "response.csv"});
        ASSERT_TRUE(succeeded(runAnalyzer(args)));
        const Csv csv = readCsv(scratch / "response.csv");
        const auto f = csv.values("frequency_hz");
        for (double target : {100.0, 1000.0, 10000.0}) {
            const auto row = static_cast<std::size_t>(
                std::min_element(f.begin(), f.end(), [&](double a, double b) {
                    return std::abs(std::log(a / target)) < std::abs(std::log(b / target));
                }) - f.begin());
            for (double level : {-40.0, -6.0}) {
                SCOPED_TRACE(std::to_string(f[row]) + " Hz at " + std::to_string(level) + " dBFS");
                const double measured = csv.values(level < -20 ? "gain_db_at_-40_dbfs" : "gain_db_at_-6_dbfs")[row];
                EXPECT_NEAR(measured, render(scratch, settings, f[row], level).gainDb, 0.01);
            }
        }
    }
}

// At a deep notch the tones before it leave resonances ringing for seconds,
// far above the notch's own output: each tone is measured until it has
// settled and reads what six seconds of a sine through the renderer give.
TEST(FerrowindAnalysis, ResponseAtANotchReadsLongSineRenders) {
    Scratch scratch;
    const std::vector<std::string> settings = {"--set", "Rarely=1"};
    ASSERT_TRUE(succeeded(
        runAnalyzer({"--plugin", kFerrowind, "--quiet", "--set", "Rarely=1", "--level", "-40", scratch / "notch.csv"})));
    const Csv csv = readCsv(scratch / "notch.csv");
    const auto f = csv.values("frequency_hz");
    const auto gain = csv.values("gain_db_at_-40_dbfs");
    const auto settled = csv.values("settled");
    int tones = 0;
    for (std::size_t row = 0; row < f.size(); ++row) {
        if (f[row] < 85.0 || f[row] > 112.0) continue;
        SCOPED_TRACE(std::to_string(f[row]) + " Hz");
        ++tones;
        EXPECT_EQ(settled[row], 1.0);
        EXPECT_NEAR(gain[row], render(scratch, settings, f[row], -40.0, 3, 6).gainDb, 0.5);
    }
    EXPECT_GE(tones, 8);
}

TEST(FerrowindAnalysis, HarmonicsReadTheThirdHarmonicOfARender) {
    Scratch scratch;
    ASSERT_TRUE(succeeded(runAnalyzer({"--plugin", kFerrowind, "--quiet", "--harmonics", scratch / "h.csv"})));
    const Csv csv = readCsv(scratch / "h.csv");
    ASSERT_EQ(csv.numbers[0][1], 1000.0);
    const Rendered rendered = render(scratch, {}, 1000.0, -6.0);
    EXPECT_NEAR(csv.numbers[0][2] + 6.0, rendered.gainDb, 0.01);
    EXPECT_NEAR(csv.numbers[2][3], rendered.harmonicDb, 0.05);
}

TEST(FerrowindAnalysis, DitherDoesNotShowInTheResponse) {
    // The 32-bit path adds a dither to every output sample; the 64-bit path
    // none. The two responses must be the same.
    Scratch scratch;
    for (const char* settings : {"Hell=0.5", "Pick=0.8"}) {
        SCOPED_TRACE(settings);
        ASSERT_TRUE(succeeded(runAnalyzer({"--plugin", kFerrowind, "--quiet", "--set", settings, scratch / "float.csv"})));
        ASSERT_TRUE(succeeded(
            runAnalyzer({"--plugin", kFerrowind, "--quiet", "--double", "--set", settings, scratch / "double.csv"})));
        const Csv single = readCsv(scratch / "float.csv"), wide = readCsv(scratch / "double.csv");
        ASSERT_EQ(single.header, wide.header);
        ASSERT_EQ(single.numbers.size(), wide.numbers.size());
        for (std::size_t r = 0; r < single.numbers.size(); ++r)
            for (std::size_t c = 1; c < single.header.size(); c += 2)
                ASSERT_NEAR(single.numbers[r][c], wide.numbers[r][c], 1e-4)
                    << single.header[c] << " at " << single.numbers[r][0] << " Hz";
    }
}

TEST(FerrowindAnalysis, TheInputGuardNeverFiresOnATone) {
    // Ferrowind replaces an input sample below 1.18e-23 with up to 5e-8 of
    // noise: one such sample would swamp a tone at -200 dBFS (1e-10). The
    // tones never come that close to zero, so the quietest tone reads the
    // same small-signal gain as a louder one.
    Scratch scratch;
    ASSERT_TRUE(succeeded(runAnalyzer({"--plugin", kFerrowind, "--quiet", "--set", "Fizz=0.7", "--level", "-200",
                                       "--level", "-120", scratch / "quiet.csv"})));
    const Csv csv = readCsv(scratch / "quiet.csv");
    const auto quiet = csv.values("gain_db_at_-200_dbfs"), louder = csv.values("gain_db_at_-120_dbfs");
    for (std::size_t r = 0; r < quiet.size(); ++r)
        ASSERT_NEAR(quiet[r], louder[r], 1e-3) << "at " << csv.numbers[r][0] << " Hz";
}

}  // namespace
}  // namespace ferrowind::testing

#endif
