#include "tools/render/command_line.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "tools/render/render_error.h"

namespace ferrowind::render {

namespace {

int parseBlockSize(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < 1 ||
        value > kMaximumBlockSize)
        throw UsageError("--block takes a whole number of frames from 1 to " + std::to_string(kMaximumBlockSize) +
                         ", not " + inQuotes(std::string(text)));
    return value;
}

SampleFormat parseBits(std::string_view text) {
    if (text == "16") return SampleFormat::Pcm16;
    if (text == "24") return SampleFormat::Pcm24;
    if (text == "32f") return SampleFormat::Float32;
    if (text == "64f") return SampleFormat::Float64;
    throw UsageError("--bits takes 16, 24, 32f or 64f, not " + inQuotes(std::string(text)));
}

// NAME=VALUE, split at the last '=' so that a name may itself hold one.
ParameterSetting parseSetting(std::string_view text) {
    const auto equals = text.rfind('=');
    if (equals == std::string_view::npos || equals == 0)
        throw UsageError("--set takes NAME=VALUE, not " + inQuotes(std::string(text)));
    ParameterSetting setting;
    setting.name = std::string(text.substr(0, equals));
    const std::string_view number = text.substr(equals + 1);
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), setting.value);
    // from_chars takes "nan" and "inf": the range test below turns them away.
    if (number.empty() || error != std::errc{} || end != number.data() + number.size() ||
        !(setting.value >= 0.0f && setting.value <= 1.0f))
        throw UsageError("--set " + std::string(text) + ": the value must be a number from 0 to 1");
    return setting;
}

}  // namespace

Options parseCommandLine(int argc, const char* const* argv) {
    Options options;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            operands.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // --name VALUE or --name=VALUE
        std::string_view name = arg;
        std::optional<std::string_view> inlineValue;
        if (const auto equals = arg.find('='); arg.starts_with("--") && equals != std::string_view::npos) {
            name = arg.substr(0, equals);
            inlineValue = arg.substr(equals + 1);
        }
        auto value = [&]() -> std::string_view {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= argc) throw UsageError(std::string(name) + " needs a value");
            return argv[++i];
        };
        auto flag = [&](bool& target) {
            if (inlineValue) throw UsageError(std::string(name) + " takes no value");
            target = true;
        };
        if (name == "--plugin") options.pluginPath = value();
        else if (name == "--set") options.settings.push_back(parseSetting(value()));
        else if (name == "--load-preset") options.loadPreset = value();
        else if (name == "--save-preset") options.savePreset = value();
        else if (name == "--block") options.blockSize = parseBlockSize(value());
        else if (name == "--bits") options.bits = parseBits(value());
        else if (name == "--demo") {
            options.demo = true;
            options.output = value();
        } else if (name == "--dry") {
            options.dry = value();
            if (options.dry.empty()) throw UsageError("--dry needs a file name");
        } else if (name == "--list") flag(options.list);
        else if (name == "--double") flag(options.doublePrecision);
        else if (name == "--quiet") flag(options.quiet);
        else if (name == "--help" || name == "-h") flag(options.help);
        else throw UsageError("unknown option " + inQuotes(std::string(arg)) + " (--help lists the options)");
    }
    if (options.help) return options;

    if (options.demo) {
        if (options.output.empty()) throw UsageError("--demo needs an output file");
        if (!operands.empty())
            throw UsageError("--demo makes its own input: give no INPUT OUTPUT with it");
    } else if (operands.size() == 2) {
        options.input = operands[0];
        options.output = operands[1];
    } else if (operands.size() == 1) {
        throw UsageError("missing OUTPUT after INPUT " + inQuotes(operands[0]));
    } else if (operands.size() > 2) {
        throw UsageError("too many files: " + inQuotes(operands[2]) + " after INPUT and OUTPUT");
    } else if (!options.list && options.savePreset.empty()) {
        throw UsageError("nothing to do: give INPUT OUTPUT, --demo OUTPUT, --list or --save-preset FILE");
    }
    if (!options.demo && operands.size() == 2 && (options.input.empty() || options.output.empty()))
        throw UsageError("an input or output file name is empty");
    if (!options.dry.empty() && !options.demo)
        throw UsageError("--dry writes the demo signal unprocessed: give it with --demo OUTPUT");
    if (!options.dry.empty() && std::filesystem::absolute(options.dry).lexically_normal() ==
                                    std::filesystem::absolute(options.output).lexically_normal())
        throw UsageError("--dry and --demo name the same file " + inQuotes(options.output));
    return options;
}

const char* usageText() {
    return "usage: ferrowind-render [options] INPUT OUTPUT\n"
           "       ferrowind-render [options] --demo OUTPUT [--dry FILE]\n"
           "       ferrowind-render [options] --list | --save-preset FILE\n"
           "\n"
           "Runs an audio file through a VST 2.4 plug-in, as a host does, and writes the result.\n"
           "INPUT: WAV, AIFF or FLAC, mono or stereo; the plug-in runs at the file's sample rate.\n"
           "OUTPUT: the format follows the extension (.wav, .aif/.aiff, .flac).\n"
           "\n"
           "options:\n"
           "  --plugin PATH       the VST 2.4 plug-in library (default: the Ferrowind plug-in\n"
           "                      installed beside this program)\n"
           "  --set NAME=VALUE    set a parameter, named as --list shows it (any letter case) or\n"
           "                      by its index, to a VALUE from 0 to 1; may be repeated\n"
           "  --load-preset FILE  restore a program from a .fxp file (before the --set options)\n"
           "  --save-preset FILE  save the plug-in's state, after --load-preset and --set, as .fxp\n"
           "  --list              print the plug-in's identity and its parameters' values\n"
           "  --block N           frames per processing call (default 8192; the last may be shorter)\n"
           "  --double            process 64-bit samples (processDoubleReplacing)\n"
           "  --bits 16|24|32f|64f  output samples (default 32f; 24 for FLAC)\n"
           "  --demo OUTPUT       render a few seconds of a built-in stereo test signal\n"
           "  --dry FILE          with --demo: also write the demo signal unprocessed, for comparison\n"
           "  --quiet             no progress bar and no summary line\n"
           "  --help              this text\n";
}

}  // namespace ferrowind::render
