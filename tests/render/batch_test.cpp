// --out-dir batches: each file's output is what rendering it alone gives,
// bit for bit, whatever runs beside it; a failing file is named and the
// others finish; nothing is left half-written.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "render/render_harness.h"

namespace ferrowind::testing {
namespace {

namespace fs = std::filesystem;

// Runs the renderer as a separate process on files in a scratch directory, then judges it by its
// exit code, its messages and what lies in the output directory. The inputs are seeded noise, so a
// run can be repeated and its result foretold. Most of the tests use the probe plug-in, whose
// parameters make it swap channels, report its rate or stall; the comparison with lone renders
// needs the real plug-in and is built only where its path is defined. The output directory has to
// exist before a run, since the renderer refuses a missing one.
const std::string kProbe = PROBE_PLUGIN;

// One input file to write. A format of 0 marks a file that is not audio, whose other numbers are
// unused. In the tables here the grid is the bit depth of a PCM file and 0 for a float file.
struct BatchInput {
    std::string name;
    int channels;
    int rate;
    int format;
    int grid;
};

// Files of every kind the renderer reads, at their own rates, and one that
// is not audio at all. Each starts with digital silence, where a plug-in
// seeded differently than a lone render would show it.
std::vector<std::string> writeInputs(const Scratch& scratch, const std::vector<BatchInput>& inputs,
                                     std::size_t frames) {
    std::vector<std::string> paths;
    // Raised before each use, so the audio files get different noise (41, 42 and so on) and an
    // output made from the wrong input would not match.
    std::uint32_t seed = 40;
    for (const auto& input : inputs) {
        const std::string path = scratch / input.name;
        // Added before the check for a non-audio file, so the returned paths match the inputs one
        // for one, the corrupt one included.
        paths.push_back(path);
        if (input.format == 0) {
            writeBytes(path, {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
            continue;
        }
        Audio audio = makeNoise(input.channels, frames, input.rate, ++seed, input.grid);
        // Needs at least 600 frames a file; the shortest any caller asks for is 1000.
        for (auto& channel : audio.samples) std::fill(channel.begin(), channel.begin() + 600, 0.0);
        writeAudio(path, audio, input.format);
    }
    return paths;
}

// The corrupt file stands in the middle, so there are files after it that must still be rendered.
// The others differ in rate, channels or container, so settings carried over from one file to
// another would show.
const std::vector<BatchInput> kMixed = {
    {"a.wav", 2, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0},
    {"b.wav", 1, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16},
    {"c.aiff", 2, 96000, SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 24},
    {"corrupt.wav", 0, 0, 0, 0},
    {"d.flac", 1, 32000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16},
    {"e.wav", 2, 22050, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0},
};

// A stereo float a.wav and 'second', 1000 frames each, and an empty out/.
std::vector<std::string> twoInputs(const Scratch& scratch, const BatchInput& second) {
    fs::create_directory(scratch.path("out"));
    return writeInputs(scratch, {{"a.wav", 2, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0}, second}, 1000);
}

// Takes the first list by value and appends to that copy, so a caller can extend the same options
// several times.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

#ifdef FERROWIND_VST_PATH
TEST(RendererBatch, EachFileEqualsItsLoneRender) {
    struct Case {
        const char* what;
        std::vector<std::string> options;  // for the batch and the lone renders alike
        std::vector<std::string> batchOptions;
        const char* suffix;
    };
    // Only options that must not change the samples go into the batch list: the number of jobs and
    // the suffix. The last case gives no --jobs and so runs with the default.
    const Case cases[] = {
        {"one job", {"--set", "Satan=0.7"}, {"--jobs", "1"}, ""},
        {"three jobs, a suffix", {"--set", "Satan=0.7", "--set", "Hell=0.2"}, {"--jobs", "3", "--suffix", "-fw"},
         "-fw"},
        {"a job per core, 16-bit, doubles", {"--double", "--bits", "16", "--block", "300"}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        const auto inputs = writeInputs(scratch, kMixed, 5000);
        fs::create_directory(scratch.path("out"));
        const auto common = joined({"--plugin", FERROWIND_VST_PATH}, c.options);
        const RunResult run = runRenderer(joined(joined(joined(common, c.batchOptions), {"--out-dir", scratch / "out"}),
                                                 inputs));
        // One failed file makes the whole run exit with 1, though the other five were written.
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find("ferrowind-render: '" + scratch / "corrupt.wav" + "' failed: cannot read input"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.out, "wrote 5 of 6 files through 'Ferrowind' to " + scratch / "out" + "\n");

        std::vector<std::string> expected;
        for (const auto& input : kMixed) {
            if (input.format == 0) continue;
            const fs::path name(input.name);
            // The suffix goes between stem and extension: c.aiff with -fw becomes c-fw.aiff.
            const std::string output = name.stem().string() + c.suffix + name.extension().string();
            expected.push_back(output);
            // Rendered with the common options only, to a name with the same extension, since the
            // extension takes part in choosing the format.
            ASSERT_TRUE(succeeded(runRenderer(joined(common, {scratch / input.name, scratch / ("alone-" + output)}))));
            // Compared inside EXPECT_TRUE so that a failure does not print two whole files.
            EXPECT_TRUE(readBytes(scratch / ("out/" + output)) == readBytes(scratch / ("alone-" + output)))
                << output << " differs from its lone render";
        }
        std::sort(expected.begin(), expected.end());
        // The full listing must match, so this also catches a leftover temporary file or an output
        // for corrupt.wav.
        EXPECT_EQ(Scratch::entriesOf(scratch.path("out")), expected);
    }
}
#endif

// Instances of one batch run side by side at their own files' rates: the
// host callback answers each with its own.
TEST(RendererBatch, EachInstanceIsAnsweredItsOwnRate) {
    Scratch scratch;
    const std::vector<BatchInput> inputs = {
        {"8k.wav", 2, 8000, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0},
        {"22k.wav", 2, 22050, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0},
        {"44k.wav", 2, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0},
        {"96k.wav", 2, 96000, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0},
    };
    const auto paths = writeInputs(scratch, inputs, 40000);
    fs::create_directory(scratch.path("out"));
    // Four jobs for four files let all the instances run together, and blocks of 64 make 625 calls
    // a file, giving a mixed-up rate many chances to show.
    ASSERT_TRUE(succeeded(runRenderer(joined({"--plugin", kProbe, "--set", "Report=1", "--block", "64", "--jobs", "4",
                                              "--out-dir", scratch / "out"},
                                             paths))));
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.name);
        const Audio out = readAudio(scratch / ("out/" + input.name));
        ASSERT_EQ(out.frames(), 40000u);
        // The probe writes the rate it was told into the second channel. The files are 32-bit
        // float, which holds these whole numbers exactly and does not clip them, so plain equality
        // will do.
        for (std::size_t i = 0; i < out.frames(); ++i)
            ASSERT_EQ(out.samples[1][i], input.rate) << "frame " << i << " (-2: the callback answered another rate)";
    }
}

TEST(RendererBatch, RefusesWhatWouldLoseAFileBeforeWritingAny) {
    struct Case {
        const char* what;
        std::vector<std::string> args;  // '@' names a file in the scratch directory
        int exitCode;
        std::string message;
    };
    // Exit code 2 goes with a command line that is wrong in itself, 1 with a clash or a lack among
    // the files named. In the third case a.wav would become sub/a-x.wav, which is also an input;
    // sub/a.wav would land there too, but the message must be about the input.
    const Case cases[] = {
        {"two inputs of one name", {"--out-dir", "@out", "@a.wav", "@sub/a.wav"}, 1,
         "' would both be written to '"},
        {"the inputs' own directory", {"--out-dir", "@", "@a.wav", "@b.wav"}, 1,
         "is the input file '"},
        {"an output that is another input", {"--out-dir", "@sub", "--suffix", "-x", "@a.wav", "@sub/a.wav", "@sub/a-x.wav"},
         1, "which another file of the batch would replace while it is read"},
        {"a preset on an output", {"--out-dir", "@out", "--save-preset", "@out/b.wav", "@a.wav", "@b.wav"}, 1,
         "names the output file"},
        {"no such directory", {"--out-dir", "@none", "@a.wav"}, 1, "--out-dir '"},
        {"standard input", {"--out-dir", "@out", "@a.wav", "-"}, 2, "standard input ('-') cannot be part of a batch"},
        {"a suffix with a slash", {"--out-dir", "@out", "--suffix", "/x", "@a.wav"}, 2, "holds a '/'"},
        {"no inputs", {"--out-dir", "@out"}, 2, "--out-dir needs at least one INPUT"},
        {"no jobs", {"--out-dir", "@out", "--jobs", "0", "@a.wav"}, 2, "--jobs takes a whole number from 1 to 256"},
        {"jobs without a batch", {"--jobs", "2", "@a.wav", "@x.wav"}, 2, "--jobs goes with --out-dir only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        fs::create_directory(scratch.path("out"));
        fs::create_directory(scratch.path("sub"));
        for (const char* name : {"a.wav", "b.wav", "sub/a.wav", "sub/a-x.wav"})
            writeAudio(scratch / name, makeNoise(2, 500, 44100, 3), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        const auto before = Scratch::entriesOf(scratch.path("out"));
        const auto sub = readBytes(scratch / "sub/a-x.wav");
        // With the channels swapped, a render would not simply reproduce its input, so a file
        // replaced by mistake shows in its bytes.
        std::vector<std::string> args = {"--plugin", kProbe, "--set", "Swap=1"};
        // A lone '@' leaves an empty name and so stands for the scratch directory itself; '-' and
        // the options pass unchanged.
        for (const auto& a : c.args) args.push_back(a.starts_with("@") ? scratch / a.substr(1) : a);
        const RunResult run = runRenderer(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(Scratch::entriesOf(scratch.path("out")), before);
        EXPECT_TRUE(readBytes(scratch / "sub/a-x.wav") == sub);
    }
}

TEST(RendererBatch, OverwritesItsInputsWhenAskedTo) {
    Scratch scratch;
    const Audio a = makeNoise(2, 3000, 44100, 5), b = makeNoise(2, 2000, 48000, 6);
    writeAudio(scratch / "a.wav", a, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    writeAudio(scratch / "b.wav", b, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // The output directory is the inputs' own and there is no suffix, so each output has its
    // input's path. Without --overwrite-input this is refused, as a case above checks.
    ASSERT_TRUE(succeeded(runRenderer({"--plugin", kProbe, "--set", "Swap=1", "--overwrite-input", "--out-dir",
                                       scratch / "", scratch / "a.wav", scratch / "b.wav"})));
    // Swapped exactly once: an untouched file, or one rendered a second time from its own output,
    // would have the channels in their first order.
    EXPECT_TRUE(sameBits({a.samples[1], a.samples[0]}, readAudio(scratch / "a.wav").samples));
    EXPECT_TRUE(sameBits({b.samples[1], b.samples[0]}, readAudio(scratch / "b.wav").samples));
    EXPECT_EQ(scratch.entries(), (std::vector<std::string>{"a.wav", "b.wav"}));
}

// --type and --bits choose every output's format, and --type its extension.
TEST(RendererBatch, TypeChoosesEachOutputsFormatAndExtension) {
    Scratch scratch;
    const auto paths = twoInputs(scratch, {"b.aiff", 1, 48000, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 16});
    ASSERT_TRUE(succeeded(runRenderer(joined({"--plugin", kProbe, "--quiet", "--type", "flac", "--bits", "16",
                                              "--suffix", ".x", "--out-dir", scratch / "out"},
                                             paths))));
    // The dot in the suffix must not be taken for the start of an extension: a.wav becomes
    // a.x.flac, and b.aiff becomes b.x.flac.
    EXPECT_EQ(scratch.entriesOf(scratch.path("out")), (std::vector<std::string>{"a.x.flac", "b.x.flac"}));
    EXPECT_EQ(readAudio(scratch / "out/a.x.flac").format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    EXPECT_EQ(readAudio(scratch / "out/b.x.flac").frames(), 1000u);
}

// The preset is the state every file was rendered with, saved once all were
// written; the listing shows it once.
TEST(RendererBatch, ListsAndSavesThePresetOnce) {
    Scratch scratch;
    const auto paths = twoInputs(scratch, {"b.wav", 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0});
    // The reference preset comes from a run that renders nothing, so the batch's preset must not
    // depend on the audio that went through.
    ASSERT_TRUE(succeeded(runRenderer({"--plugin", kProbe, "--set", "Gain=0.25", "--save-preset", scratch / "alone.fxp"})));
    const RunResult run = runRenderer(joined({"--plugin", kProbe, "--set", "Gain=0.25", "--list", "--quiet",
                                              "--save-preset", scratch / "batch.fxp", "--out-dir", scratch / "out"},
                                             paths));
    ASSERT_TRUE(succeeded(run));
    EXPECT_TRUE(run.out.starts_with("plug-in:        Probe\n")) << run.out;
    // Twenty lines are a single listing; one for each file would give more.
    EXPECT_EQ(lineCount(run.out), 20) << run.out;
    EXPECT_TRUE(readBytes(scratch / "alone.fxp") == readBytes(scratch / "batch.fxp"));

    // With a file failing, the preset is not saved.
    writeBytes(scratch / "c.wav", {'x'});
    const RunResult failing = runRenderer({"--plugin", kProbe, "--quiet", "--save-preset", scratch / "failed.fxp",
                                           "--out-dir", scratch / "out", scratch / "c.wav"});
    EXPECT_EQ(failing.exitCode, 1);
    EXPECT_FALSE(fs::exists(scratch.path("failed.fxp")));
}

// Stopped midway, a batch removes every unfinished file, however many run.
TEST(RendererBatch, StoppedBatchLeavesNoPartialFiles) {
    Scratch scratch;
    std::vector<std::string> paths;
    // 1000 calls of 20 ms a file: 20 seconds, time enough to stop them
    // midway however slowly a loaded machine runs this test.
    const Audio noise = makeNoise(2, 512 * 1000, 44100, 1);
    for (int i = 0; i < 8; ++i) {
        paths.push_back(scratch / ("long" + std::to_string(i) + ".wav"));
        writeAudio(paths.back(), noise, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    }
    fs::create_directory(scratch.path("out"));
    // Eight jobs for eight files keep them all unfinished at once. The preset goes to the same
    // directory, so its temporary file is counted and must vanish too.
    RendererProcess process(joined({"--plugin", kProbe, "--set", "Stall=1", "--block", "512", "--jobs", "8", "--save-preset",
                                    scratch / "out/p.fxp", "--out-dir", scratch / "out"},
                                   paths));
    ASSERT_TRUE(process.started());
    // Up to a minute for every temporary file to appear.
    std::size_t partial = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // Waits for nine entries, eight outputs and the preset, looking every 10 ms. Stopping earlier
    // would leave some files untested, as they would not exist yet.
    while (partial < 9 && std::chrono::steady_clock::now() < deadline) {
        partial = Scratch::entriesOf(scratch.path("out")).size();
        if (partial < 9) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(partial, 9u) << "not every temporary file appeared";
    process.signal(SIGTERM);
    const RunResult run = process.wait();
    // The process must be seen to end by the signal itself, not by an ordinary exit after cleaning
    // up.
    EXPECT_EQ(run.signal, SIGTERM);
    EXPECT_EQ(Scratch::entriesOf(scratch.path("out")), std::vector<std::string>{});
}

}  // namespace
}  // namespace ferrowind::testing
