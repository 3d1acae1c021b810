/*
 * Turns the command line of ferrowind-analyze into a checked AnalyzeOptions, and supplies the
 * default levels and values and the help and version texts. parseAnalyzeCommandLine works in two
 * passes: a walk over the arguments, in which the small parse functions check each value by
 * itself, and then the checks that need several options together. The second pass has to wait for
 * the end of the walk because options may come in any order. Defaults are filled in after those
 * checks, which read a non-empty list as something the user gave.
 */
#include "tools/analyze/analyze_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/version.h"
#include "tools/render/option_walker.h"
#include "tools/render/render_error.h"

namespace ferrowind::analyze {

using render::inQuotes;
using render::RenderError;
using render::UsageError;

namespace {

// An empty result means the text is not a number of type T. Range and finiteness are left to the
// callers, which also word the error.
template <class T>
std::optional<T> number(std::string_view text) {
    return render::numberIn<T>(text);
}

std::string formatNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}


double parseLevel(std::string_view text) {
    const auto level = number<double>(text);
    // Finiteness comes first because a NaN would pass both range checks below: each comparison
    // with it is false.
    if (!level || !std::isfinite(*level))
        throw UsageError("--level takes a level in dBFS, not " + inQuotes(std::string(text)));
    // Both ends of the range are accepted: 0 and kLowestLevel themselves pass.
    if (*level > 0.0)
        throw UsageError("--level " + std::string(text) + " is above 0 dBFS, the largest level a sample holds");
    if (*level < kLowestLevel)
        throw UsageError("--level " + std::string(text) + " is below " + formatNumber(kLowestLevel) +
                         " dBFS, the lowest level measured");
    return *level;
}

// Checks only that the text is a finite number. The upper limit depends on the sample rate, which
// a later --rate may still change, so parseAnalyzeCommandLine checks the range after the walk;
// until then even a negative frequency gets through.
double parseFrequency(std::string_view text) {
    const auto frequency = number<double>(text);
    if (!frequency || !std::isfinite(*frequency))
        throw UsageError("--freq takes a frequency in Hz, not " + inQuotes(std::string(text)));
    return *frequency;
}

// Both bounds are inclusive. The lower one also keeps the measurement windows, which are fractions
// of the rate, from being empty: 8000 / 24 still gives 333 samples.
int parseRate(std::string_view text) {
    const auto rate = number<int>(text);
    if (!rate || *rate < kLowestRate || *rate > kHighestRate)
        throw UsageError("--rate takes a whole number of Hz from " + std::to_string(kLowestRate) + " to " +
                         std::to_string(kHighestRate) + ", not " + inQuotes(std::string(text)));
    return *rate;
}

// The count must be at least 1 because responseTones divides by it.
int parsePerOctave(std::string_view text) {
    const auto count = number<int>(text);
    if (!count || *count < 1 || *count > kMostPerOctave)
        throw UsageError("--per-octave takes a whole number of tones from 1 to " + std::to_string(kMostPerOctave) +
                         ", not " + inQuotes(std::string(text)));
    return *count;
}

float parseValue(std::string_view text) {
    const auto value = number<float>(text);
    // Written as a negated "in range" test so that a NaN, for which both comparisons are false, is
    // refused along with values outside 0 to 1.
    if (!value || !(*value >= 0.0f && *value <= 1.0f))
        throw UsageError("--value takes a parameter value from 0 to 1, not " + inQuotes(std::string(text)));
    return *value;
}

// Only the last extension counts and letter case does not: "run.1.PNG" is a Png. A name that is
// nothing but ".png" has no extension for std::filesystem and ends in the error. That error is a
// RenderError, while the other complaints raised here are UsageErrors.
OutputKind kindOf(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can hold for non-ASCII bytes.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".png") return OutputKind::Png;
    if (extension == ".svg") return OutputKind::Svg;
    if (extension == ".pdf") return OutputKind::Pdf;
    if (extension == ".csv") return OutputKind::Csv;
    throw RenderError("cannot tell the output format from " + inQuotes(path) + ": name it .png, .svg, .pdf or .csv");
}

// Gives the option's spelling for error messages. The results are string literals, so the pointers
// stay valid for the whole run.
const char* modeName(Measurement measurement) {
    switch (measurement) {
        case Measurement::Response: return "--response";
        case Measurement::Harmonics: return "--harmonics";
        case Measurement::Transfer: return "--transfer";
        case Measurement::Bands: return "--bands";
    }
    return "";
}

}  // namespace

