// The host-side level tools after the plug-in: --mix, --gain and
// --match-loudness, their arithmetic to the bit, and nothing at all when
// they are left at their neutral values.
#include <gtest/gtest.h>

#include <ebur128.h>

#include <cmath>

#include "render/render_harness.h"

namespace ferrowind::testing {
namespace {

// Runs the renderer on generated noise and checks what comes back: samples bit for bit, whole
// files byte for byte, loudness within a tolerance, or the exit code and error text. Each test
// writes its inputs into a Scratch directory, passes their paths to runRenderer with the options
// under test, and reads the output back from the same directory. The tests that load kFerrowind
// are built only when FERROWIND_VST_PATH is defined. The others use small plug-ins whose effect
// can be computed by hand, so they can state the exact samples expected.
const std::string kProbe = PROBE_PLUGIN;

// Takes the first list by value, so a shared base such as the one in the neutral test can be
// extended again and again without growing. Order is kept, which matters for the input and output
// paths, as these are told apart by position.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Integrated loudness in LUFS, as libebur128 measures it.
double loudnessOf(const Audio& audio) {
    const auto channels = static_cast<unsigned>(audio.samples.size());
    // EBUR128_MODE_I has to be asked for here, or the global loudness query below is refused.
    ebur128_state* state = ebur128_init(channels, static_cast<unsigned long>(audio.sampleRate), EBUR128_MODE_I);
    std::vector<double> interleaved;
    // libebur128 takes one buffer with the channels interleaved, while Audio keeps a vector per
    // channel: stereo becomes L0 R0 L1 R1. The length passed with it counts frames, not single
    // samples.
    for (std::size_t i = 0; i < audio.frames(); ++i)
        for (const auto& channel : audio.samples) interleaved.push_back(channel[i]);
    ebur128_add_frames_double(state, interleaved.data(), audio.frames());
    double lufs = 0.0;
    ebur128_loudness_global(state, &lufs);
    ebur128_destroy(&state);
    return lufs;
}

#ifdef FERROWIND_VST_PATH
const std::string kFerrowind = FERROWIND_VST_PATH;

TEST(RendererLevels, NeutralSettingsLeaveTheOutputAsItWas) {
    // The default output, an integer one and a 64-bit one, as a stray multiplication could vanish
    // in the rounding of one width and show in another.
    const std::vector<std::vector<std::string>> outputs = {{}, {"--bits", "16"}, {"--double", "--bits", "64f"}};
    // The last row also covers the '=' spelling, a decimal point and negative zero, which must
    // count as no gain just as 0 does.
    const std::vector<std::vector<std::string>> neutral = {
        {"--mix", "100"}, {"--gain", "0"}, {"--mix=100.0", "--gain=-0"}};
    Scratch scratch;
    writeAudio(scratch / "in.wav", makeNoise(2, 6000, 44100, 12), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    for (const auto& output : outputs) {
        const auto base = joined({"--plugin", kFerrowind, "--set", "Satan=0.8", scratch / "in.wav"}, output);
        ASSERT_TRUE(succeeded(runRenderer(joined(base, {scratch / "plain.wav"}))));
        for (const auto& options : neutral) {
            // The default output has an empty option list, so it is named here before back() could
            // be called on it.
            SCOPED_TRACE(output.empty() ? "32-bit float" : output.back());
            SCOPED_TRACE(options[0]);
            ASSERT_TRUE(succeeded(runRenderer(joined(joined(base, options), {scratch / "neutral.wav"}))));
            // Comparing bytes covers the headers as well as the samples.
            EXPECT_TRUE(readBytes(scratch / "plain.wav") == readBytes(scratch / "neutral.wav"));
        }
    }
}

// At --mix 0 only the dry input is left, whatever the plug-in did.
TEST(RendererLevels, MixZeroGivesTheInput) {
    struct Case {
        const char* what;
        int format;
        int grid;
        std::vector<std::string> options;
    };
    // No row has an output narrower than its input, so the dry samples need no rounding on the way
    // and can be compared bit for bit.
    const Case cases[] = {
        {"float to 64-bit float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0, {"--bits", "64f"}},
        {"float to float, doubles", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0, {"--double"}},
        {"16-bit to 16-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16, {"--bits", "16"}},
        {"24-bit AIFF to 24-bit", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 24, {"--bits", "24"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        // The grid matches the width of the integer formats, so the file holds exactly the samples
        // kept in 'in'.
        const Audio in = makeNoise(2, 5000, 48000, 13, c.grid);
        writeAudio(scratch / "in.audio", in, c.format);
        ASSERT_TRUE(succeeded(runRenderer(joined({"--plugin", kFerrowind, "--set", "Hell=1", "--mix", "0",
                                                  scratch / "in.audio", scratch / "out.wav"},
                                                 c.options))));
        EXPECT_TRUE(sameBits(in.samples, readAudio(scratch / "out.wav").samples));
    }
}

// Input and output are measured here with libebur128 directly, so the check does not rest on the
// figures the renderer prints.
TEST(RendererLevels, MatchedLoudnessIsTheInputsWithinATenthOfALoudnessUnit) {
    struct Case {
        const char* what;
        int channels;
        std::vector<std::string> options;
        double offset;  // from --gain, in dB
    };
    // The row with --gain -3 fixes the order: the gain comes after the matching, so an input at
    // -20 LUFS must come out near -23, not back at -20.
    const Case cases[] = {
        {"louder render", 2, {"--set", "Satan=0.9", "--set", "Hell=0.8"}, 0.0},
        {"quieter render", 2, {"--set", "Fizz=0.2", "--set", "Swing=0.3"}, 0.0},
        {"mono, doubles", 1, {"--set", "Danger=0.75", "--double"}, 0.0},
        {"then 3 dB down", 2, {"--set", "Satan=0.9", "--gain", "-3"}, -3.0},
        {"half wet", 2, {"--set", "Pick=0.9", "--mix", "50"}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        Audio in = makeNoise(c.channels, 44100 * 3, 44100, 14);
        // A quarter of the amplitude is about 12 dB down. Rounding to float keeps the samples in
        // memory equal to those in the float WAV, so both sides measure the same signal.
        for (auto& channel : in.samples)
            for (double& v : channel) v = double(float(v * 0.25));
        writeAudio(scratch / "in.wav", in, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        const RunResult run = runRenderer(joined({"--plugin", kFerrowind, "--match-loudness", scratch / "in.wav",
                                                  scratch / "out.wav"},
                                                 c.options));
        ASSERT_TRUE(succeeded(run));
        EXPECT_NE(run.out.find("\nloudness: input "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(" dB\n"), std::string::npos) << run.out;
        const double input = loudnessOf(in), output = loudnessOf(readAudio(scratch / "out.wav"));
        EXPECT_NEAR(output, input + c.offset, 0.1) << "input " << input << " LUFS, output " << output << " LUFS";
    }
}
#endif

// The arithmetic, one IEEE double operation at a time: the processed signal
// times P/100 plus the dry input times 1 - P/100, then times 10^(DB/20). The
// probe at Gain 0.25 halves its input (in float, on the 32-bit path).
TEST(RendererLevels, MixAndGainAreTheseOperationsInThisOrder) {
    struct Case {
        std::vector<std::string> options;
        double mix;   // per cent
        double gain;  // dB
    };
    // Mix alone, gain alone, then both; an option not given has its neutral value in the numbers,
    // 100 or 0.
    const Case cases[] = {{{"--mix", "30"}, 30, 0}, {{"--gain", "-6"}, 100, -6},
                          {{"--mix", "62.5", "--gain", "4.5"}, 62.5, 4.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[0] + " " + c.options[1]);
        Scratch scratch;
        const Audio in = makeNoise(2, 3000, 44100, 15);
        writeAudio(scratch / "in.wav", in, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        // The 64-bit output keeps the double results whole; a narrower one would round away the
        // last bits compared below.
        ASSERT_TRUE(succeeded(runRenderer(joined({"--plugin", kProbe, "--set", "Gain=0.25", "--bits", "64f",
                                                  scratch / "in.wav", scratch / "out.wav"},
                                                 c.options))));
        // Starts as a copy of the input, so v is still the dry sample while y is worked out. With
        // v = 0.5 and --mix 30, y is 0.25, then 0.25 * 0.3 + 0.5 * 0.7 = 0.425.
        auto expected = in.samples;
        for (auto& channel : expected)
            for (double& v : channel) {
                double y = double(float(v) * 0.5f);
                // The percentage is divided first: y * c.mix / 100.0 could differ in the last bit
                // and fail the comparison.
                if (c.mix != 100) y = y * (c.mix / 100.0) + v * (1.0 - c.mix / 100.0);
                // Applied to the sum, so the dry part is scaled too; -6 dB is a factor of about
                // 0.501.
                if (c.gain != 0) y = y * std::pow(10.0, c.gain / 20.0);
                v = y;
            }
        EXPECT_TRUE(sameBits(expected, readAudio(scratch / "out.wav").samples));
    }
}

// The dry input is delayed by the latency the plug-in reports, so that it
// lines up with the processed signal: the probe at unity gain delays by 100
// frames, and half of each is the input, 100 frames late, exactly.
TEST(RendererLevels, DrySignalIsAlignedByThePluginsLatency) {
    Scratch scratch;
    const Audio in = makeNoise(2, 3000, 44100, 16);
    writeAudio(scratch / "in.wav", in, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // Blocks of 64 frames are shorter than the delay of 100, so the dry signal has to be held back
    // across block borders.
    ASSERT_TRUE(succeeded(runRenderer({"--plugin", LATENCY_PLUGIN, "--mix", "50", "--bits", "64f", "--block", "64",
                                       scratch / "in.wav", scratch / "out.wav"})));
    auto expected = in.samples;
    for (auto& channel : expected) {
        // Input frame 0 is expected at output frame 100. Cutting back to 3000 drops the last 100
        // input frames, as the output is as long as the input.
        channel.insert(channel.begin(), 100, 0.0);
        channel.resize(3000);
    }
    EXPECT_TRUE(sameBits(expected, readAudio(scratch / "out.wav").samples));
}

// The matching gain depends on the loudness of the whole signal, and a pipe cannot be rewound
// after measuring, so this input must take another way to the same bytes.
TEST(RendererLevels, LoudnessMatchFromAPipeEqualsTheFiles) {
    Scratch scratch;
    writeAudio(scratch / "in.wav", makeNoise(2, 30000, 44100, 17), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const std::vector<std::string> options = {"--plugin", kProbe, "--set", "Gain=0.3", "--match-loudness", "--quiet"};
    ASSERT_TRUE(succeeded(runRenderer(joined(options, {scratch / "in.wav", scratch / "file.flac"}))));
    RunSetup setup;
    setup.input = readBytes(scratch / "in.wav");
    ASSERT_TRUE(succeeded(runRenderer(setup, joined(options, {"-", scratch / "pipe.flac"}))));
    EXPECT_TRUE(readBytes(scratch / "file.flac") == readBytes(scratch / "pipe.flac"));
}

// Exit code 1 stands for audio that cannot be matched, 2 for an option value that is not accepted.
// An argument starting with '@' names a file in the scratch directory.
TEST(RendererLevels, Refusals) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {"silent input", {"--match-loudness", "@silence.wav", "@out.wav"}, 1,
         "cannot match loudness: the input is too quiet to measure (below -70 LUFS)"},
        {"silent render", {"--match-loudness", "--set", "Gain=0", "@in.wav", "@out.wav"}, 1,
         "cannot match loudness: the render is too quiet to measure (below -70 LUFS)"},
        {"input shorter than a loudness block", {"--match-loudness", "@short.wav", "@out.wav"}, 1,
         "cannot match loudness: the input is too short to measure (0.3 s; loudness needs 0.4 s)"},
        {"mix above 100", {"--mix", "101", "@in.wav", "@out.wav"}, 2,
         "--mix takes a percentage from 0 to 100, not '101'"},
        {"mix not a number", {"--mix", "half", "@in.wav", "@out.wav"}, 2, "--mix takes a percentage"},
        {"gain not finite", {"--gain", "inf", "@in.wav", "@out.wav"}, 2,
         "--gain takes a number of decibels from -200 to 200, not 'inf'"},
        {"gain with a unit", {"--gain", "3dB", "@in.wav", "@out.wav"}, 2, "--gain takes a number of decibels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        // 20000 frames are about 0.45 s, just over the 0.4 s that loudness needs, so the silent
        // render is not refused for its length instead.
        writeAudio(scratch / "in.wav", makeNoise(2, 20000, 44100, 18), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        Audio silence;
        silence.samples.assign(2, std::vector<double>(20000, 0.0));
        writeAudio(scratch / "silence.wav", silence, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        // 13230 / 44100 is the 0.3 s quoted in the expected message.
        writeAudio(scratch / "short.wav", makeNoise(2, 13230, 44100, 18), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        // Taken after the inputs are written and before the run, so the last check catches an
        // output or temporary file left by a refused run.
        const auto before = scratch.entries();
        std::vector<std::string> args = {"--plugin", kProbe};
        // '@in.wav' becomes the path of in.wav in this case's scratch directory; other arguments
        // pass unchanged.
        for (const auto& a : c.options) args.push_back(a.starts_with("@") ? scratch / a.substr(1) : a);
        const RunResult run = runRenderer(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        // A search within the line, so a row may give only the start of its message.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(scratch.entries(), before);
    }
}

}  // namespace
}  // namespace ferrowind::testing
