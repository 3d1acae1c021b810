// The analyser's figures against plug-ins whose behaviour is known in closed
// form (known_plugin.cpp): a pure gain, a first-order low-pass, a static
// cubic. The measurement must be right before its pictures count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "analyze/analyze_harness.h"

namespace ferrowind::testing {
namespace {

// Runs the analyser on the known plug-in and reads back the CSV it wrote. The path is the same on
// each call, so after a second call in one Scratch only the returned Csv still carries the earlier
// figures.
Csv analyze(const Scratch& scratch, const std::vector<std::string>& args) {
    analyzeKnown(args, scratch / "out.csv");
    return readCsv(scratch / "out.csv");
}

// Builds a column name as the CSV header spells it. Default stream formatting drops the decimal
// point of a whole number: "gain_db" and -40.0 give "gain_db_at_-40_dbfs", where std::to_string
// would have put -40.000000.
std::string levelColumn(const char* quantity, double level) {
    std::ostringstream s;
    s << quantity << "_at_" << level << "_dbfs";
    return s.str();
}

// With Corner and Cubic left at 0 the plug-in only multiplies by 2 * Gain, so the gain must be the
// same at each tone and level, and the phase must be zero.
TEST(AnalyzerMeasures, PureGainIsFlatAtThatGainAtEveryLevel) {
    struct Case {
        const char* gain;
        double expectedDb;
        std::vector<std::string> options;
        // The levels whose columns are looked up. They have to match the --level options or, where
        // there are none, the analyser's default levels.
        std::vector<double> levels;
    };
    // Gain 1 is a factor of 2, or +6.02 dB; 0.25 is a factor of 0.5, or -6.02 dB; 0.75 is 1.5, or
    // +3.52 dB. The first two rows pass no --level and so also pin down -40 and -6 as defaults.
    // The last two go down to -120 and -200 dBFS.
    const Case cases[] = {
        {"1", dB(2.0), {}, {-40, -6}},
        {"0.25", dB(0.5), {"--double"}, {-40, -6}},
        {"0.3", dB(0.6f * 1.0), {"--rate", "96000", "--level", "-90", "--level", "-20", "--level", "0"}, {-90, -20, 0}},
        {"0.5", 0.0, {"--rate", "44100", "--double", "--level", "-120"}, {-120}},
        {"0.75", dB(1.5), {"--level", "-200"}, {-200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("Gain=") + c.gain);
        Scratch scratch;
        auto args = c.options;
        args.insert(args.end(), {"--set", std::string("Gain=") + c.gain});
        const Csv csv = analyze(scratch, args);
        const auto frequencies = csv.values("frequency_hz");
        // From 20 Hz to 24 kHz there are about 10.2 octaves, some 245 tones at 24 to the octave;
        // the rates used here stay near that or above. The check also keeps the loops below from
        // passing on an empty table.
        ASSERT_GT(frequencies.size(), 200u);
        EXPECT_NEAR(frequencies.front(), 20.0, 0.05);
        for (double level : c.levels) {
            const auto gain = csv.values(levelColumn("gain_db", level));
            const auto phase = csv.values(levelColumn("phase_deg", level));
            for (std::size_t i = 0; i < gain.size(); ++i) {
                ASSERT_NEAR(gain[i], c.expectedDb, 0.01) << "at " << frequencies[i] << " Hz, " << level << " dBFS";
                // The factor is positive and the filter is bypassed at Corner 0, so the output is
                // neither inverted nor delayed.
                ASSERT_NEAR(phase[i], 0.0, 0.01) << "at " << frequencies[i] << " Hz, " << level << " dBFS";
            }
        }
    }
}

TEST(AnalyzerMeasures, APresetFromTheRendererSetsTheStateMeasured) {
    // Saved by the renderer with Gain at 1; --set then changes what follows
    // the preset, as it does for the renderer.
    Scratch scratch;
    // The preset is the input of both runs below, so the test stops here if the renderer cannot
    // write it.
    ASSERT_TRUE(succeeded(runRenderer({"--plugin", kKnown, "--set", "Gain=1", "--save-preset", scratch / "p.fxp"})));
    // Without further options the gain must read +6.02 dB; the plug-in's own start value of 0.5
    // would read 0 dB, so a preset that was not applied shows up. The second run must read -6.02
    // dB, and its lower-case "gain" must still find the parameter "Gain".
    for (const auto& [options, expected] :
         {std::pair<std::vector<std::string>, double>{{}, dB(2.0)}, {{"--set", "gain=0.25"}, dB(0.5)}}) {
        auto args = options;
        // Goes in at the front, so that the preset comes before the --set that has to override it.
        args.insert(args.begin(), {"--load-preset", scratch / "p.fxp", "--level", "-20"});
        for (double gain : analyze(scratch, args).values("gain_db_at_-20_dbfs")) ASSERT_NEAR(gain, expected, 0.01);
    }
}

// Checks only the frequency grid: where it starts and ends, that it rises strictly, and that it
// leaves no gap.
TEST(AnalyzerMeasures, ResponseRunsFrom20HzToJustBelowTheNyquistFrequency) {
    for (int rate : {8000, 44100, 48000, 192000}) {
        SCOPED_TRACE(rate);
        Scratch scratch;
        const auto f = analyze(scratch, {"--rate", std::to_string(rate), "--level", "-20"}).values("frequency_hz");
        ASSERT_FALSE(f.empty());
        EXPECT_NEAR(f.front(), 20.0, 0.05);
        // Strictly below: at exactly half the rate a sine has two samples a period, which cannot
        // tell its amplitude from its phase.
        EXPECT_LT(f.back(), rate / 2.0);
        // Steps of 1/24 octave are about 2.9 % wide, so a plain grid from 20 Hz could end that far
        // short. Within 0.5 % means the last tone has to lie between 23880 and 24000 Hz at a rate
        // of 48000.
        EXPECT_GT(f.back(), rate / 2.0 * 0.995);
        for (std::size_t i = 1; i < f.size(); ++i) {
            // Checked before the ratio, because a repeated or falling frequency gives a logarithm
            // of zero or less and would pass the upper bound that follows.
            ASSERT_GT(f[i], f[i - 1]);
            // Log-spaced, 24 to the octave: each step at most a twelfth of an octave.
            ASSERT_LT(std::log2(f[i] / f[i - 1]), 1.0 / 12) << "between " << f[i - 1] << " and " << f[i] << " Hz";
        }
    }
}

// --per-octave sets the steps of --response and --bands alike; the low-pass
// still reads its closed form on the finer grid.
TEST(AnalyzerMeasures, PerOctaveSetsTheToneSteps) {
    struct Case {
        std::vector<std::string> args;
        // Read only when the arguments begin with --level; the --bands row is checked for its
        // frequency steps alone.
        const char* column;
        int perOctave;
    };
    // Corner 0.0625 puts the corner at 20000 * 0.0625 = 1250 Hz, the figure used in the comparison
    // below. No row sets a rate, so the 24000 and 48000 further down rest on the analyser's
    // default.
    const Case cases[] = {
        {{"--level", "-20", "--set", "Corner=0.0625", "--per-octave", "96"}, "gain_db_at_-20_dbfs", 96},
        {{"--level", "-20", "--set", "Corner=0.0625", "--per-octave", "3"}, "gain_db_at_-20_dbfs", 3},
        {{"--bands", "--value", "1", "--per-octave", "48"}, "Corner at 1", 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perOctave);
        Scratch scratch;
        const Csv csv = analyze(scratch, c.args);
        const auto f = csv.values("frequency_hz");
        // 20 Hz to 24 kHz: log2(1200) octaves.
        const double octaves = std::log2(24000.0 / 20.0);
        // One tone more than there are steps. With 10.23 octaves that makes about 983 tones at 96
        // to the octave, 492 at 48 and 32 at 3; the margin of 2 leaves room for how the two ends
        // are placed.
        EXPECT_NEAR(static_cast<double>(f.size()), octaves * c.perOctave + 1, 2.0);
        for (std::size_t i = 1; i < f.size(); ++i)
            ASSERT_NEAR(std::log2(f[i] / f[i - 1]), 1.0 / c.perOctave, 0.5 / c.perOctave)
                << "between " << f[i - 1] << " and " << f[i] << " Hz";
        // A --bands curve is a difference from the base setting, so the bare low-pass formula
        // applies to the --level rows only.
        if (c.args.front() == "--level") {
            const auto gain = csv.values(c.column);
            for (std::size_t i = 0; i < f.size(); ++i)
                ASSERT_NEAR(gain[i], lowPassGainDb(f[i], 1250.0, 48000), 0.01) << "at " << f[i] << " Hz";
        }
    }
}

// Compares gain, phase and slope with the closed form over the whole sweep, then plays one tone
// exactly at the corner, which the sweep's own grid need not contain.
TEST(AnalyzerMeasures, LowPassFollowsItsResponseWithMinus3DbAtTheCorner) {
    struct Case {
        int rate;
        const char* corner;  // the parameter: the corner is 20000 times it
        // The same corner in hertz, for the formulas: 20000 * 0.0625 = 1250 and 20000 * 0.00625 =
        // 125. It has to be changed together with the text above it.
        double hertz;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {48000, "0.0625", 1250.0, {}},
        {44100, "0.0625", 1250.0, {"--double"}},
        {48000, "0.00625", 125.0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hertz) + " Hz at " + std::to_string(c.rate));
        Scratch scratch;
        auto args = c.options;
        args.insert(args.end(), {"--rate", std::to_string(c.rate), "--set", std::string("Corner=") + c.corner});
        const Csv csv = analyze(scratch, args);
        const auto f = csv.values("frequency_hz");
        // The filter is linear, so one expected curve serves both levels.
        for (double level : {-40.0, -6.0}) {
            const auto gain = csv.values(levelColumn("gain_db", level));
            const auto phase = csv.values(levelColumn("phase_deg", level));
            for (std::size_t i = 0; i < f.size(); ++i) {
                ASSERT_NEAR(gain[i], lowPassGainDb(f[i], c.hertz, c.rate), 0.01) << "at " << f[i] << " Hz";
                ASSERT_NEAR(phase[i], lowPassPhaseDegrees(f[i], c.hertz, c.rate), 0.05) << "at " << f[i] << " Hz";
            }
            // The slope between neighbouring tones, in dB per octave, above
            // four times the corner; about -6 dB an octave from eight times
            // the corner on, while the bilinear transform's warping is small.
            for (std::size_t i = 1; i < f.size(); ++i) {
                // Nearer the corner the curve is still bending into its final slope; only the
                // steep part is checked as a slope.
                if (f[i - 1] < 4 * c.hertz) continue;
                const double octaves = std::log2(f[i] / f[i - 1]);
                const double measured = (gain[i] - gain[i - 1]) / octaves;
                // The formula is taken at the same two tones and divided by the same distance, so
                // a curved response or an uneven step adds no error of its own.
                const double expected =
                    (lowPassGainDb(f[i], c.hertz, c.rate) - lowPassGainDb(f[i - 1], c.hertz, c.rate)) / octaves;
                ASSERT_NEAR(measured, expected, 0.05) << "dB per octave between " << f[i - 1] << " and " << f[i];
                // For the 125 Hz corner this picks the steps between 1000 and 2000 Hz, under the
                // limit of 48000 / 20 = 2400 Hz. For 1250 Hz it would start at 10000 Hz, above the
                // limit, so those rows rely on the comparison with the formula alone.
                if (f[i - 1] >= 8 * c.hertz && f[i] < 16 * c.hertz && f[i] < c.rate / 20.0) {
                    EXPECT_NEAR(measured, -6.0, 0.1) << "at " << f[i] << " Hz";
                }
            }
        }
        // A tone exactly at the corner.
        std::ostringstream corner;
        corner << c.hertz;
        const Csv at = analyze(scratch, {"--harmonics", "--rate", std::to_string(c.rate), "--set",
                                         std::string("Corner=") + c.corner, "--freq", corner.str(), "--level", "-40"});
        EXPECT_EQ(at.fields[0][0], "1");
        // Exact equality: the tone asked for has to be played as it is, since even a slight shift
        // would move it off the corner.
        EXPECT_EQ(at.numbers[0][1], c.hertz);
        // The third column is the output level in dBFS. Taking away the input level of -40 leaves
        // the gain: -43.0103 + 40 is -3.0103 dB, which is 10 log10(1/2).
        EXPECT_NEAR(at.numbers[0][2] + 40.0, -3.0103, 0.05);
        EXPECT_NEAR(at.numbers[0][2] + 40.0, -3.0103, 0.001);
    }
}

// y = x + c x^3 on a sine of amplitude A: the fundamental A + 3cA^3/4, the
// third harmonic cA^3/4, nothing else.
struct Cubic {
    // The coefficient c is twice the Cubic parameter, and a is a linear amplitude, not decibels: a
    // level of -6 dBFS goes in as 0.5012.
    double c, a;
    // Follows from sin^3 t = (3 sin t - sin 3t) / 4. With c = 1 and a = 0.5 the fundamental is 0.5
    // + 0.75 * 0.125 = 0.59375 and the third harmonic 0.03125, which is 25.6 dB lower.
    double fundamental() const { return a + 0.75 * c * a * a * a; }
    double third() const { return 0.25 * c * a * a * a; }
};

// Reads the harmonics table row by row: the fundamental and third harmonic against the formula,
// the other harmonics as empty, and the two distortion totals as equal to the third harmonic.
TEST(AnalyzerMeasures, StaticCubicGivesTheThirdHarmonicOfItsFormula) {
    struct Case {
        const char* cubic;
        double c;
        double level;
        // Kept as text because it goes onto the command line as it stands; std::stod turns it into
        // a number for the comparison.
        const char* frequency;
        int rate;
        std::vector<std::string> options;
    };
    // Each c is twice the parameter before it. Only the 3000 Hz row has harmonics past half its
    // rate: the eighth, at 24000 Hz, lies above 22050, so that row alone exercises the "nan"
    // branch below.
    const Case cases[] = {
        {"0.5", 1.0, -6.0, "1000", 48000, {}},
        {"1", 2.0, -20.0, "997", 48000, {"--double"}},
        {"0.25", 0.5, -3.0, "3000", 44100, {}},
        {"0.1", 0.2, -30.0, "100", 48000, {}},
        {"0.5", 1.0, -1.0, "1234.5", 96000, {"--double"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("Cubic=") + c.cubic + " at " + c.frequency + " Hz");
        Scratch scratch;
        auto args = c.options;
        std::ostringstream level;
        level << c.level;
        args.insert(args.end(), {"--harmonics", "--set", std::string("Cubic=") + c.cubic, "--freq", c.frequency,
                                 "--level", level.str(), "--rate", std::to_string(c.rate)});
        const Csv csv = analyze(scratch, args);
        ASSERT_EQ(csv.header, (std::vector<std::string>{"harmonic", "frequency_hz", "level_dbfs", "level_db", "settled"}));
        // Ten harmonics, then the THD and THD+N rows. Harmonic h is therefore row h - 1, and the
        // totals are rows 10 and 11.
        ASSERT_EQ(csv.numbers.size(), 12u);
        const Cubic cubic{c.c, std::pow(10.0, c.level / 20.0)};
        const double third = dB(cubic.third() / cubic.fundamental());
        // The fundamental may be moved by a hundred-thousandth of itself, 0.01 Hz at 1000 Hz. The
        // harmonics below are held to multiples of the frequency reported, not of the one
        // requested.
        EXPECT_NEAR(csv.numbers[0][1], std::stod(c.frequency), std::stod(c.frequency) * 1e-5);
        EXPECT_NEAR(csv.numbers[0][2], dB(cubic.fundamental()), 0.01);
        // The level_db column is relative to the fundamental, whose own entry is therefore exactly
        // zero.
        EXPECT_EQ(csv.numbers[0][3], 0.0);
        EXPECT_NEAR(csv.numbers[2][3], third, 0.1);
        EXPECT_NEAR(csv.numbers[2][3], third, 0.001);
        const double nyquist = c.rate / 2.0;
        for (int h : {2, 4, 5, 6, 7, 8, 9, 10}) {
            SCOPED_TRACE(h);
            EXPECT_NEAR(csv.numbers[h - 1][1], h * csv.numbers[0][1], h * csv.numbers[0][1] * 1e-8);
            // Harmonics past the Nyquist frequency are compared as text, since a NaN compares
            // unequal even to itself.
            if (csv.numbers[h - 1][1] < nyquist) EXPECT_LT(csv.numbers[h - 1][3], -130.0) << "nothing else";
            else EXPECT_EQ(csv.fields[h - 1][3], "nan") << "above the Nyquist frequency";
        }
        EXPECT_EQ(csv.fields[10][0], "THD");
        EXPECT_EQ(csv.fields[11][0], "THD+N");
        // The third is the only harmonic the cubic makes, so the distortion total equals it. With
        // no noise added either, THD+N has the same value.
        EXPECT_NEAR(csv.numbers[10][3], third, 0.1);
        EXPECT_NEAR(csv.numbers[11][3], third, 0.1);
    }
}

// At the default rate a 9000 Hz tone has only its second harmonic, at 18 kHz, below 24 kHz. The
// cubic makes no second harmonic, so its whole distortion arrives as an alias, which THD must
// leave out and THD+N must include.
TEST(AnalyzerMeasures, HarmonicsAboveTheNyquistFrequencyHaveNoLevelAndTheirAliasesCountAsNoise) {
    Scratch scratch;
    const Csv csv = analyze(scratch, {"--harmonics", "--double", "--set", "Cubic=0.5", "--freq", "9000", "--level", "-6"});
    ASSERT_EQ(csv.numbers.size(), 12u);
    EXPECT_LT(csv.numbers[1][3], -200.0) << "18 kHz holds nothing";
    for (int h = 3; h <= 10; ++h) {
        EXPECT_EQ(csv.fields[h - 1][2], "nan") << "harmonic " << h;
        EXPECT_EQ(csv.fields[h - 1][3], "nan") << "harmonic " << h;
    }
    const Cubic cubic{1.0, std::pow(10.0, -6.0 / 20.0)};
    EXPECT_LT(csv.numbers[10][3], -200.0) << "THD";
    // The third harmonic at 27 kHz folds to 21 kHz: noise.
    const double third = dB(cubic.third() / cubic.fundamental());
    EXPECT_NEAR(csv.numbers[11][3], third, 0.1) << "THD+N";

    // Printed: what holds nothing is below the floor, and the fold is named
    // with its level; nothing else is listed.
    const RunResult run = runAnalyzer({"--plugin", kKnown, "--harmonics", "--double", "--set", "Cubic=0.5", "--freq",
                                       "9000", "--level", "-6", scratch / "h.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("harmonic  2 at 18000 Hz: below -200 dB\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("THD below -200 dB, THD+N "), std::string::npos) << run.out;
    // The logarithm of an amplitude of zero is minus infinity; the printed report must show such a
    // level as below its floor instead.
    EXPECT_EQ(run.out.find("inf"), std::string::npos) << run.out;
    // The expected text takes 115 characters. A longer one needs a larger buffer, because snprintf
    // would cut it short and the search would then check only its beginning.
    char folded[128];
    // The formula gives -25.5 dB here. The "THD " that closes the text has to follow the folded
    // component directly, which shows that no second component is listed.
    std::snprintf(folded, sizeof folded,
                  "other components, the largest first:\n"
                  "  at 21000 Hz: %.1f dB (harmonic 3 folded back at the Nyquist frequency)\n"
                  "THD ",
                  third);
    EXPECT_NE(run.out.find(folded), std::string::npos) << "expected:\n" << folded << "\nin:\n" << run.out;
}

// Cubic 0.5 makes c = 1 and Gain 0.75 a factor of 1.5. The gain follows the cubic and scales all
// harmonics alike, so it enters the output level but cancels in the distortion.
TEST(AnalyzerMeasures, TransferOfTheCubicFollowsItsFormulaAtEveryLevel) {
    Scratch scratch;
    const Csv csv = analyze(scratch, {"--transfer", "--double", "--set", "Cubic=0.5", "--set", "Gain=0.75"});
    ASSERT_EQ(csv.header, (std::vector<std::string>{"input_dbfs", "output_dbfs", "gain_db", "thd_db", "settled"}));
    // One row for each decibel from -60 to 0 dBFS, both ends included.
    ASSERT_EQ(csv.numbers.size(), 61u);
    for (std::size_t i = 0; i < csv.numbers.size(); ++i) {
        const auto& row = csv.numbers[i];
        SCOPED_TRACE(row[0]);
        EXPECT_EQ(row[0], -60.0 + static_cast<double>(i));
        const Cubic cubic{1.0, std::pow(10.0, row[0] / 20.0)};
        // At 0 dBFS the amplitude is 1 and the gain 1.5 * 1.75 = 2.625, or 8.38 dB; at -60 dBFS
        // the cubic term vanishes and 3.52 dB remain. The output thus passes full scale and must
        // not be clipped.
        const double gain = dB(1.5 * cubic.fundamental() / cubic.a);
        EXPECT_NEAR(row[2], gain, 0.01);
        EXPECT_NEAR(row[1], row[0] + gain, 0.01);
        EXPECT_NEAR(row[3], dB(cubic.third() / cubic.fundamental()), 0.1);
    }
}

// A row of the band table printed on standard output.
struct BandRow {
    std::string parameter;
    // In the order of the table's columns, since bandTable fills the row by position: the setting,
    // the frequency of the peak in Hz, the gain there, the broadband gain, and how far the peak
    // stands above it, in dB.
    double value, peak, peakGain, broadband, lift;
};

std::vector<BandRow> bandTable(const std::string& out) {
    std::vector<BandRow> rows;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // Keeps the data rows. A ruling such as "|---" lacks the space after the bar, and other
        // printed text does not begin with a bar.
        if (!line.starts_with("| ") || line.starts_with("| Parameter")) continue;
        std::vector<std::string> cells;
        // Without the leading bar the line splits into cells such as " Gain ", from which one
        // character is cut at each end.
        std::istringstream cellStream(line.substr(1));
        std::string cell;
        while (std::getline(cellStream, cell, '|')) cells.push_back(cell.substr(1, cell.size() - 2));
        if (cells.size() < 6) continue;
        // std::stod stops at the first character that is not part of a number, so a unit after the
        // figure does no harm; a cell that does not begin with a number throws.
        rows.push_back({cells[0], std::stod(cells[1]), std::stod(cells[2]), std::stod(cells[3]), std::stod(cells[4]),
                        std::stod(cells[5])});
    }
    return rows;
}

// Checks the same result twice: the curves in the CSV against the formulas, and the table on
// standard output against those curves.
TEST(AnalyzerMeasures, BandsAreEachParameterAgainstTheBaseWithATableOfPeaks) {
    struct Case {
        std::vector<std::string> options;
        double baseCorner;  // Hz; 0: off
        std::vector<double> values;
    };
    // The first row tests the defaults: a base corner of 10000 Hz is Corner at 0.5, which the
    // analyser has to set itself as the plug-in starts at 0. The second switches the base filter
    // off and picks its own values.
    const Case cases[] = {
        {{}, 10000.0, {0.6, 0.75, 1.0}},
        {{"--set", "Corner=0", "--value", "0.3", "--value", "0.6", "--level", "-60"}, 0.0, {0.3, 0.6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baseCorner);
        Scratch scratch;
        auto args = c.options;
        args.insert(args.begin(), {"--plugin", kKnown});
        args.insert(args.end(), {"--bands", scratch / "bands.csv"});
        const RunResult run = runAnalyzer(args);
        ASSERT_TRUE(succeeded(run));
        const Csv csv = readCsv(scratch / "bands.csv");
        const auto f = csv.values("frequency_hz");
        const std::vector<BandRow> table = bandTable(run.out);
        ASSERT_EQ(table.size(), 3 * c.values.size()) << run.out;
        // Gain of the base setting, to be subtracted from each Corner curve. Zero stands for a
        // bypassed filter, to which the low-pass formula does not apply.
        auto baseCorner = [&](double frequency) {
            return c.baseCorner > 0 ? lowPassGainDb(frequency, c.baseCorner, 48000) : 0.0;
        };
        // Runs on through both loops, so the table has to list the parameters in the plug-in's
        // order and, within each, the values in the order given.
        std::size_t row = 0;
        for (const std::string name : {"Gain", "Corner", "Cubic"}) {
            for (double value : c.values) {
                std::ostringstream column;
                column << name << " at " << value;
                SCOPED_TRACE(column.str());
                const auto curve = csv.values(column.str());
                std::vector<double> expected;
                // Gain curves are relative to a base of 0.5, a factor of one, so dB(2 * value) is
                // already the difference. The float cast repeats the rounding of the plug-in's
                // stored value. For Cubic 0.6 at -60 dBFS the change is 0.75 * 1.2 * 1e-6, about
                // 0.000008 dB.
                for (double frequency : f) {
                    if (name == std::string("Gain")) expected.push_back(dB(2.0 * value));
                    else if (name == std::string("Corner"))
                        expected.push_back(lowPassGainDb(frequency, 20000.0 * static_cast<float>(value), 48000) -
                                           baseCorner(frequency));
                    else expected.push_back(0.0);  // a cubic does nothing to a quiet tone
                }
                for (std::size_t i = 0; i < f.size(); ++i)
                    ASSERT_NEAR(curve[i], expected[i], 0.01) << "at " << f[i] << " Hz";
                const BandRow& r = table[row++];
                EXPECT_EQ(r.parameter, name);
                EXPECT_EQ(r.value, value);
                // The table has one decimal; the broadband gain is the far end of the curve.
                EXPECT_NEAR(r.broadband, r.peak > 1000 ? expected.front() : expected.back(), 0.051);
                if (name == std::string("Corner") && c.baseCorner > 0) {
                    // A higher corner lifts the top most: the peak is the last tone.
                    EXPECT_NEAR(r.peak, f.back(), 1.0);
                    EXPECT_NEAR(r.peakGain, expected.back(), 0.051);
                    // The lift is the peak's gain less the broadband gain. The margin is twice
                    // that of a single figure, enough for two values each rounded to one decimal.
                    EXPECT_NEAR(r.lift, expected.back() - expected.front(), 0.11);
                }
                if (name == std::string("Gain")) {
                    EXPECT_NEAR(r.lift, 0.0, 0.051);
                }
            }
        }
    }
}

TEST(AnalyzerMeasures, NoiseFromThePluginIsAveragedOut) {
    // Noise 20 dB below the tone in every window: the windows never agree,
    // and the mean of seven of them still reads the gain within 0.05 dB.
    Scratch scratch;
    // The noise is added after the gain, so Gain=1 raises the tone by 6 dB and leaves the noise
    // where it was.
    const RunResult run = runAnalyzer({"--plugin", NOISY_PLUGIN, "--set", "Gain=1", "--level", "-40", scratch / "out.csv"});
    ASSERT_TRUE(succeeded(run));
    const Csv csv = readCsv(scratch / "out.csv");
    const auto f = csv.values("frequency_hz");
    const auto gain = csv.values(levelColumn("gain_db", -40));
    for (std::size_t i = 0; i < f.size(); ++i) EXPECT_NEAR(gain[i], dB(2.0), 0.05) << "at " << f[i] << " Hz";
}

// A plug-in that never settles (its gain drifts without end) is played up
// to the longest time a tone gets, and each of its points is marked: in the
// CSV's settled column, and by one warning line on standard error; a
// plug-in that settles has every point settled and no warning.
TEST(AnalyzerMeasures, TonesThatNeverSettleAreMarked) {
    struct Case {
        const char* plugin;
        std::vector<std::string> args;
        bool settles;
    };
    // The drift is 1.000001 a sample: about 0.42 dB in a second at 48000 samples a second, and
    // 0.07 dB at 8000, where it is harder to notice. The noisy plug-in has a steady gain and must
    // count as settled although its windows differ.
    const Case cases[] = {
        {DRIFTING_PLUGIN, {"--harmonics"}, false},
        {DRIFTING_PLUGIN, {"--rate", "8000", "--level", "-20"}, false},
        {KNOWN_PLUGIN, {"--harmonics"}, true},
        {NOISY_PLUGIN, {"--level", "-20"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.plugin) + " " + c.args[0]);
        Scratch scratch;
        std::vector<std::string> args = {"--plugin", c.plugin, "--quiet"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(scratch / "out.csv");
        const RunResult run = runAnalyzer(args);
        ASSERT_TRUE(succeeded(run));
        const auto settled = readCsv(scratch / "out.csv").values("settled");
        ASSERT_FALSE(settled.empty());
        // The column holds 1 or 0 in each row, whether the rows are harmonics or response tones.
        for (double s : settled) EXPECT_EQ(s, c.settles ? 1.0 : 0.0);
        if (c.settles) {
            EXPECT_EQ(run.err, "");
        } else {
            // One line for the whole run, however many tones failed to settle.
            EXPECT_EQ(lineCount(run.err), 1) << run.err;
            EXPECT_TRUE(run.err.starts_with("ferrowind-analyze: warning: ")) << run.err;
            EXPECT_NE(run.err.find("did not settle"), std::string::npos) << run.err;
        }
    }
}

}  // namespace
}  // namespace ferrowind::testing
