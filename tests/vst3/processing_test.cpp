// Blocks through the VST 3 process call against the VST 2.4 library: for the
// same noise words, values, rate and blocks the outputs are equal bit for
// bit, in both sample sizes, and nothing a host does between blocks resets
// the core.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/parameter_table.h"
#include "vst2_twin.h"

namespace ferrowind::testing {
namespace {

using namespace vst3;

// In parameter ID order. The values all lie within 0 to 1, so limiting leaves them unchanged. IDs
// 2, 6 and 9 keep the default 0.5.
constexpr std::array<float, 10> kValues = {0.62f, 0.45f, 0.5f, 0.71f, 0.3f, 0.55f, 0.5f, 0.9f, 0.48f, 0.5f};

// One run: a rate, a sample size and the block lengths in the order they are played. The blocks go
// through one pair of objects, so each starts from the core state the previous one left.
struct RateCase {
    float rate;
    bool isDouble;
    std::vector<int> blocks;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RateCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.rate << " Hz, " << (c.isDouble ? "double" : "float"); }

// Holds no state: the test body builds its own twins, so no case inherits a core from another.
class Vst3BlocksAgainstVst2 : public ::testing::TestWithParam<RateCase> {};

TEST_P(Vst3BlocksAgainstVst2, EqualBitForBit) {
    const RateCase& c = GetParam();
    Twins twins(77);
    ASSERT_TRUE(twins.vst3->ready()) << vst3Module().error();
    twins.vst3->start(c.rate, c.isDouble ? kSample64 : kSample32);
    // VST 2.4 passes the rate in the float argument at the end, not in index or value.
    twins.vst2->dispatch(effSetSampleRate, 0, 0, nullptr, c.rate);
    twins.vst2->dispatch(effMainsChanged, 0, 1);
    restoreBoth(twins, kValues);
    std::uint32_t seed = 100;
    for (int frames : c.blocks) {
        // The trace is built before seed++ runs below, so it names the seed this block really
        // uses: 100 for the first block, 106 for the seventh.
        SCOPED_TRACE(::testing::Message() << frames << (c.isDouble ? " doubles" : " floats") << " at " << c.rate
                                          << " Hz, input seed " << seed);
        if (c.isDouble) {
            // Both plug-ins read the same const input. An empty string from firstDifference means
            // equal. The assert ends the run at the first differing block, because the cores carry
            // state and later differences would say nothing new.
            const auto in = StereoBuffer<double>::noise(std::size_t(frames), seed++);
            ASSERT_EQ(firstDifference(twins.vst2->processed(in), vst3Processed(*twins.vst3, in)), "");
        } else {
            const auto in = StereoBuffer<float>::noise(std::size_t(frames), seed++);
            ASSERT_EQ(firstDifference(twins.vst2->processed(in), vst3Processed(*twins.vst3, in)), "");
        }
    }
}

// 5108 frames in a row, with lengths from a single frame to 4096 and both even and odd counts, so
// block borders fall at irregular places in the core's run.
const std::vector<int> kBlocks = {1, 64, 100, 512, 4096, 333, 2};

INSTANTIATE_TEST_SUITE_P(Rates, Vst3BlocksAgainstVst2,
                         ::testing::Values(RateCase{44100, false, kBlocks}, RateCase{44100, true, kBlocks},
                                           RateCase{48000, false, kBlocks}, RateCase{48000, true, kBlocks},
                                           RateCase{8000, false, kBlocks}, RateCase{22050, true, kBlocks},
                                           RateCase{96000, false, kBlocks}, RateCase{192000, true, kBlocks},
                                           RateCase{384000, false, kBlocks}),
                         [](const ::testing::TestParamInfo<RateCase>& p) {
                             // Test names may hold only letters, digits and underscores, so the
                             // text from PrintTo would not do. The suffix keeps names unique where
                             // a rate runs in both sizes: 44100 gives 44100Float and 44100Double.
                             return std::to_string(int(p.param.rate)) + (p.param.isDouble ? "Double" : "Float");
                         });

// Before any setupProcessing the rate is 44100 Hz, as in the VST 2.4 object.
TEST(Vst3Processing, RateBeforeAnySetupIs44100) {
    Twins twins(5);
    ASSERT_TRUE(twins.vst3->ready());
    // Neither start nor effSetSampleRate has been called, so both sides run at the rate they were
    // created with.
    const auto in = StereoBuffer<float>::noise(300, 1);
    EXPECT_EQ(firstDifference(twins.vst2->processed(in), vst3Processed(*twins.vst3, in)), "");
}

// Suspend, resume, a new setup and rate, processing off and on: none of
// them clears the core; the VST 2.4 twin sees the same rate change only.
TEST(Vst3Processing, ActivationAndSetupBetweenBlocksResetNothing) {
    Twins twins(11);
    ASSERT_TRUE(twins.vst3->ready());
    twins.vst3->start(48000);
    twins.vst2->dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    // Both buffers are used twice. Repeating an input still tells a reset from none, since the
    // twin's core has moved on and a cleared one would answer the same samples differently.
    const auto f = StereoBuffer<float>::noise(256, 1);
    const auto d = StereoBuffer<double>::noise(256, 2);
    EXPECT_EQ(firstDifference(twins.vst2->processed(f), vst3Processed(*twins.vst3, f)), "");
    twins.vst3->stop();
    // The restart also switches from float to double. The twin gets no call for it, so the next
    // block must continue exactly where the float block ended.
    twins.vst3->start(48000, kSample64);
    EXPECT_EQ(firstDifference(twins.vst2->processed(d), vst3Processed(*twins.vst3, d)), "") << "after stop and start";
    twins.vst3->stop();
    twins.vst3->setup(96000);
    // Setup and activation are called singly here instead of through start, and the twin is told
    // of the new rate alone.
    twins.vst3->component->setActive(1);
    twins.vst2->dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
    EXPECT_EQ(firstDifference(twins.vst2->processed(f), vst3Processed(*twins.vst3, f)), "") << "after a new rate";
    // Carla sets up while active.
    twins.vst3->setup(44100);
    twins.vst2->dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    EXPECT_EQ(firstDifference(twins.vst2->processed(d), vst3Processed(*twins.vst3, d)), "") << "set up while active";
}

TEST(Vst3Processing, InPlaceGivesWhatSeparateBuffersGive) {
    Twins twins(13);
    ASSERT_TRUE(twins.vst3->ready());
    for (int block = 0; block < 3; ++block) {
        // Float and double blocks alternate on one instance with no setup between them, so the
        // sample size has to come from each process call.
        auto f = StereoBuffer<float>::noise(700, 50u + unsigned(block));
        // The twin must run first: the VST 3 call below overwrites f, which is both its input and
        // its output.
        const auto expected = twins.vst2->processed(f);
        ASSERT_EQ(twins.vst3->process(f.update(), f.update(), 700), kResultOk);
        EXPECT_EQ(firstDifference(expected, f), "") << "float block " << block;
        auto d = StereoBuffer<double>::noise(700, 60u + unsigned(block));
        const auto expectedD = twins.vst2->processed(d);
        ASSERT_EQ(twins.vst3->process(d.update(), d.update(), 700), kResultOk);
        EXPECT_EQ(firstDifference(expectedD, d), "") << "double block " << block;
    }
}

// Mono runs the core's left channel on the input and the right channel on a
// copy of it: the output is the left output of a stereo twin fed the signal
// on both channels. Blocks longer than the plug-in's mono scratch included.
TEST(Vst3Processing, MonoIsTheLeftOfStereoFedTheSameSignal) {
    Twins twins(17);
    ASSERT_TRUE(twins.vst3->ready());
    SpeakerArrangement mono = kMono, monoOut = kMono;
    // The arrangement is set before start because VST 3 lets a host change it only while the
    // component is inactive.
    ASSERT_EQ(twins.vst3->processor->setBusArrangements(&mono, 1, &monoOut, 1), kResultTrue);
    twins.vst3->start(48000);
    twins.vst2->dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    std::uint32_t seed = 1;
    // Ten blocks pass through the same twins, each length first with separate buffers and then in
    // place. The seed rises in the inner loop, so no two blocks share their input.
    for (int frames : {100, 512, 513, 1500, 1}) {
        for (bool inPlace : {false, true}) {
            auto stereo = StereoBuffer<float>::noise(std::size_t(frames), seed);
            stereo.channel[1] = stereo.channel[0];
            // Copied after the right channel was made equal to the left. For an in-place block
            // this copy also receives the output, while the twin keeps reading stereo.
            auto monoIn = stereo;
            const auto expected = twins.vst2->processed(stereo);
            StereoBuffer<float> out(std::size_t(frames), 9.0f);
            float* in[1] = {monoIn.channel[0].data()};
            float* o[1] = {inPlace ? in[0] : out.channel[0].data()};
            ASSERT_EQ(twins.vst3->process(in, o, frames, 1), kResultOk);
            const std::vector<float>& got = inPlace ? monoIn.channel[0] : out.channel[0];
            // Bit patterns are compared, not float values, so 0 and -0 count as different and two
            // NaNs with the same bits as equal.
            for (int i = 0; i < frames; ++i)
                ASSERT_EQ(bitsOf(got[std::size_t(i)]), bitsOf(expected.channel[0][std::size_t(i)]))
                    << "block of " << frames << (inPlace ? " in place" : "") << ", frame " << i << ": expected "
                    << expected.channel[0][std::size_t(i)] << ", got " << got[std::size_t(i)];
            // Checked for separate buffers alone: in place, out is not handed to the plug-in at
            // all.
            if (!inPlace) {
                EXPECT_EQ(out.channel[1][0], 9.0f) << "a mono plug-in wrote a second channel";
            }
            ++seed;
        }
    }
}

// An input bus without samples (inactive, or not passed) is silence; an
// output bus without samples is left alone and the block not processed.
TEST(Vst3Processing, MissingBusesAndChannels) {
    Twins twins(19);
    ASSERT_TRUE(twins.vst3->ready());
    Plugin& p = *twins.vst3;
    const StereoBuffer<float> silence(200);
    // Silence in does not mean silence out, as the core adds noise of its own. The expected block
    // therefore comes from the twin and is not assumed to be zero.
    auto expected = twins.vst2->processed(silence);

    StereoBuffer<float> out(200, 9.0f);
    float* nullChannels[2] = {nullptr, nullptr};
    // The output's silence flags start with every bit set, so the plug-in has to clear them itself
    // for the check below to pass. The input's flags are 0: its missing samples show in the null
    // channel pointers alone.
    AudioBusBuffers in{2, 0, {}}, outBus{2, ~0ull, {}};
    in.channelBuffers32 = nullChannels;
    outBus.channelBuffers32 = out.update();
    ProcessData data{};
    data.symbolicSampleSize = kSample32;
    data.numSamples = 200;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &in;
    data.outputs = &outBus;
    ASSERT_EQ(p.processor->process(&data), kResultOk);
    EXPECT_EQ(firstDifference(expected, out), "") << "input channels without samples";
    EXPECT_EQ(outBus.silenceFlags, 0u) << "the output is not silent";

    // The twin needs a second silent block, because the VST 3 core has advanced by 200 frames and
    // reusing the old expectation would compare different stretches of noise.
    expected = twins.vst2->processed(silence);
    data.numInputs = 0;
    data.inputs = nullptr;
    ASSERT_EQ(p.processor->process(&data), kResultOk);
    EXPECT_EQ(firstDifference(expected, out), "") << "no input bus";

    // No output: nothing written, and the core does not advance.
    const StereoBuffer<float> untouched(200, 9.0f);
    StereoBuffer<float> input = StereoBuffer<float>::noise(200, 3), outputs(200, 9.0f);
    // Each case breaks one thing. The bus pointer stays set even with numOutputs 0, and both
    // channel pointers are valid in the one-channel case, so there the counts alone say what is
    // missing.
    struct Case {
        const char* what;
        int32 numOutputs;
        int32 channels;
        bool nullRight;
    } cases[] = {{"no output bus", 0, 2, false}, {"one channel on a stereo bus", 1, 1, false},
                 {"a null right channel", 1, 2, true}};
    for (const Case& c : cases) {
        float* o[2] = {outputs.channel[0].data(), c.nullRight ? nullptr : outputs.channel[1].data()};
        AudioBusBuffers inBus{2, 0, {}}, ob{c.channels, 0, {}};
        inBus.channelBuffers32 = input.update();
        ob.channelBuffers32 = o;
        data.numInputs = 1;
        data.inputs = &inBus;
        data.numOutputs = c.numOutputs;
        data.outputs = &ob;
        // A block that cannot be written is still answered with kResultOk, not as an error. The
        // twin is not run for these calls.
        EXPECT_EQ(p.processor->process(&data), kResultOk) << c.what;
        EXPECT_EQ(firstDifference(untouched, outputs), "") << c.what;
    }
    // The twin skipped the three calls above, so the outputs agree only if the VST 3 core stood
    // still during them.
    const auto next = StereoBuffer<float>::noise(64, 4);
    EXPECT_EQ(firstDifference(twins.vst2->processed(next), vst3Processed(p, next)), "")
        << "a call that wrote nothing advanced the core";
}

// Zero samples, or fewer, process nothing and write nothing; a negative count
// is refused.
TEST(Vst3Processing, NoSamplesWriteNothing) {
    Twins twins(23);
    ASSERT_TRUE(twins.vst3->ready());
    for (int32 frames : {0, -1, -4096}) {
        // Filled with 7 and passed as input and output at once, so a write to any of the 16 frames
        // shows against a fresh buffer of sevens.
        StereoBuffer<float> f(16, 7.0f);
        StereoBuffer<double> d(16, 7.0);
        const tresult answer = frames == 0 ? kResultOk : kInvalidArgument;
        EXPECT_EQ(twins.vst3->process(f.update(), f.update(), frames), answer) << frames;
        EXPECT_EQ(twins.vst3->process(d.update(), d.update(), frames), answer) << frames;
        EXPECT_EQ(firstDifference(StereoBuffer<float>(16, 7.0f), f), "") << frames << " frames";
        EXPECT_EQ(firstDifference(StereoBuffer<double>(16, 7.0), d), "") << frames << " frames";
    }
    EXPECT_EQ(twins.vst3->flush(nullptr), kResultOk);
    // The twin has processed nothing yet. This must be the first block for both cores, so it also
    // proves that the six empty calls and the flush consumed no noise.
    const auto in = StereoBuffer<float>::noise(128, 5);
    EXPECT_EQ(firstDifference(twins.vst2->processed(in), vst3Processed(*twins.vst3, in)), "");
}

TEST(Vst3Processing, UnknownSampleSizeIsRefused) {
    Plugin plugin;
    ASSERT_TRUE(plugin.ready());
    StereoBuffer<float> f(16, 7.0f);
    AudioBusBuffers bus{2, 0, {}};
    bus.channelBuffers32 = f.update();
    ProcessData data{};
    // VST 3 defines 0 for 32-bit and 1 for 64-bit samples, so 2 is neither. Count, buses and
    // pointers are valid, which leaves the size as the one reason to refuse.
    data.symbolicSampleSize = 2;
    data.numSamples = 16;
    data.numInputs = data.numOutputs = 1;
    data.inputs = data.outputs = &bus;
    EXPECT_EQ(plugin.processor->process(&data), kInvalidArgument);
    EXPECT_EQ(firstDifference(StereoBuffer<float>(16, 7.0f), f), "");
    EXPECT_EQ(plugin.processor->process(nullptr), kInvalidArgument);
}

// Two instances share nothing: what one is told and processes leaves the
// other as a fresh twin would be.
TEST(Vst3Processing, TwoInstancesAreIndependent) {
    std::srand(31);
    Plugin first;
    Plugin second;
    // Reseeding lets the twins draw the same std::rand sequence as the plug-ins, provided both
    // pairs are created in the same order with nothing drawing in between. firstTwin never
    // processes, but it takes the place of first in that sequence; without it secondTwin would
    // draw the numbers meant for first.
    std::srand(31);
    Instance firstTwin;
    Instance secondTwin;
    ASSERT_TRUE(first.ready() && second.ready());
    MemoryStream state(stateOf({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f}));
    first.component->setState(&state);
    first.start(96000);
    first.controller->setParamNormalized(3, 0.9);
    // 4096 frames in both sample sizes, enough to move any state the instances might share well
    // away from its start.
    for (int block = 0; block < 4; ++block) {
        vst3Processed(first, StereoBuffer<float>::noise(512, 70u + unsigned(block)));
        vst3Processed(first, StereoBuffer<double>::noise(512, 80u + unsigned(block)));
    }
    for (ParamID id = 0; id < ParamID(ferrowind::kParameterCount); ++id) EXPECT_EQ(second.controller->getParamNormalized(id), 0.5) << id;
    // second was never given a rate, state or value, and neither was its twin. A leaked 96000 Hz,
    // a leaked parameter or noise drawn on its behalf would show as a difference here.
    const auto f = StereoBuffer<float>::noise(300, 90);
    const auto d = StereoBuffer<double>::noise(300, 91);
    EXPECT_EQ(firstDifference(secondTwin.processed(f), vst3Processed(second, f)), "");
    EXPECT_EQ(firstDifference(secondTwin.processed(d), vst3Processed(second, d)), "");
}

}  // namespace
}  // namespace ferrowind::testing
