// What the user asked ferrowind-render to do, read from its command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ferrowind::render {

// How output samples are stored.
enum class SampleFormat { Pcm16, Pcm24, Float32, Float64 };

// One --set NAME=VALUE: the name as typed (or an index in decimal) and the
// value, already checked to be a number from 0 to 1.
struct ParameterSetting {
    std::string name;
    float value = 0.0f;
};

struct Options {
    std::string pluginPath;  // empty: the Ferrowind plug-in installed beside the program
    std::vector<ParameterSetting> settings;
    std::string loadPreset;
    std::string savePreset;
    bool list = false;
    bool doublePrecision = false;
    bool quiet = false;
    bool help = false;
    std::optional<SampleFormat> bits;  // unset: the output format's default
    int blockSize = 8192;  // frames a call: the core's cost a block is lost in it, and the buffers stay in cache
    bool demo = false;
    std::string dry;    // --dry: where the demo signal goes unprocessed; empty: nowhere
    std::string input;  // empty with --demo
    std::string output;

    bool renders() const { return demo || !input.empty(); }
};

inline constexpr int kMaximumBlockSize = 1 << 20;

// Throws UsageError with a one-line message for anything malformed.
Options parseCommandLine(int argc, const char* const* argv);

// The --help text.
const char* usageText();

}  // namespace ferrowind::render
