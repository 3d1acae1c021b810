// --demo OUTPUT --dry FILE: the demo signal as it went in, beside what came
// out, for a before and after comparison.
#include <gtest/gtest.h>

#include "render/render_harness.h"

namespace ferrowind::testing {
namespace {

const std::string kProbe = PROBE_PLUGIN;

TEST(RendererDry, HoldsTheDemoSignalAsThePluginGotIt) {
    struct Case {
        const char* dry;
        std::vector<std::string> options;
        int format;  // of the dry file
    };
    const Case cases[] = {
        {"dry.wav", {}, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {"dry.flac", {"--bits", "16", "--double"}, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"dry.aiff", {"--double", "--block", "100"}, SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
        {"dry.w64.wav", {"--bits", "64f", "--double"}, SF_FORMAT_WAV | SF_FORMAT_DOUBLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dry);
        Scratch scratch;
        // The probe at its default gain passes every sample unchanged, so
        // what it gave back is what it got: the demo's samples themselves on
        // the 64-bit path, or those rounded to 32-bit floats.
        std::vector<std::string> args = {"--plugin", kProbe, "--demo", scratch / "wet.wav", "--dry", scratch / c.dry};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult run = runRenderer(args);
        ASSERT_TRUE(succeeded(run));
        EXPECT_NE(run.out.find("wrote the unprocessed signal to " + scratch.path(c.dry).string()), std::string::npos)
            << run.out;
        const Audio dry = readAudio(scratch / c.dry);
        EXPECT_EQ(dry.format, c.format);
        EXPECT_EQ(dry.sampleRate, 44100);
        ASSERT_EQ(dry.samples.size(), 2u);
        EXPECT_EQ(dry.frames(), 4u * 44100);
        // --bits rounds both files alike.
        EXPECT_TRUE(sameBits(readAudio(scratch / "wet.wav").samples, dry.samples));
    }
}

// The demo is made of 32-bit floats, so that both paths get the same input:
// a 64-bit file of it holds only values a float can carry.
TEST(RendererDry, TheDemoSignalIsMadeOfFloats) {
    Scratch scratch;
    ASSERT_TRUE(succeeded(runRenderer({"--plugin", kProbe, "--quiet", "--double", "--bits", "64f", "--demo",
                                       scratch / "wet.wav", "--dry", scratch / "dry.wav"})));
    const Audio dry = readAudio(scratch / "dry.wav");
    for (std::size_t c = 0; c < dry.samples.size(); ++c)
        for (std::size_t i = 0; i < dry.samples[c].size(); ++i) {
            const double v = dry.samples[c][i];
            ASSERT_EQ(static_cast<double>(static_cast<float>(v)), v) << "channel " << c << " frame " << i;
        }
}

#ifdef FERROWIND_VST_PATH
TEST(RendererDry, IsTheSameWhateverThePluginDoes) {
    Scratch scratch;
    ASSERT_TRUE(succeeded(runRenderer({"--plugin", kProbe, "--quiet", "--demo", scratch / "probe.wav", "--dry",
                                       scratch / "probe-dry.wav"})));
    ASSERT_TRUE(succeeded(runRenderer({"--plugin", FERROWIND_VST_PATH, "--quiet", "--set", "Satan=0.7", "--demo",
                                       scratch / "ferrowind.wav", "--dry", scratch / "ferrowind-dry.wav"})));
    EXPECT_TRUE(sameBits(readAudio(scratch / "probe-dry.wav").samples, readAudio(scratch / "ferrowind-dry.wav").samples));
    EXPECT_FALSE(sameBits(readAudio(scratch / "ferrowind.wav").samples, readAudio(scratch / "ferrowind-dry.wav").samples));
}
#endif

TEST(RendererDry, ErrorsLeaveNeitherFile) {
    struct Case {
        const char* what;
        std::vector<std::string> args;  // '@' names a file in the scratch directory
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"without --demo", {"@in.wav", "@out.wav", "--dry", "@dry.wav"}, 2, "give it with --demo OUTPUT"},
        {"the output's name", {"--demo", "@out.wav", "--dry", "@./out.wav"}, 2, "--dry and --demo name the same file"},
        {"an empty name", {"--demo", "@out.wav", "--dry="}, 2, "--dry needs a file name"},
        {"no audio extension", {"--demo", "@out.wav", "--dry", "@dry.txt"}, 1, "cannot tell the output format"},
        {"no directory", {"--demo", "@out.wav", "--dry", "@missing/dry.wav"}, 1, "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        writeAudio(scratch / "in.wav", makeNoise(2, 100, 44100, 1), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        const auto before = scratch.entries();
        std::vector<std::string> args = {"--plugin", kProbe};
        for (const auto& a : c.args) args.push_back(a.starts_with("@") ? scratch / a.substr(1) : a);
        const RunResult run = runRenderer(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(scratch.entries(), before) << "files left behind";
    }
}

}  // namespace
}  // namespace ferrowind::testing