// The list is empty for a transfer because measureTransfer steps through its own levels. The
// harmonics and bands lists hold exactly one level, the same limit the parser puts on --level for
// them.
std::vector<double> defaultLevels(Measurement measurement) {
    switch (measurement) {
        case Measurement::Response: return {-40.0, -6.0};
        case Measurement::Harmonics: return {-6.0};
        case Measurement::Transfer: return {};
        // Low enough that a band raised to 1 (up to about +106 dB at its
        // peak in Ferrowind) still leaves every stage far from its clipper:
        // the band map is the plug-in's small-signal one.
        case Measurement::Bands: return {-160.0};
    }
    return {};
}

std::vector<float> defaultBandValues() { return {0.6f, 0.75f, 1.0f}; }

AnalyzeOptions parseAnalyzeCommandLine(int argc, const char* const* argv) {
    AnalyzeOptions options;
    // Left empty until a measurement option is seen, so that an explicit --response followed by
    // --bands is a conflict while a plain --bands is not.
    std::optional<Measurement> mode;
    // These flags record that the option was typed. The values cannot tell: --freq 1000 leaves the
    // same frequency as no --freq at all.
    bool frequencyGiven = false;
    bool perOctaveGiven = false;
    // The text as typed, kept so that the range error after the walk can quote it unchanged.
    std::string frequencyText;
    render::OptionWalker args(argc, argv);
    while (args.next()) {
        const std::string_view name = args.name();
        // A lambda, so that the walker is asked for a value only in the branch of an option that
        // takes one.
        auto value = [&] { return args.value(); };
        auto flag = [&](bool& target) { args.flag(target); };
        // Repeating the same measurement option is accepted; a second, different one is an error
        // that names both.
        auto choose = [&](Measurement m) {
            args.noValue();
            if (mode && *mode != m)
                throw UsageError(std::string(modeName(*mode)) + " and " + modeName(m) +
                                 " are two measurements: give one");
            mode = m;
        };
        if (name == "--plugin") options.pluginPath = value();
        else if (name == "--set") options.settings.push_back(render::parseSetting(value()));
        else if (name == "--load-preset") options.loadPreset = value();
        else if (name == "--preset") options.factoryPreset = value();
        else if (name == "--list-presets") flag(options.listPresets);
        else if (name == "--rate") options.sampleRate = parseRate(value());
        else if (name == "--level") options.levels.push_back(parseLevel(value()));
        else if (name == "--freq") {
            frequencyText = value();
            options.frequency = parseFrequency(frequencyText);
            frequencyGiven = true;
        } else if (name == "--value") options.values.push_back(parseValue(value()));
        else if (name == "--per-octave") {
            options.perOctave = parsePerOctave(value());
            perOctaveGiven = true;
        }
        else if (name == "--response") choose(Measurement::Response);
        else if (name == "--harmonics") choose(Measurement::Harmonics);
        else if (name == "--transfer") choose(Measurement::Transfer);
        else if (name == "--bands") choose(Measurement::Bands);
        else if (name == "--double") flag(options.doublePrecision);
        else if (name == "--quiet") flag(options.quiet);
        else if (name == "--force") flag(options.force);
        else if (name == "--help" || name == "-h") flag(options.help);
        else if (name == "--version") flag(options.version);
        else throw UsageError("unknown option " + inQuotes(std::string(args.word())) + " (--help lists the options)");
    }
    const std::vector<std::string>& operands = args.operands();
    // Returns before the checks on combinations, so --help works without an OUTPUT. Values
    // malformed in themselves have already thrown during the walk. The options returned here have
    // no output and no default levels filled in.
    if (options.help || options.version) return options;
    // With an OUTPUT, --list-presets does not end the parse: the measurement is checked and set up
    // as usual.
    if (options.listPresets && operands.empty()) return options;
    // An empty string stands for "not given" in both fields.
    if (!options.loadPreset.empty() && !options.factoryPreset.empty())
        throw UsageError("--load-preset and --preset both restore a program: give one");
    options.measurement = mode.value_or(Measurement::Response);
    const char* measured = modeName(options.measurement);

    if (operands.empty()) throw UsageError("missing OUTPUT: give a file name ending in .png, .svg, .pdf or .csv");
    if (operands.size() > 1) throw UsageError("too many files: " + inQuotes(operands[1]) + " after OUTPUT");
    // A shell can pass "" as an argument, which counts as an operand; it gets its own message here
    // instead of kindOf's complaint about the format.
    if (operands[0].empty()) throw UsageError("the output file name is empty");
    options.output = operands[0];

    const bool tone = options.measurement == Measurement::Harmonics || options.measurement == Measurement::Transfer;
    if (frequencyGiven && !tone)
        throw UsageError(std::string("--freq sets the tone of --harmonics and --transfer, not of ") + measured);
    // Divided as a double so that an odd rate keeps its half: 44101 Hz gives 22050.5. The rate is
    // final by now.
    const double nyquist = options.sampleRate / 2.0;
    // The Nyquist frequency itself is excluded: at 48000 Hz, 10 passes and 24000 does not. The
    // default of 1000 Hz needs no check, since even the lowest rate of 8000 Hz has its Nyquist
    // frequency at 4000 Hz.
    if (frequencyGiven && !(options.frequency >= kLowestFrequency && options.frequency < nyquist))
        throw UsageError("--freq " + frequencyText + " is outside " + formatNumber(kLowestFrequency) +
                         " Hz to the Nyquist frequency (" + formatNumber(nyquist) + " Hz at " +
                         std::to_string(options.sampleRate) + " Hz)");
    if (perOctaveGiven && (options.measurement == Measurement::Harmonics || options.measurement == Measurement::Transfer))
        throw UsageError(std::string("--per-octave sets the tones of --response and --bands, not of ") + measured);
    if (!options.values.empty() && options.measurement != Measurement::Bands)
        throw UsageError(std::string("--value sets the values of --bands, not of ") + measured);
    // Must run before the defaults are filled in, as must the count check that follows: both take
    // the list to be the user's own.
    if (options.measurement == Measurement::Transfer && !options.levels.empty())
        throw UsageError("--transfer runs its own levels from -60 to 0 dBFS: give no --level");
    if ((options.measurement == Measurement::Harmonics || options.measurement == Measurement::Bands) &&
        options.levels.size() > 1)
        throw UsageError(std::string(measured) + " takes one --level");
    // A transfer still has an empty list after this line, since its default is empty.
    if (options.levels.empty()) options.levels = defaultLevels(options.measurement);
    if (options.values.empty() && options.measurement == Measurement::Bands) options.values = defaultBandValues();

    // Comes last, so mistakes in the options are reported ahead of an extension that names no
    // format.
    options.kind = kindOf(options.output);
    return options;
}

