// The response the editor draws, worked out from the coefficients, against
// the response the analyser measures by playing tones through the plug-in at
// -160 dBFS, where every clipper is on its slope at 0. Wherever the analyser
// says a tone settled (two windows in a row agreed to 0.001 dB) its reading
// must lie within 0.05 dB of the computed one. In a deep notch the tone's own
// output is below what the previous tone left ringing, and it does not settle.
#ifdef FERROWIND_VST_PATH

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analyze/analyze_harness.h"
#include "core/coefficients.h"
#include "core/response.h"

namespace ferrowind::testing {
namespace {

struct Setting {
    const char* what;
    int rate;
    std::vector<std::pair<int, float>> values;  // parameter index, value; the rest at 0.5
    bool doublePath = false;
};

// Neutral, boosts and cuts, all stage counts' extremes, the trim, a first
// section coefficient above 1 (32 kHz) and one at its limit (22050 Hz).
const Setting kSettings[] = {
    {"neutral at 48 kHz", 48000, {}},
    {"Satan up, Hell down at 44.1 kHz", 44100, {{3, 0.7f}, {0, 0.3f}}},
    {"Rarely at 1 (15 stages) at 96 kHz", 96000, {{9, 1.0f}}},
    {"Fizz and Swing cut at 32 kHz", 32000, {{1, 0.2f}, {8, 0.35f}}},
    {"Hell at 1, L Meat 0.6 at 22.05 kHz", 22050, {{0, 1.0f}, {7, 0.6f}}},
    {"mixed at 192 kHz, 64-bit path", 192000, {{2, 0.62f}, {4, 0.45f}, {6, 0.81f}}, true},
};

TEST(ResponseCurve, AgreesWithTheAnalyserAtMinus160Dbfs) {
    for (const Setting& setting : kSettings) {
        SCOPED_TRACE(setting.what);
        Scratch scratch;
        std::vector<std::string> args = {"--plugin", FERROWIND_VST_PATH, "--quiet", "--response", "--level", "-160",
                                         "--rate", std::to_string(setting.rate)};
        ParameterValues values{};
        values.fill(kParameterDefault);
        for (const auto& [index, value] : setting.values) {
            values[index] = value;
            char text[32];
            std::snprintf(text, sizeof text, "%d=%.9g", index, static_cast<double>(value));
            args.insert(args.end(), {"--set", text});
        }
        if (setting.doublePath) args.push_back("--double");
        args.push_back(scratch / "response.csv");
        ASSERT_TRUE(succeeded(runAnalyzer(args)));

        const Csv csv = readCsv(scratch / "response.csv");
        const auto frequencies = csv.values("frequency_hz");
        const auto measured = csv.values("gain_db_at_-160_dbfs");
        const auto settled = csv.values("settled");
        ASSERT_GT(frequencies.size(), 200u);
        std::size_t compared = 0;
        const DerivedCoefficients coefficients = deriveCoefficients(values, setting.rate);
        for (std::size_t i = 0; i < frequencies.size(); ++i) {
            if (settled[i] != 1.0) continue;
            ++compared;
            const double computed = smallSignalGainDecibels(coefficients, setting.rate, frequencies[i]);
            EXPECT_NEAR(computed, measured[i], 0.05)
                << "at " << frequencies[i] << " Hz the analyser measured " << measured[i] << " dB, the curve gives "
                << computed << " dB";
        }
        // Nearly all of them settle: the comparison covers the curve.
        EXPECT_GT(compared, frequencies.size() * 9 / 10);
    }
}

// A band's centre is where a small lift of its parameter shows most: the
// analyser's own peak of each parameter at 0.6 over the neutral response
// (which lies a little off the infinitesimal one, as the lift is finite).
TEST(ResponseCurve, BandCentresAreTheAnalysersBandPeaks) {
    for (int rate : {44100, 96000}) {
        SCOPED_TRACE(rate);
        Scratch scratch;
        const RunResult run = runAnalyzer({"--plugin", FERROWIND_VST_PATH, "--bands", "--value", "0.6", "--rate",
                                           std::to_string(rate), scratch / "bands.csv"});
        ASSERT_TRUE(succeeded(run));
        for (int p = 0; p < kParameterCount; ++p) {
            // "| Satan | 0.6 | 1227 | ..."
            const std::string row = std::string("| ") + kParameterNames[p] + " | 0.6 | ";
            const auto at = run.out.find(row);
            ASSERT_NE(at, std::string::npos) << "no row for " << kParameterNames[p] << " in:\n" << run.out;
            const double peak = std::stod(run.out.substr(at + row.size()));
            const double centre = bandCentreFrequency(p, rate);
            EXPECT_NEAR(centre / peak, 1.0, 0.02)
                << kParameterNames[p] << ": the analyser's peak is at " << peak << " Hz, the centre at " << centre << " Hz";
        }
    }
}

}  // namespace
}  // namespace ferrowind::testing

#endif
