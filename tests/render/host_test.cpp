// The renderer as a host, seen from inside a plug-in: the probe plug-in
// reports how it was fed, and passes samples through so that the sample
// formats can be checked bit for bit.
#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <utility>

#include "render/render_harness.h"
#include "support/signals.h"

namespace ferrowind::testing {
namespace {

// PROBE_PLUGIN is a macro that must come from the build. It has to expand to something a
// std::string can be made from, and here it is the path given after --plugin.
const std::string kProbe = PROBE_PLUGIN;

// The vector is taken by value, so the caller's list stays as it was. The pair goes in front:
// {"--list"} becomes {"--plugin", kProbe, "--list"}.
std::vector<std::string> withProbe(std::vector<std::string> args) {
    args.insert(args.begin(), {"--plugin", kProbe});
    return args;
}

TEST(RendererHost, CallsHaveTheBlockSizeWithAShorterLastOneAndTheFilesRate) {
    struct Case {
        std::size_t frames;
        int channels;
        int rate;
        std::vector<std::string> blockOption;  // empty: the default
        int block;
    };
    // The cases cover a shorter last call (10000 frames at 8192 give 8192 and 1808), an exact
    // multiple (1024 at 512), files shorter than one block, and a block of a single frame. The
    // option appears both as two arguments and joined with '='.
    const Case cases[] = {
        {10000, 2, 44100, {}, 8192},         {1024, 2, 48000, {"--block", "512"}, 512},
        {5, 1, 22050, {}, 8192},             {700, 1, 96000, {"--block", "256"}, 256},
        {7, 2, 8000, {"--block=1"}, 1},      {3000, 2, 44100, {"--block", "4096"}, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("frames " + std::to_string(c.frames) + ", block " + std::to_string(c.block));
        Scratch scratch;
        writeAudio(scratch / "in.wav", makeNoise(c.channels, c.frames, c.rate, 3), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        // With Report=1 the probe puts numbers in the audio instead of the input samples: the left
        // output carries the frame count of the call, the right one the sample rate. The float
        // output holds these values exactly, so they can be compared without a tolerance.
        auto args = withProbe({"--set", "Report=1", scratch / "in.wav", scratch / "out.wav"});
        // The block option goes after the file names, so this also requires the renderer to accept
        // options behind them.
        args.insert(args.end(), c.blockOption.begin(), c.blockOption.end());
        ASSERT_TRUE(succeeded(runRenderer(args)));
        const Audio out = readAudio(scratch / "out.wav");
        ASSERT_EQ(out.samples.size(), std::size_t(c.channels));
        ASSERT_EQ(out.frames(), c.frames);
        EXPECT_EQ(out.sampleRate, c.rate);
        for (std::size_t i = 0; i < c.frames; ++i) {
            // Integer division finds the first frame of the call that held frame i. With block
            // 8192, frame 9000 gives 9000 / 8192 * 8192 = 8192, and the expected count is
            // min(8192, 10000 - 8192) = 1808.
            const std::size_t callStart = i / c.block * c.block;
            const double expected = double(std::min<std::size_t>(c.block, c.frames - callStart));
            ASSERT_EQ(out.samples[0][i], expected) << "frame " << i << ": the frame count of its call";
            // A mono file has only the left output, so the reported rate can be checked only in
            // the stereo cases.
            if (c.channels == 2) {
                ASSERT_EQ(out.samples[1][i], c.rate) << "frame " << i << ": the rate, -1 if not resumed";
            }
        }
    }
}

TEST(RendererHost, StereoMapsStraightThroughAndMonoFeedsBothInputs) {
    struct Case {
        int channels;
        bool swap;
    };
    for (const Case c : {Case{2, false}, Case{2, true}, Case{1, false}, Case{1, true}}) {
        SCOPED_TRACE(std::to_string(c.channels) + " channel(s), swap " + std::to_string(c.swap));
        Scratch scratch;
        const Audio in = makeNoise(c.channels, 2000, 44100, 11);
        writeAudio(scratch / "in.wav", in, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        ASSERT_TRUE(succeeded(runRenderer(
            withProbe({"--set", c.swap ? "Swap=1" : "Swap=0", scratch / "in.wav", scratch / "out.wav"}))));
        const Audio out = readAudio(scratch / "out.wav");
        ASSERT_EQ(out.samples.size(), in.samples.size());
        // A mono file is written from the left output, which the swap fills
        // from the right input: the same samples only if both inputs got them.
        auto expected = in.samples;
        if (c.swap && c.channels == 2) std::swap(expected[0], expected[1]);
        EXPECT_TRUE(sameBits(expected, out.samples));
    }
}

// Unchanged samples come back bit for bit in every format pair that can hold them.
TEST(RendererHost, SampleFormatsCarryUnchangedSamplesExactly) {
    struct Case {
        const char* input;
        int inputFormat;
        // The grid must suit the input file's encoding. The output is compared with the generated
        // samples, not with the file read back, so rounding while the input is written would show
        // up as a mismatch.
        int bits;  // grid of the test signal: 0 for 32-bit floats
        std::vector<std::string> outputOptions;
        const char* output;
        int outputSubtype;
    };
    // Without --bits, WAV output is 32-bit float and FLAC output is 24-bit PCM. Float processing
    // is enough for the PCM cases, because a float's 24-bit significand holds every 16-bit and
    // 24-bit code exactly. The table also mixes the case of the extension (out.WAV), .aif with
    // .aiff, and --bits=64f with the two-argument form.
    const Case cases[] = {
        {"in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16, {}, "out.wav", SF_FORMAT_FLOAT},
        {"in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16, {"--bits", "16"}, "out.wav", SF_FORMAT_PCM_16},
        {"in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 24, {"--bits", "24"}, "out.aiff", SF_FORMAT_PCM_24},
        {"in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 24, {}, "out.WAV", SF_FORMAT_FLOAT},
        {"in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16, {"--bits", "16"}, "out.flac", SF_FORMAT_PCM_16},
        {"in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 24, {}, "out.flac", SF_FORMAT_PCM_24},
        {"in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0, {"--bits", "64f"}, "out.wav", SF_FORMAT_DOUBLE},
        {"in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0, {"--bits", "32f", "--double"}, "out.aif", SF_FORMAT_FLOAT},
        {"in.aif", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 0, {"--bits=64f"}, "out.aif", SF_FORMAT_DOUBLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " -> " + c.output);
        Scratch scratch;
        const Audio in = makeNoise(2, 1500, 44100, 5, c.bits);
        writeAudio(scratch / c.input, in, c.inputFormat);
        auto args = withProbe({scratch / c.input, scratch / c.output});
        args.insert(args.end(), c.outputOptions.begin(), c.outputOptions.end());
        ASSERT_TRUE(succeeded(runRenderer(args)));
        const Audio out = readAudio(scratch / c.output);
        // The mask drops the container and byte-order bits, so only the sample encoding is
        // compared.
        EXPECT_EQ(out.format & SF_FORMAT_SUBMASK, c.outputSubtype);
        EXPECT_TRUE(sameBits(in.samples, out.samples));
    }
}

// MP3 and Ogg (Vorbis, Opus) files read as libsndfile decodes them: the
// plug-in gets those samples, whatever the file's encoder changed.
TEST(RendererHost, Mp3AndOggInputsReadAsDecoded) {
    const std::pair<const char*, int> cases[] = {
        {"in.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
        {"in.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {"in.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS},
    };
    for (const auto& [input, format] : cases) {
        SCOPED_TRACE(input);
        Scratch scratch;
        writeAudio(scratch / input, makeNoise(2, 9600, 48000, 7), format);
        // These codecs are lossy, so the generated noise cannot serve as the reference. The
        // encoded file is read back first, and those decoded samples are what the output must
        // match.
        const Audio decoded = readAudio(scratch / input);
        ASSERT_EQ(decoded.samples.size(), 2u);
        // Codecs may change the length, so no exact count is required. Half of the 9600 frames
        // written is the lower limit, which keeps an empty or badly cut decode from passing as a
        // match.
        ASSERT_GT(decoded.samples[0].size(), 4800u);
        // Double processing and 64-bit output together avoid narrowing the decoded samples to
        // float on the way.
        ASSERT_TRUE(succeeded(runRenderer(withProbe({scratch / input, scratch / "out.wav", "--bits", "64f", "--double"}))));
        const Audio out = readAudio(scratch / "out.wav");
        EXPECT_EQ(out.sampleRate, 48000);
        EXPECT_TRUE(sameBits(decoded.samples, out.samples));
    }
}

TEST(RendererHost, IntegerOutputRoundsToNearestEvenAndLimits) {
    // value, 16-bit code, 24-bit code
    struct Case {
        double value;
        int code16;
        int code24;
    };
    // A code is the value times 32768 or 8388608, rounded and then limited. 0.3 gives 9830.4, so
    // 9830. 1.5 / 32768 is 1.5 codes in 16 bits and goes to the even 2, but is exactly 1.5 * 256 =
    // 384 in 24 bits. NaN has to come out as 0.
    const Case cases[] = {
        {0.5, 16384, 4194304},
        {1.0, 32767, 8388607},                     // full scale is one code above the largest
        {-1.0, -32768, -8388608},
        {1.5, 32767, 8388607},
        {-7.0, -32768, -8388608},
        {0.5 / 32768, 0, 128},                     // half a 16-bit code: ties go to even
        {1.5 / 32768, 2, 384},
        {-2.5 / 32768, -2, -640},
        {0.3, 9830, 2516582},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0},
    };
    Audio in;
    // Both channels must exist, though empty, before the loop appends to them.
    in.samples.assign(2, {});
    for (const Case& c : cases) {
        in.samples[0].push_back(c.value);
        // The right channel carries each value negated, so every case is also tested with the
        // opposite sign and at the other end of the range.
        in.samples[1].push_back(-c.value);
    }
    for (int bits : {16, 24}) {
        SCOPED_TRACE(std::to_string(bits) + "-bit output");
        Scratch scratch;
        // The input is stored as doubles and processed with --double, so the conversion to
        // integers is the step that rounds.
        writeAudio(scratch / "in.wav", in, SF_FORMAT_WAV | SF_FORMAT_DOUBLE);
        ASSERT_TRUE(succeeded(
            runRenderer(withProbe({"--double", "--bits", std::to_string(bits), scratch / "in.wav", scratch / "out.wav"}))));
        const auto codes = readIntegers(scratch / "out.wav", bits);
        // The sizes must agree before the loop below indexes the codes by case.
        ASSERT_EQ(codes[0].size(), std::size(cases));
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const int expected = bits == 16 ? cases[i].code16 : cases[i].code24;
            EXPECT_EQ(codes[0][i], expected) << "left, frame " << i << ", value " << cases[i].value;
            // The negated value: the same code negated, but limited at the bottom of the range.
            const int negated = std::isnan(cases[i].value) ? 0
                                : cases[i].value >= 1.0 ? -(1 << (bits - 1))
                                : cases[i].value <= -1.0 ? (1 << (bits - 1)) - 1
                                                         : -expected;
            EXPECT_EQ(codes[1][i], negated) << "right, frame " << i << ", value " << -cases[i].value;
        }
    }
}

TEST(RendererHost, DoubleFlagProcessesDoublesAndOtherwiseFloats) {
    Scratch scratch;
    Audio in;
    // None of these values is exact in a float, and 1e-300 is so small that it becomes zero there.
    // Each one therefore shows whether it passed through a float.
    in.samples = {{0.1, -1.0 / 3.0, 1e-300}, {0.7, 2.0 / 3.0, -0.2}};
    writeAudio(scratch / "in.wav", in, SF_FORMAT_WAV | SF_FORMAT_DOUBLE);
    ASSERT_TRUE(succeeded(runRenderer(withProbe({"--double", "--bits", "64f", scratch / "in.wav", scratch / "d.wav"}))));
    // Both runs write 64-bit files, so a difference between them comes from the processing and not
    // from the output format.
    ASSERT_TRUE(succeeded(runRenderer(withProbe({"--bits", "64f", scratch / "in.wav", scratch / "f.wav"}))));
    const Audio d = readAudio(scratch / "d.wav"), f = readAudio(scratch / "f.wav");
    EXPECT_TRUE(sameBits(in.samples, d.samples));
    auto rounded = in.samples;
    for (auto& channel : rounded)
        for (double& v : channel) v = double(float(v));
    EXPECT_TRUE(sameBits(rounded, f.samples));
}

TEST(RendererHost, CallbackAnswersVersionRateAndBlockSizeAndZeroOtherwise) {
    Scratch scratch;
    writeAudio(scratch / "in.wav", makeNoise(2, 10, 48000, 1), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    for (const std::string& plugin : {kProbe, std::string(PROBE_MAIN_ONLY_PLUGIN)}) {
        SCOPED_TRACE(plugin);
        // The input file is given along with --list because its 48000 Hz is the rate the host has
        // to answer with.
        const RunResult run =
            runRenderer({"--plugin", plugin, "--list", "--block", "256", scratch / "in.wav", scratch / "out.wav"});
        ASSERT_TRUE(succeeded(run));
        // The probe shows each host answer in the display column, while the parameter's value
        // stays 0. The search text starts at the name, so the index in front of it does not
        // matter.
        EXPECT_NE(run.out.find("HostVer   0             2400"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("HostRate  0             48000"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("HostBlk   0             256"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("HostUnk   0             0"), std::string::npos) << run.out;
    }
    // Without an input the host runs at 44100 Hz.
    const RunResult run = runRenderer(withProbe({"--list"}));
    ASSERT_TRUE(succeeded(run));
    EXPECT_NE(run.out.find("HostRate  0             44100"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("HostBlk   0             8192"), std::string::npos) << run.out;
}

TEST(RendererHost, ListShowsIdentityAndParametersAfterSettings) {
    // Parameters can be set by name in any case or by index: "gain" reaches Gain and "1" reaches
    // Swap, as the rows below show.
    const RunResult run =
        runRenderer(withProbe({"--set", "gain=0.25", "--set", "1=1", "--set", "STALL=0", "--list"}));
    ASSERT_TRUE(succeeded(run));
    EXPECT_EQ(run.err, "");
    const std::string expectedStart =
        "plug-in:        Probe\n"
        "vendor:         Ferrowind tests\n"
        "product:        Renderer probe\n"
        "vendor version: 7\n"
        "unique ID:      'prob' (0x70726f62)\n"
        "version:        3\n"
        "inputs:         2\n"
        "outputs:        2\n"
        "programs:       0\n"
        "flags:          0x1030 (replacing, program chunks, double replacing)\n"
        "parameters:     8\n"
        "index  name      value         display     label\n"
        "    0  Gain      0.25          0.250000\n"
        "    1  Swap      1             1.000000\n"
        "    2  Report    0             0.000000\n"
        "    3  Stall     0             0.000000\n";
    // Only the start is compared, up to the Stall row. The remaining four rows hold the host's
    // answers, which the callback test checks.
    EXPECT_EQ(run.out.substr(0, expectedStart.size()), expectedStart);
    // Eleven lines of identity and the column heading make 12, followed by one row for each of the
    // 8 parameters.
    EXPECT_EQ(lineCount(run.out), 12 + 8);
}

TEST(RendererHost, SettingsReachTheAudio) {
    Scratch scratch;
    const Audio in = makeNoise(2, 600, 44100, 9);
    writeAudio(scratch / "in.wav", in, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_TRUE(succeeded(
        runRenderer(withProbe({"--set", "GAIN=0.25", "--set", "1=1", scratch / "in.wav", scratch / "out.wav"}))));
    const Audio out = readAudio(scratch / "out.wav");
    // Setting 1 is Swap, so the channels are expected in exchanged order.
    std::vector<std::vector<double>> expected = {in.samples[1], in.samples[0]};
    for (auto& channel : expected)
        for (double& v : channel) v = double(float(v) * 0.5f);
    EXPECT_TRUE(sameBits(expected, out.samples));
}

TEST(RendererHost, SameRenderGivesTheSameFileByteForByte) {
    Scratch scratch;
    writeAudio(scratch / "in.wav", makeNoise(2, 3000, 44100, 2, 16), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const std::vector<std::string> names = {"out.wav", "out.aiff", "out.flac", "out16.wav"};
    std::vector<std::vector<std::uint8_t>> first;
    // The lambda has to return void, because ASSERT_TRUE leaves it with a plain return.
    auto renderAll = [&] {
        for (const auto& name : names) {
            auto args = withProbe({scratch / "in.wav", scratch / name});
            if (name == "out16.wav") args.insert(args.end(), {"--bits", "16"});
            ASSERT_TRUE(succeeded(runRenderer(args)));
        }
    };
    renderAll();
    // The second round writes to the same paths, so the first files must be read into memory
    // before it starts.
    for (const auto& name : names) first.push_back(readBytes(scratch / name));
    sleep(1);  // a time stamp in a file would now differ
    renderAll();
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_TRUE(first[i] == readBytes(scratch / names[i])) << names[i];
}

TEST(RendererHost, OutputMayReplaceItsOwnInputWhenAskedTo) {
    Scratch scratch;
    const Audio in = makeNoise(2, 5000, 44100, 4);
    writeAudio(scratch / "in.wav", in, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // Swap=1 makes the result differ from the input, so a file left untouched would fail the
    // comparison below. The samples in memory are the reference, as the file itself is replaced.
    ASSERT_TRUE(succeeded(runRenderer(
        withProbe({"--overwrite-input", "--set", "Swap=1", scratch / "in.wav", scratch / "in.wav"}))));
    const Audio out = readAudio(scratch / "in.wav");
    EXPECT_TRUE(sameBits({in.samples[1], in.samples[0]}, out.samples));
    // The directory must hold nothing else afterwards, so no temporary file may be left behind.
    EXPECT_EQ(scratch.entries(), std::vector<std::string>{"in.wav"});
}

TEST(RendererHost, SummaryLineUnlessQuiet) {
    Scratch scratch;
    writeAudio(scratch / "in.wav", makeNoise(1, 22050, 44100, 4), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    RunResult run = runRenderer(withProbe({scratch / "in.wav", scratch / "out.wav"}));
    ASSERT_TRUE(succeeded(run));
    // The time is 22050 frames / 44100 Hz = 0.50 s. The whole text is compared, so any further
    // line on standard output fails the test.
    EXPECT_EQ(run.out, "wrote 0.50 s of mono 32-bit float WAV through 'Probe' to " + scratch.path("out.wav").string() +
                           "\n");
    run = runRenderer(withProbe({"--quiet", scratch / "in.wav", scratch / "out.wav"}));
    ASSERT_TRUE(succeeded(run));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

TEST(RendererHost, DemoRendersFourSecondsOfStereoTestSignal) {
    Scratch scratch;
    // With --demo the single file name is the output; no input is given.
    const RunResult run = runRenderer(withProbe({"--demo", scratch / "demo.wav"}));
    ASSERT_TRUE(succeeded(run));
    EXPECT_NE(run.out.find(scratch.path("demo.wav").string()), std::string::npos) << run.out;
    const Audio demo = readAudio(scratch / "demo.wav");
    ASSERT_EQ(demo.samples.size(), 2u);
    EXPECT_EQ(demo.frames(), 4u * 44100u);
    EXPECT_EQ(demo.sampleRate, 44100);
    EXPECT_EQ(demo.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // Through the probe's unity gain the output is the test signal itself:
    // half of full scale on both sides, and the two sides differ.
    for (int channel = 0; channel < 2; ++channel) {
        double peak = 0.0;
        for (double v : demo.samples[channel]) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.49) << "channel " << channel;
        EXPECT_LE(peak, 0.5) << "channel " << channel;
    }
    EXPECT_NE(demo.samples[0], demo.samples[1]);
}

// Runs the renderer with its standard error on a terminal and returns what it drew there.
std::string renderOnTerminal(const std::vector<std::string>& args) {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "no terminal for the test";
        return {};
    }
    RendererProcess process(args, slave);
    // The renderer must hold the last open slave descriptor. If this process kept its own, the
    // read below would never see the end and the loop would hang.
    close(slave);
    std::string drawn;
    char buffer[4096];
    for (;;) {
        // The terminal is drained before wait() is called. A terminal buffers only a limited
        // amount, so a renderer that filled it could block while this side waited for it to exit.
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;  // EIO once the renderer has closed its side
        drawn.append(buffer, static_cast<std::size_t>(n));
    }
    close(master);
    // EXPECT is used because ASSERT macros cannot return from a function with a result.
    EXPECT_TRUE(succeeded(process.wait()));
    return drawn;
}

TEST(RendererHost, ProgressBarOnlyOnATerminalForFilesOverFiveSeconds) {
    Scratch scratch;
    // At 8000 Hz these files last 6 and 4 seconds, one on each side of the five-second limit, and
    // the low rate keeps them small.
    writeAudio(scratch / "long.wav", makeNoise(2, 8000 * 6, 8000, 4), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    writeAudio(scratch / "short.wav", makeNoise(2, 8000 * 4, 8000, 4), SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    const std::string drawn = renderOnTerminal(withProbe({scratch / "long.wav", scratch / "out.wav"}));
    EXPECT_NE(drawn.find("rendering ["), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("100%"), std::string::npos) << drawn;
    // An empty string means that nothing at all was drawn. A failed run cannot pass for this,
    // because renderOnTerminal checks the exit itself.
    EXPECT_EQ(renderOnTerminal(withProbe({"--quiet", scratch / "long.wav", scratch / "out.wav"})), "");
    EXPECT_EQ(renderOnTerminal(withProbe({scratch / "short.wav", scratch / "out.wav"})), "");
    // Not a terminal: nothing on standard error.
    const RunResult run = runRenderer(withProbe({scratch / "long.wav", scratch / "out.wav"}));
    ASSERT_TRUE(succeeded(run));
    EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace ferrowind::testing
