// The renderer hosts a VST 2.4 plug-in it was not written with: the 3-band
// equaliser of Debian's dpf-plugins-vst.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "render/render_harness.h"

namespace ferrowind::testing {
namespace {

const std::string kEq = THIRD_PARTY_PLUGIN;

class ThirdPartyPlugin : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so a missing library gives one
    // clear message instead of later renderer failures.
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(kEq)) << kEq << " is missing: tools/install-deps.sh installs it "
                                                          "(Debian package dpf-plugins-vst)";
    }
};

TEST_F(ThirdPartyPlugin, LoadsAndListsItsParameters) {
    // The name is given in lower case on purpose of the match: the run has to find "Low-Mid Freq"
    // whatever the case.
    const RunResult run = runRenderer({"--plugin", kEq, "--set", "low-mid freq=0.5", "--list"});
    ASSERT_TRUE(succeeded(run));
    EXPECT_NE(run.out.find("plug-in:        3 Band EQ\n"), std::string::npos) << run.out;
    // The ID packs its four characters with the first in the highest byte: D, 3, E, Q are 0x44,
    // 0x33, 0x45, 0x51.
    EXPECT_NE(run.out.find("unique ID:      'D3EQ' (0x44334551)\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("parameters:     6\n"), std::string::npos) << run.out;
    // The spaces around each name keep a short one from matching inside a longer one, as Low would
    // in Low-Mid Freq.
    for (const char* name : {"  Low  ", "  Mid  ", "  High  ", "  Master  ", "  Mid-High Freq  "})
        EXPECT_NE(run.out.find(name), std::string::npos) << name << " missing from\n" << run.out;
    EXPECT_NE(run.out.find("    4  Low-Mid Freq   0.5 "), std::string::npos) << run.out;
}

TEST_F(ThirdPartyPlugin, RendersMonoAndStereoFiles) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(std::to_string(channels) + " channel(s)");
        Scratch scratch;
        writeAudio(scratch / "in.wav", makeNoise(channels, 20000, 48000, 6, 16), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        // 20000 frames are 60 blocks of 333 and 20 left over, so the length check below also
        // covers a short last block.
        ASSERT_TRUE(succeeded(runRenderer({"--plugin", kEq, "--set", "High=0.2", "--block", "333", scratch / "in.wav",
                                           scratch / "out.flac", "--bits", "24"})));
        const Audio out = readAudio(scratch / "out.flac");
        ASSERT_EQ(out.samples.size(), std::size_t(channels));
        EXPECT_EQ(out.frames(), 20000u);
        EXPECT_EQ(out.sampleRate, 48000);
        double energy = 0.0;
        for (const auto& channel : out.samples)
            for (double v : channel) energy += v * v;
        // Squares cannot cancel, so one NaN or infinity in any sample reaches the sum; the next
        // check rejects silence.
        EXPECT_TRUE(std::isfinite(energy));
        EXPECT_GT(energy, 0.0);
    }
}

}  // namespace
}  // namespace ferrowind::testing
