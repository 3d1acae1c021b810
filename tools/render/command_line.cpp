/*
 * Turns the command line into an Options value, or throws UsageError with a message for the user.
 * parseCommandLine works in two stages: a loop over the words converts and range-checks values
 * through the small parse functions, then, with everything read, the combinations are checked,
 * because options may come in any order. The raw-input options gather in RawOptions on the way and
 * become one RawInput afterwards. parseSetting splits a NAME=VALUE word, and the help and version
 * texts are built once and kept.
 */
#include "tools/render/command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string_view>
#include <utility>

#include "core/version.h"

#include "tools/render/option_walker.h"
#include "tools/render/render_error.h"

namespace ferrowind::render {

namespace {

// Both bounds are allowed values, and the message adds them after 'what': --channels 3 gives
// "takes a number of channels from 1 to 2". parseInRange differs: its 'what' has to name the range
// itself.
int parseWhole(std::string_view option, std::string_view text, int low, int high, const char* what) {
    const auto value = numberIn<int>(text);
    if (!value || *value < low || *value > high)
        throw UsageError(std::string(option) + " takes " + what + " from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not " + inQuotes(std::string(text)));
    return *value;
}

int parseBlockSize(std::string_view text) {
    return parseWhole("--block", text, 1, kMaximumBlockSize, "a whole number of frames");
}

// from_chars takes "nan" and "inf": the range tests turn them away.
double parseInRange(std::string_view option, std::string_view text, double low, double high, const char* what) {
    const auto value = numberIn<double>(text);
    // Written as "not inside" rather than "below or above": comparisons with a NaN are false, so
    // the second form would let it through.
    if (!value || !(*value >= low && *value <= high))
        throw UsageError(std::string(option) + " takes " + what + ", not " + inQuotes(std::string(text)));
    return *value;
}

// Matches the exact words, so "32" without its f is refused. Whether the size suits the output's
// file type is not looked at here.
SampleFormat parseBits(std::string_view text) {
    if (text == "16") return SampleFormat::Pcm16;
    if (text == "24") return SampleFormat::Pcm24;
    if (text == "32f") return SampleFormat::Float32;
    if (text == "64f") return SampleFormat::Float64;
    throw UsageError("--bits takes 16, 24, 32f or 64f, not " + inQuotes(std::string(text)));
}

// Takes exact lower-case names: "WAV" and "aif" are refused here.
FileType parseType(std::string_view text) {
    if (text == "wav") return FileType::Wav;
    if (text == "aiff") return FileType::Aiff;
    if (text == "flac") return FileType::Flac;
    if (text == "raw") return FileType::Raw;
    throw UsageError("--type takes wav, aiff, flac or raw, not " + inQuotes(std::string(text)));
}

// One spelling that --encoding accepts; two spellings may share a RawEncoding, as u-law and mu-law
// do.
struct EncodingName {
    std::string_view name;
    RawEncoding encoding;
    // Taken when --input-bits is absent. It must be among 'bits', as resolve() checks the default
    // like a given size.
    int defaultBits;
    std::vector<int> bits;  // the sample sizes it comes in
};
// Built on the first call and never changed, so a pointer to an entry stays valid until the
// program ends; RawOptions::encoding is such a pointer.
const std::vector<EncodingName>& encodingNames() {
    static const std::vector<EncodingName> names = {
        {"signed-integer", RawEncoding::SignedInteger, 16, {8, 16, 24, 32}},
        {"unsigned-integer", RawEncoding::UnsignedInteger, 8, {8}},
        {"floating-point", RawEncoding::FloatingPoint, 32, {32, 64}},
        {"a-law", RawEncoding::ALaw, 8, {8}},
        {"u-law", RawEncoding::ULaw, 8, {8}},
        {"mu-law", RawEncoding::ULaw, 8, {8}},
    };
    return names;
}

const EncodingName& parseEncoding(std::string_view text) {
    for (const auto& name : encodingNames())
        if (name.name == text) return name;
    throw UsageError("--encoding takes signed-integer, unsigned-integer, floating-point, a-law or u-law, not " +
                     inQuotes(std::string(text)));
}

// A program name fits a program file's 28 bytes with their terminator.
std::string parsePresetName(std::string_view text) {
    constexpr std::size_t kLongest = 27;
    // size() counts bytes, so a letter that takes two in UTF-8 counts twice: 27 ASCII letters
    // pass, 26 of them and one such letter do not.
    if (text.size() > kLongest)
        throw UsageError("--preset-name " + inQuotes(std::string(text)) + " is longer than " +
                         std::to_string(kLongest) + " characters, the most a program file holds");
    return std::string(text);
}


// What --rate, --channels, --encoding and --input-bits said, checked as a whole.
struct RawOptions {
    // Empty until the option is read, so that resolve() can tell a missing option from a given
    // one.
    std::optional<int> rate, channels, bits;
    const EncodingName* encoding = nullptr;