// The defaults and limits in this text are typed by hand, not built from the constants: a change
// to kLowestLevel, kMostPerOctave, defaultLevels or defaultBandValues needs the same change here.
const char* analyzeUsageText() {
    return "usage: ferrowind-analyze [options] [--response|--harmonics|--transfer|--bands] OUTPUT\n"
           "\n"
           "Measures what a VST 2.4 plug-in does to steady sine tones, through its own processing,\n"
           "and draws it. OUTPUT: .png, .svg or .pdf for a plot, .csv for the numbers behind it.\n"
           "\n"
           "measurements:\n"
           "  --response          gain and phase from 20 Hz to the Nyquist frequency at each --level\n"
           "                      (default; levels -40 and -6 dBFS)\n"
           "  --harmonics         the spectrum of one tone (--freq, --level; default 1000 Hz at\n"
           "                      -6 dBFS): each harmonic up to the tenth, THD and THD+N\n"
           "  --transfer          gain and THD of one tone (--freq) from -60 to 0 dBFS\n"
           "  --bands             each parameter in turn at each --value (default 0.6, 0.75, 1) with\n"
           "                      the others at 0.5: its response relative to all at 0.5, and a table\n"
           "                      of each band's peak (--level, default -160 dBFS)\n"
           "\n"
           "options:\n"
           "  --plugin PATH       the VST 2.4 plug-in library (default: the Ferrowind plug-in\n"
           "                      installed beside this program)\n"
           "  --set NAME=VALUE    set a parameter, named as ferrowind-render --list shows it (any\n"
           "                      letter case) or by its index, to a VALUE from 0 to 1; may be repeated\n"
           "  --load-preset FILE  restore a program from a .fxp file (before the --set options)\n"
           "  --preset NAME       start from Ferrowind's factory preset NAME (before the --set options)\n"
           "  --list-presets      print the factory presets (name, category, description); with no\n"
           "                      OUTPUT, only that\n"
           "  --rate HZ           the sample rate (default 48000)\n"
           "  --double            process 64-bit samples (processDoubleReplacing)\n"
           "  --level DB          a tone level in dBFS, -200 to 0; --response takes several\n"
           "  --freq HZ           the tone of --harmonics and --transfer, 10 Hz up to the Nyquist\n"
           "                      frequency (default 1000)\n"
           "  --value V           a value of each parameter for --bands; may be repeated\n"
           "  --per-octave N      tones an octave for --response and --bands, 1 to 480 (default 24)\n"
           "  --quiet             print nothing when it succeeds\n"
           "  --force             replace a write-protected OUTPUT\n"
           "  --help              this text\n"
           "  --version           the version\n";
}

const char* analyzeVersionText() {
    // Static, so that the pointer returned stays valid after the call; the string is built once,
    // on the first call.
    static const std::string text = std::string("ferrowind-analyze ") + kVersionString + "\n";
    return text.c_str();
}

}  // namespace ferrowind::analyze
