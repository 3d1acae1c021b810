// What the user asked ferrowind-analyze to measure, read from its command line.
#pragma once

#include <string>
#include <vector>

#include "tools/render/command_line.h"

namespace ferrowind::analyze {

enum class Measurement { Response, Harmonics, Transfer, Bands };

// How the result is written, from the output's extension.
enum class OutputKind { Png, Svg, Pdf, Csv };

struct AnalyzeOptions {
    Measurement measurement = Measurement::Response;
    std::string pluginPath;  // empty: the Ferrowind plug-in installed beside the program
    std::vector<render::ParameterSetting> settings;
    std::string loadPreset;
    std::string factoryPreset;  // --preset NAME
    bool listPresets = false;
    int sampleRate = 48000;
    bool doublePrecision = false;
    std::vector<double> levels;  // dBFS; empty: the measurement's default
    double frequency = 1000.0;   // Hz, for --harmonics and --transfer
    std::vector<float> values;   // --bands: the values each parameter takes; empty: the default
    int perOctave = 24;          // --response and --bands: tones an octave (kResponsePointsPerOctave)
    bool quiet = false;
    bool force = false;  // a write-protected output may be replaced
    bool help = false;
    bool version = false;
    std::string output;
    OutputKind kind = OutputKind::Png;
};

inline constexpr int kLowestRate = 8000;
inline constexpr int kHighestRate = 384000;
inline constexpr double kLowestFrequency = 10.0;  // Hz, for --freq
// Tone samples stay far above the smallest magnitudes a plug-in may treat
// as silence (Ferrowind replaces input below 1.18e-23 with its noise word;
// see the tone's start phase in tone_meter.cpp).
inline constexpr double kLowestLevel = -200.0;  // dBFS
inline constexpr int kMostPerOctave = 480;      // --per-octave

// The default levels of each measurement (dBFS).
std::vector<double> defaultLevels(Measurement measurement);
// The default values of --bands.
std::vector<float> defaultBandValues();

// Throws render::UsageError with a one-line message for anything malformed,
// and render::RenderError for an output whose extension names no format.
AnalyzeOptions parseAnalyzeCommandLine(int argc, const char* const* argv);

// The --version line: the program and the project's version.
const char* analyzeVersionText();

// The --help text.
const char* analyzeUsageText();

}  // namespace ferrowind::analyze