    std::optional<RawInput> resolve() const {
        // With none of the four given the input is not raw; any one of them, --input-bits
        // included, makes --rate, --channels and --encoding necessary.
        if (!rate && !channels && !bits && encoding == nullptr) return std::nullopt;
        // The first one missing, in this order, is named: --channels 2 alone reports --rate.
        for (const auto& [given, name] : {std::pair{rate.has_value(), "--rate"},
                                          std::pair{channels.has_value(), "--channels"},
                                          std::pair{encoding != nullptr, "--encoding"}})
            if (!given)
                throw UsageError(std::string("raw input needs --rate, --channels and --encoding: ") + name +
                                 " is missing");
        RawInput raw;
        raw.sampleRate = *rate;
        raw.channels = *channels;
        raw.encoding = encoding->encoding;
        raw.bits = bits.value_or(encoding->defaultBits);
        // The command line's own check let through 8 to 64; here the size has to be one the
        // encoding comes in, so floating-point with --input-bits 24 fails.
        if (std::find(encoding->bits.begin(), encoding->bits.end(), raw.bits) == encoding->bits.end()) {
            std::string sizes;
            // Joins the sizes for reading: 8, 16, 24, 32 become "8, 16, 24 or 32", and a single 8
            // stays "8" because the test for the first entry precedes that for the last.
            for (std::size_t i = 0; i < encoding->bits.size(); ++i)
                sizes += (i == 0 ? "" : i + 1 == encoding->bits.size() ? " or " : ", ") +
                         std::to_string(encoding->bits[i]);
            throw UsageError("--encoding " + std::string(encoding->name) + " comes in " + sizes +
                             " bits, not --input-bits " + std::to_string(raw.bits));
        }
        return raw;
    }
};

}  // namespace

// Splits and range-checks the text alone: the name is kept as typed, since no plug-in is at hand
// to compare it with.
ParameterSetting parseSetting(std::string_view text) {
    // Splits at the last '=', as a name may hold one but a number cannot: "A=B=0.5" sets "A=B" to
    // 0.5.
    const auto equals = text.rfind('=');
    if (equals == std::string_view::npos || equals == 0)
        throw UsageError("--set takes NAME=VALUE, not " + inQuotes(std::string(text)));
    ParameterSetting setting;
    setting.name = std::string(text.substr(0, equals));
    // Read as a double: a value too small for a float (1e-50) is still one
    // from 0 to 1, and the plug-in gets the float nearest to it.
    const auto value = numberIn<double>(text.substr(equals + 1));
    if (!value || !(*value >= 0.0 && *value <= 1.0))
        throw UsageError("--set " + std::string(text) + ": the value must be a number from 0 to 1");
    // Both limits are exact as floats and rounding keeps order, so the float stays from 0 to 1;
    // 1e-50 becomes 0.
    setting.value = static_cast<float>(*value);
    return setting;
}

// A value that cannot be right by itself throws inside the loop, at its own option; conflicts
// between options wait until after it. The --set options are appended, which keeps them in the
// order given.
Options parseCommandLine(int argc, const char* const* argv) {
    Options options;
    RawOptions raw;
    OptionWalker args(argc, argv);
    while (args.next()) {
        const std::string_view name = args.name();
        // Called inside the branch that matched, so a word is taken as a value only for options
        // that have one.
        auto value = [&] { return args.value(); };
        auto flag = [&](bool& target) { args.flag(target); };
        if (name == "--plugin") options.pluginPath = value();
        else if (name == "--set") options.settings.push_back(parseSetting(value()));
        else if (name == "--load-preset") options.loadPreset = value();
        else if (name == "--preset") options.factoryPreset = value();
        else if (name == "--preset-name") options.presetName = parsePresetName(value());
        else if (name == "--list-presets") flag(options.listPresets);
        else if (name == "--save-preset") {
            // An empty name counts as no --save-preset in the checks after the loop.
            options.savePreset = value();
            if (options.savePreset == "-") throw UsageError("--save-preset writes a file: give it a name, not '-'");
        }
        else if (name == "--force-preset") flag(options.forcePreset);
        else if (name == "--block") options.blockSize = parseBlockSize(value());
        else if (name == "--bits") options.bits = parseBits(value());
        else if (name == "--type") options.type = parseType(value());
        else if (name == "--rate")
            raw.rate = parseWhole(name, value(), 1, std::numeric_limits<int>::max(), "a whole number of hertz");
        else if (name == "--channels") raw.channels = parseWhole(name, value(), 1, 2, "a number of channels");
        else if (name == "--encoding") raw.encoding = &parseEncoding(value());
        else if (name == "--input-bits") raw.bits = parseWhole(name, value(), 8, 64, "a number of bits");
        else if (name == "--overwrite-input") flag(options.overwriteInput);
        else if (name == "--out-dir") options.outDir = value();
        else if (name == "--suffix") options.suffix = value();
        else if (name == "--jobs") options.jobs = parseWhole(name, value(), 1, kMaximumJobs, "a whole number");
        else if (name == "--mix")
            options.levels.mixPercent = parseInRange(name, value(), 0.0, 100.0, "a percentage from 0 to 100");
        else if (name == "--gain")
            options.levels.gainDb = parseInRange(name, value(), -200.0, 200.0, "a number of decibels from -200 to 200");
        else if (name == "--match-loudness") flag(options.levels.matchLoudness);
        else if (name == "--demo") {
            // A flag beside the file name, so that an empty name can still be told from no --demo
            // and reported after the loop.
            options.demo = true;
            options.output = value();
        } else if (name == "--dry") {
            options.dry = value();
            // Refused here because later tests take an empty 'dry' to mean that the option was not
            // given.
            if (options.dry.empty()) throw UsageError("--dry needs a file name");
            if (options.dry == "-") throw UsageError("--dry writes a file: give it a name, not '-'");
        } else if (name == "--list") flag(options.list);
        else if (name == "--force") flag(options.force);
        else if (name == "--allow-truncated") flag(options.allowTruncated);
        else if (name == "--double") flag(options.doublePrecision);
        else if (name == "--quiet") flag(options.quiet);
        else if (name == "--help" || name == "-h") flag(options.help);
        else if (name == "--version") flag(options.version);
        else throw UsageError("unknown option " + inQuotes(std::string(args.word())) + " (--help lists the options)");
    }
    const std::vector<std::string>& operands = args.operands();
    // --help and --version answer even beside an incomplete command, so the remaining checks are
    // skipped; a malformed option in the loop has still thrown. The raw input and the operands are
    // left unset in the result.
    if (options.help || options.version) return options;
    options.rawInput = raw.resolve();
    if (!options.loadPreset.empty() && !options.factoryPreset.empty())
        throw UsageError("--load-preset and --preset both restore a program: give one");

    // With suffix "/wet", take.wav would become DIR/take/wet.wav, in another directory than DIR.
    if (options.suffix.find('/') != std::string::npos)
        throw UsageError("--suffix " + inQuotes(options.suffix) + " holds a '/': it is added to file names");
    // --jobs starts at 1, so 0 can stand for not given. With both options present the message
    // names --jobs.
    if (!options.batch() && (!options.suffix.empty() || options.jobs != 0))
        throw UsageError(std::string(options.jobs != 0 ? "--jobs" : "--suffix") + " goes with --out-dir only");
    // One branch is taken for each way to run: a batch, the demo, one INPUT and OUTPUT, or no
    // files. The batch comes first because its operands are all inputs, and two of them would
    // otherwise pass for INPUT and OUTPUT.
    if (options.batch()) {
        if (options.demo) throw UsageError("--demo makes its own input: it does not go with --out-dir");
        if (operands.empty()) throw UsageError("--out-dir needs at least one INPUT");
        for (const auto& operand : operands) {
            // An output is named after its input, and standard input has no name to give.
            if (operand == "-") throw UsageError("standard input ('-') cannot be part of a batch");
            if (operand.empty()) throw UsageError("an input file name is empty");
        }
        options.inputs = operands;
    } else if (options.demo) {
        if (options.output.empty()) throw UsageError("--demo needs an output file");
        if (!operands.empty())
            throw UsageError("--demo makes its own input: give no INPUT OUTPUT with it");
    } else if (operands.size() == 2) {
        options.input = operands[0];
        options.output = operands[1];
    } else if (operands.size() == 1) {
        throw UsageError("missing OUTPUT after INPUT " + inQuotes(operands[0]));
    } else if (operands.size() > 2) {
        throw UsageError("too many files: " + inQuotes(operands[2]) + " after INPUT and OUTPUT (--out-dir " +
                         "renders many)");
    } else if (!options.list && !options.listPresets && options.savePreset.empty()) {
        // Without files a command must still ask for something: a listing or a saved preset is
        // enough by itself.
        throw UsageError("nothing to do: give INPUT OUTPUT, --out-dir DIR INPUT..., --demo OUTPUT, --list, "
                         "--list-presets or --save-preset FILE");
    }
    // The batch is left out because options.input stays empty there, and a batch of two files
    // would be refused.
    if (!options.batch() && !options.demo && operands.size() == 2 && (options.input.empty() || options.output.empty()))
        throw UsageError("an input or output file name is empty");
    if (options.rawInput && options.demo) throw UsageError("--demo makes its own input: it takes no raw input options");
    if (!options.dry.empty() && !options.demo)
        throw UsageError("--dry writes the demo signal unprocessed: give it with --demo OUTPUT");
    // Compares the absolute paths as text, so x.wav and ./a/../x.wav count as the same; neither
    // file has to exist and links are not followed.
    if (!options.dry.empty() && std::filesystem::absolute(options.dry).lexically_normal() ==
                                    std::filesystem::absolute(options.output).lexically_normal())
        throw UsageError("--dry and --demo name the same file " + inQuotes(options.output));
    return options;
}

// Built on the first call with versionText() as its last line; the pointer stays valid until the
// program ends and is not the caller's to free. The text is written out by hand: an option added
// to parseCommandLine, or a changed default such as the 8192 frames, has to be changed here too.
const char* usageText() {
    static const std::string text =
        std::string("usage: ferrowind-render [options] INPUT OUTPUT\n"
                    "       ferrowind-render [options] --out-dir DIR INPUT...\n"
                    "       ferrowind-render [options] --demo OUTPUT [--dry FILE]\n"
                    "       ferrowind-render [options] --list | --list-presets | --save-preset FILE\n"
                    "\n"
                    "Runs audio files through a VST 2.4 plug-in, as a host does, and writes the results.\n"
                    "INPUT: WAV, AIFF or FLAC, mono or stereo, or raw samples (--encoding); the plug-in\n"
                    "runs at the file's sample rate. '-' reads standard input.\n"
                    "OUTPUT: the format follows the extension (.wav, .aif/.aiff, .flac, .raw) or --type.\n"
                    "'-' writes standard output (FLAC or raw into a pipe).\n"
                    "\n"
                    "options:\n"
                    "  --plugin PATH       the VST 2.4 plug-in library (default: the Ferrowind plug-in\n"
                    "                      installed beside this program)\n"
                    "  --set NAME=VALUE    set a parameter, named as --list shows it (any letter case) or\n"
                    "                      by its index, to a VALUE from 0 to 1; may be repeated\n"
                    "  --load-preset FILE  restore a program from a .fxp file (before the --set options)\n"
                    "  --force-preset      restore it even when its chunk is shorter than the plug-in's own\n"
                    "  --preset NAME       start from Ferrowind's factory preset NAME (before the --set\n"
                    "                      options), as --load-preset does from its file\n"
                    "  --list-presets      print the factory presets: name, category, description\n"
                    "  --save-preset FILE  save the plug-in's state, after the preset and --set, as .fxp\n"
                    "  --preset-name NAME  the program name to save (default: the preset's, else the\n"
                    "                      plug-in's own)\n"
                    "  --list              print the plug-in's identity and its parameters' values\n"
                    "  --block N           frames per processing call (default 8192; the last may be shorter)\n"
                    "  --double            process 64-bit samples (processDoubleReplacing)\n"
                    "  --bits 16|24|32f|64f  output samples (default 32f; 24 for FLAC)\n"
                    "  --type wav|aiff|flac|raw  the output's format, for '-' or over the extension\n"
                    "  --rate HZ           raw input: its sample rate\n"
                    "  --channels 1|2      raw input: its channels\n"
                    "  --encoding ENC      raw input: signed-integer, unsigned-integer, floating-point,\n"
                    "                      a-law or u-law, little-endian\n"
                    "  --input-bits N      raw input: bits a sample (default 16 for signed-integer,\n"
                    "                      32 for floating-point, 8 for the others)\n"
                    "  --overwrite-input   let OUTPUT replace INPUT (still only once it is complete)\n"
                    "  --force             replace write-protected files\n"
                    "  --allow-truncated   render an input cut short of the length its header gives,\n"
                    "                      with a warning, rather than fail\n"
                    "  --out-dir DIR       render each INPUT into DIR under its own name\n"
                    "  --suffix TEXT       with --out-dir: add TEXT to each name, before its extension\n"
                    "  --jobs N            with --out-dir: files rendered at once (default: one per core)\n"
                    "  --mix P             P per cent of processed signal, the rest the dry input (default 100)\n"
                    "  --gain DB           raise (or lower) the result by DB decibels\n"
                    "  --match-loudness    scale the result to the input's integrated loudness (EBU R128),\n"
                    "                      before --gain\n"
                    "  --demo OUTPUT       render a few seconds of a built-in stereo test signal\n"
                    "  --dry FILE          with --demo: also write the demo signal unprocessed, for comparison\n"
                    "  --quiet             no progress bar and no summary line\n"
                    "  --help              this text\n"
                    "  --version           the version\n"
                    "\n") +
        versionText() + "\n";
    return text.c_str();
}

// Adds no line break after the version; usageText() puts one there.
const char* versionText() {
    static const std::string text = std::string("ferrowind-render ") + kVersionString;
    return text.c_str();
}

}  // namespace ferrowind::render
