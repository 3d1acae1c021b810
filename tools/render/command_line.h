// What the user asked ferrowind-render to do, read from its command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrowind::render {

// How output samples are stored.
enum class SampleFormat { Pcm16, Pcm24, Float32, Float64 };

// A file format by name (--type), for a file with no extension to go by.
enum class FileType { Wav, Aiff, Flac, Raw };

// Raw input samples, as sox names their encodings; little-endian.
enum class RawEncoding { SignedInteger, UnsignedInteger, FloatingPoint, ALaw, ULaw };
struct RawInput {
    int sampleRate = 0;
    int channels = 0;
    RawEncoding encoding = RawEncoding::SignedInteger;
    int bits = 16;  // per sample
};

// The host-side level tools, applied after the plug-in. Unset, each leaves
// the output as the plug-in made it.
struct LevelSettings {
    std::optional<double> mixPercent;  // 0 to 100: processed signal, the rest the dry input
    std::optional<double> gainDb;
    bool matchLoudness = false;
};

// One --set NAME=VALUE: the name as typed (or an index in decimal) and the
// value, already checked to be a number from 0 to 1.
struct ParameterSetting {
    std::string name;
    float value = 0.0f;
};

// "NAME=VALUE", split at the last '=' so that a name may itself hold one.
// Throws UsageError unless VALUE is a number from 0 to 1.
ParameterSetting parseSetting(std::string_view text);

struct Options {
    std::string pluginPath;  // empty: the Ferrowind plug-in installed beside the program
    std::vector<ParameterSetting> settings;
    std::string loadPreset;
    std::string factoryPreset;              // --preset NAME
    std::optional<std::string> presetName;  // --preset-name: the program name saved and shown
    std::string savePreset;
    bool list = false;
    bool listPresets = false;
    bool doublePrecision = false;
    bool quiet = false;
    bool help = false;
    std::optional<SampleFormat> bits;  // unset: the output format's default
    int blockSize = 8192;  // frames a call: the core's cost a block is lost in it, and the buffers stay in cache
    bool demo = false;
    std::string dry;    // --dry: where the demo signal goes unprocessed; empty: nowhere
    std::string input;  // empty with --demo; "-" for standard input
    std::string output;  // "-" for standard output
    bool version = false;
    std::optional<FileType> type;       // the output's format, over its extension
    std::optional<RawInput> rawInput;   // set: INPUT holds raw samples
    bool overwriteInput = false;
    bool force = false;           // write-protected files may be replaced
    bool allowTruncated = false;  // an input shorter than its header says renders, with a warning
    bool forcePreset = false;
    LevelSettings levels;
    // A batch: every one of 'inputs' rendered into 'outDir'.
    std::string outDir;
    std::string suffix;
    std::vector<std::string> inputs;
    int jobs = 0;  // 0: one for each core

    bool batch() const { return !outDir.empty(); }
    bool renders() const { return demo || !input.empty() || batch(); }
};

inline constexpr int kMaximumBlockSize = 1 << 20;
inline constexpr int kMaximumJobs = 256;

// Throws UsageError with a one-line message for anything malformed.
Options parseCommandLine(int argc, const char* const* argv);

// The --help text, which ends with the version.
const char* usageText();

// The --version text: "ferrowind-render 1.0.0".
const char* versionText();

}  // namespace ferrowind::render
