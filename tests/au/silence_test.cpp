// The output-is-silence flag on the built bundle: a host that trusts it skips
// the buffers as zeros, so the unit may set it only over zeros, and the output
// it gives must not depend on where the buffers are. Silent, partly silent and
// noisy input, flagged silent by the input callback or not, rendered in place
// and not, into the host's buffers and into the unit's, processing and bypassed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "loaded_bundle.h"
#include "support/signals.h"

namespace ferrowind::testing {
namespace {

constexpr UInt32 kBlock = 256;
constexpr int kBlocks = 3;
constexpr unsigned kSeed = 4711;

Channels partlySilent() {
    Channels c = noiseChannels(2, kBlock * kBlocks, 3);
    for (auto& channel : c)
        for (std::size_t n = 0; n < channel.size(); ++n)
            if ((n / 64) % 2 == 0) channel[n] = 0.0f;  // alternate runs of 64 zeros and 64 noise samples
    return c;
}

bool allZero(const std::vector<float>& samples) {
    for (float v : samples)
        if (v != 0.0f) return false;
    return true;
}

struct Placement {
    const char* what;
    bool inPlace;
    bool hostBuffers;
    Host::InputMode mode;
};

constexpr Placement kPlacements[] = {
    {"in place, host buffers", true, true, Host::InputMode::FillGiven},
    {"separate, host buffers", false, true, Host::InputMode::FillGiven},
    {"in place, unit buffers", true, false, Host::InputMode::FillGiven},
    {"separate, unit buffers", false, false, Host::InputMode::FillGiven},
    {"in place, input in the host's memory", true, false, Host::InputMode::OwnBuffers},
};

struct Rendered {
    Channels output;
    std::vector<bool> flaggedSilent;  // per block
};

class Silence : public LoadedBundle {
protected:
    Rendered render(const Placement& p, const Channels& input, bool flagInput, bool bypass) {
        Rendered r;
        Host host(component);
        EXPECT_EQ(host.openResult, noErr);
        EXPECT_EQ(host.setInPlace(p.inPlace), noErr);
        EXPECT_EQ(host.connectInput(input, p.mode), noErr);
        std::srand(kSeed);
        EXPECT_EQ(host.initialize(), noErr);
        EXPECT_EQ(host.setBypass(bypass), noErr);
        host.flagInputSilent(flagInput);
        for (int b = 0; b < kBlocks; ++b) {
            // The host hands back the flags of the last render, as hosts do.
            EXPECT_EQ(host.render(kBlock, p.hostBuffers), noErr);
            r.flaggedSilent.push_back((host.renderFlags & kAudioUnitRenderAction_OutputIsSilence) != 0);
        }
        r.output = host.output;
        return r;
    }
};

TEST_F(Silence, TheFlagIsSetOnlyOverZerosAndTheOutputIsTheSameWhereverTheBuffersAre) {
    const Channels zeros(2, std::vector<float>(kBlock * kBlocks, 0.0f));
    const Channels noisy = noiseChannels(2, kBlock * kBlocks, 9);
    const Channels partly = partlySilent();
    struct Case {
        const char* what;
        const Channels& input;
        bool flagInput;
        bool bypass;
    };
    const Case cases[] = {
        {"silent input flagged silent", zeros, true, false},
        {"silent input not flagged", zeros, false, false},
        {"partly silent input flagged silent", partly, true, false},
        {"partly silent input not flagged", partly, false, false},
        {"noisy input flagged silent", noisy, true, false},
        {"noisy input not flagged", noisy, false, false},
        {"bypassed silent input flagged silent", zeros, true, true},
        {"bypassed noisy input flagged silent", noisy, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Processed: what the kernels write from cleared, seeded channels. Bypassed: the input.
        const Channels expected =
            c.bypass ? c.input : referenceOutput(c.input, defaultValues(), 44100.0, seededWords(kSeed, 2));
        for (const Placement& p : kPlacements) {
            SCOPED_TRACE(p.what);
            const Rendered r = render(p, c.input, c.flagInput, c.bypass);
            ASSERT_EQ(r.output.size(), 2u);
            for (std::size_t ch = 0; ch < 2; ++ch) EXPECT_EQ(firstDifference(expected[ch], r.output[ch], ch), "");
            for (int b = 0; b < kBlocks; ++b) {
                bool zero = true;
                for (std::size_t ch = 0; ch < 2; ++ch)
                    zero &= allZero({r.output[ch].begin() + b * kBlock, r.output[ch].begin() + (b + 1) * kBlock});
                EXPECT_EQ(r.flaggedSilent[static_cast<std::size_t>(b)], zero)
                    << "block " << b << ": the flag must say whether the output is all zeros";
            }
        }
    }
}

TEST_F(Silence, ProcessedSilenceIsGuardNoiseAndDitherNotZeros) {
    const Channels zeros(2, std::vector<float>(kBlock * kBlocks, 0.0f));
    for (const Placement& p : kPlacements) {
        SCOPED_TRACE(p.what);
        const Rendered r = render(p, zeros, true, false);
        for (std::size_t ch = 0; ch < 2; ++ch) {
            std::size_t nonZero = 0;
            for (float v : r.output[ch]) nonZero += v != 0.0f;
            EXPECT_EQ(nonZero, r.output[ch].size()) << "channel " << ch << ": every processed sample carries noise";
        }
        for (bool flagged : r.flaggedSilent) EXPECT_FALSE(flagged);
    }
}

}  // namespace
}  // namespace ferrowind::testing
