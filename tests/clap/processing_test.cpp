// Blocks through the CLAP module's process call, against the VST 2.4 library
// and the signal core. Instances created right after the same srand() are
// twins: they draw the same noise words from the C library that both modules
// share with this test, so even their float outputs (with the dither) must be
// equal bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "clap_test_host.h"
#include "core/channel.h"
#include "core/parameter_table.h"
#include "core/signal_core.h"
#include "support/core_oracle.h"
#include "support/vst_test_host.h"

namespace ferrowind::testing {
namespace {

constexpr unsigned kSeed = 777;

template <class T>
StereoBuffer<T> clapProcessed(ClapInstance& plugin, StereoBuffer<T> in, const EventList& events = noEvents()) {
    StereoBuffer<T> out(in.frames());
    const clap_process_status status =
        plugin.process(in.update(), out.update(), static_cast<std::uint32_t>(in.frames()), events);
    EXPECT_EQ(status, CLAP_PROCESS_CONTINUE);
    return out;
}

// Frames [from, to) of in through the VST library into the same frames of out.
template <class T>
void vstProcessRange(Instance& plugin, StereoBuffer<T>& in, StereoBuffer<T>& out, std::size_t from, std::size_t to) {
    T* inputs[2] = {in.channel[0].data() + from, in.channel[1].data() + from};
    T* outputs[2] = {out.channel[0].data() + from, out.channel[1].data() + from};
    const auto frames = static_cast<VstInt32>(to - from);
    if constexpr (sizeof(T) == 4)
        plugin.effect->processReplacing(plugin.effect, inputs, outputs, frames);
    else
        plugin.effect->processDoubleReplacing(plugin.effect, inputs, outputs, frames);
}

// Twins: a CLAP instance and a VST instance with the same noise words.
struct Twins {
    explicit Twins(unsigned seed) {
        std::srand(seed);
        clap = std::make_unique<ClapInstance>();
        std::srand(seed);
        vst = std::make_unique<Instance>();
    }
    std::unique_ptr<ClapInstance> clap;
    std::unique_ptr<Instance> vst;
};

// For each rate, a run of blocks of mixed sizes and both sample sizes (so the
// float path continues the double path's state and back), no events: every
// block is the VST library's processReplacing or processDoubleReplacing of
// the same block, bit for bit. The first activate changes nothing.
TEST(ClapProcessing, BlocksWithoutEventsEqualTheVstLibrary) {
    const float rates[] = {8000, 22050, 44100, 48000, 88200, 96000, 192000};
    const float values[10] = {0.62f, 0.45f, 0.5f, 0.71f, 0.3f, 0.55f, 0.5f, 0.9f, 0.48f, 0.5f};
    struct Block {
        bool isDouble;
        int frames;
    };
    const Block blocks[] = {{false, 1},  {false, 64}, {true, 64},  {false, 17}, {true, 512},
                            {false, 4096}, {true, 1}, {true, 333}, {false, 256}};
    unsigned seed = kSeed;
    for (float rate : rates) {
        Twins twins(seed++);
        for (int i = 0; i < ferrowind::kParameterCount; ++i) {
            twins.vst->set(i, values[i]);
            twins.clap->set(static_cast<clap_id>(i), values[i]);
        }
        twins.vst->dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        twins.vst->dispatch(effMainsChanged, 0, 1);
        ASSERT_TRUE(twins.clap->activate(rate));
        std::uint32_t input = 100;
        for (const Block& b : blocks) {
            SCOPED_TRACE(::testing::Message() << rate << " Hz, block of " << b.frames
                                              << (b.isDouble ? " doubles" : " floats") << ", input seed " << input);
            if (b.isDouble) {
                const auto in = StereoBuffer<double>::noise(b.frames, input++);
                ASSERT_EQ(firstDifference(twins.vst->processed(in), clapProcessed(*twins.clap, in)), "");
            } else {
                const auto in = StereoBuffer<float>::noise(b.frames, input++);
                ASSERT_EQ(firstDifference(twins.vst->processed(in), clapProcessed(*twins.clap, in)), "");
            }
        }
    }
}

// Rates a VST host cannot give (not a float) against the core at that rate.
TEST(ClapProcessing, AnyRateAgainstTheSignalCore) {
    for (double rate : {1234.5678, 12345.678, 45678.901, 123456.78, 384000.0, 768000.0}) {
        SCOPED_TRACE(::testing::Message() << rate << " Hz");
        std::srand(kSeed);
        ClapInstance plugin;
        std::srand(kSeed);
        auto core = std::make_unique<SignalCore>();
        ASSERT_TRUE(plugin.activate(rate));
        for (std::uint32_t block = 0; block < 3; ++block) {
            const auto f = StereoBuffer<float>::noise(300, 10 + block);
            ASSERT_EQ(firstDifference(coreProcessed(*core, f, rate), clapProcessed(plugin, f)), "") << "float block";
            const auto d = StereoBuffer<double>::noise(300, 20 + block);
            ASSERT_EQ(firstDifference(coreProcessed(*core, d, rate), clapProcessed(plugin, d)), "") << "double block";
        }
    }
}

// One event as a CLAP host sends it, and one step of the same block split by
// hand through the VST library: at frame `at`, setParameter(index, value).
struct Sent {
    std::uint32_t time;
    clap_id id;
    double value;
    std::uint16_t type = CLAP_EVENT_PARAM_VALUE;
    std::uint16_t space = CLAP_CORE_EVENT_SPACE_ID;
    std::uint32_t size = sizeof(clap_event_param_value);
};
struct Step {
    std::size_t at;  // the block's length: after the block, for the next one
    int index;
    float value;
};
struct SplitCase {
    const char* name;
    std::vector<Sent> sent;
    std::vector<Step> expected;
};

void addSent(EventList& events, const Sent& s) {
    if (s.type != CLAP_EVENT_PARAM_VALUE) {
        // Another kind of event at that time: a note, a transport change, a
        // modulation, a gesture or MIDI; none may change a value or split the block.
        clap_event_param_mod e{};
        e.header = {s.size, s.time, s.space, s.type, 0};
        e.param_id = s.id;
        e.note_id = -1;
        e.amount = s.value;
        std::vector<unsigned char> bytes(std::max<std::size_t>(s.size, sizeof e), 0);
        std::memcpy(bytes.data(), &e, sizeof e);
        events.addBytes(bytes.data(), s.size);
        return;
    }
    clap_event_param_value e{};
    e.header = {s.size, s.time, s.space, CLAP_EVENT_PARAM_VALUE, 0};
    e.param_id = s.id;
    e.note_id = 0;  // as one host sends it: still every voice
    e.port_index = 0;
    e.channel = -1;
    e.key = -1;
    e.value = s.value;
    events.addBytes(&e, s.size);
}

std::vector<SplitCase> splitCases() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {
        {"one change mid-block", {{100, 0, 0.9}}, {{100, 0, 0.9f}}},
        {"at frame 0", {{0, 3, 0.2}}, {{0, 3, 0.2f}}},
        {"at the last frame", {{511, 9, 0.05}}, {{511, 9, 0.05f}}},
        {"several, one at a time", {{10, 1, 0.8}, {200, 2, 0.1}, {300, 0, 1.0}},
         {{10, 1, 0.8f}, {200, 2, 0.1f}, {300, 0, 1.0f}}},
        {"two at the same time", {{64, 4, 0.95}, {64, 5, 0.0}}, {{64, 4, 0.95f}, {64, 5, 0.0f}}},
        {"the same parameter twice at one time: the later counts", {{64, 4, 0.95}, {64, 4, 0.2}},
         {{64, 4, 0.95f}, {64, 4, 0.2f}}},
        {"out of order: applied when the block reaches it", {{300, 1, 0.7}, {100, 2, 0.3}},
         {{300, 1, 0.7f}, {300, 2, 0.3f}}},
        {"past the block's end: for the next block", {{100, 1, 0.7}, {512, 2, 0.9}, {9000, 3, 0.1}},
         {{100, 1, 0.7f}, {512, 2, 0.9f}, {512, 3, 0.1f}}},
        {"values limited to 0..1, NaN as 0", {{50, 0, 2.5}, {60, 1, -0.5}, {70, 2, nan}, {80, 3, -0.0}},
         {{50, 0, 1.0f}, {60, 1, 0.0f}, {70, 2, 0.0f}, {80, 3, -0.0f}}},
        {"unknown parameters ignored", {{50, 10, 0.9}, {60, 0xFFFFFFFFu, 0.9}, {70, 6, 0.9}}, {{70, 6, 0.9f}}},
        {"another event space ignored", {{50, 0, 0.9, CLAP_EVENT_PARAM_VALUE, 0xb33f}, {70, 1, 0.9}},
         {{70, 1, 0.9f}}},
        {"a record too short for a value ignored",
         {{50, 0, 0.9, CLAP_EVENT_PARAM_VALUE, 0, sizeof(clap_event_param_value) - 1}, {70, 1, 0.9}},
         {{70, 1, 0.9f}}},
        {"other event types neither change nor split",
         {{20, 0, 0.9, CLAP_EVENT_PARAM_MOD}, {30, 0, 0.9, CLAP_EVENT_NOTE_ON, 0, sizeof(clap_event_note)},
          {40, 0, 0.9, CLAP_EVENT_TRANSPORT, 0, sizeof(clap_event_transport)},
          {45, 0, 0.9, CLAP_EVENT_PARAM_GESTURE_BEGIN, 0, sizeof(clap_event_param_gesture)},
          {50, 0, 0.9, CLAP_EVENT_MIDI, 0, sizeof(clap_event_midi)}, {60, 7, 0.9}},
         {{60, 7, 0.9f}}},
    };
}

// One CLAP call with its events against the same block split by hand through
// the VST library, in both sample sizes; then a block without events, which
// must go on alike (and picks up values sent past the previous block's end).
template <class T>
void checkSplit(const SplitCase& c, unsigned seed) {
    SCOPED_TRACE(::testing::Message() << c.name << (sizeof(T) == 4 ? ", floats" : ", doubles"));
    constexpr std::size_t kFrames = 512;
    Twins twins(seed);
    twins.vst->dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    ASSERT_TRUE(twins.clap->activate(48000));

    EventList events;
    for (const Sent& s : c.sent) addSent(events, s);
    auto in = StereoBuffer<T>::noise(kFrames, seed);
    const StereoBuffer<T> got = clapProcessed(*twins.clap, in, events);

    StereoBuffer<T> expected(kFrames);
    std::size_t position = 0;
    for (const Step& step : c.expected) {
        if (step.at > position) {
            vstProcessRange(*twins.vst, in, expected, position, std::min(step.at, kFrames));
            position = std::min(step.at, kFrames);
        }
        twins.vst->set(step.index, step.value);
    }
    if (position < kFrames) vstProcessRange(*twins.vst, in, expected, position, kFrames);
    ASSERT_EQ(firstDifference(expected, got), "");

    for (int i = 0; i < ferrowind::kParameterCount; ++i)
        EXPECT_EQ(bitsOf(static_cast<float>(twins.clap->value(static_cast<clap_id>(i)))), bitsOf(twins.vst->get(i)))
            << "parameter " << i << " after the block";
    const auto next = StereoBuffer<T>::noise(200, seed + 1);
    EXPECT_EQ(firstDifference(twins.vst->processed(next), clapProcessed(*twins.clap, next)), "") << "the next block";
}

TEST(ClapProcessing, EventsSplitTheBlockAsByHand) {
    unsigned seed = 900;
    for (const SplitCase& c : splitCases()) {
        checkSplit<float>(c, seed++);
        checkSplit<double>(c, seed++);
    }
}

// A random automation lane at random offsets over many blocks of random
// sizes, against the VST library fed the same changes between sub-blocks.
TEST(ClapProcessing, DenseAutomationAgainstTheVstLibrary) {
    std::mt19937 rng(5);
    Twins twins(kSeed);
    twins.vst->dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    ASSERT_TRUE(twins.clap->activate(44100));
    for (int block = 0; block < 200; ++block) {
        const std::size_t frames = 1 + rng() % 700;
        std::vector<Step> steps;
        EventList events;
        for (std::uint32_t t = rng() % 50; t < frames; t += 1 + rng() % 120) {
            const int index = int(rng() % 10);
            const float value = float(rng() % 4097) / 4096.0f;
            events.parameter(t, static_cast<clap_id>(index), value);
            steps.push_back({t, index, value});
        }
        auto in = StereoBuffer<float>::noise(frames, 3000u + unsigned(block));
        const StereoBuffer<float> got = clapProcessed(*twins.clap, in, events);
        StereoBuffer<float> expected(frames);
        std::size_t position = 0;
        for (const Step& s : steps) {
            if (s.at > position) vstProcessRange(*twins.vst, in, expected, position, s.at);
            position = std::max(position, s.at);
            twins.vst->set(s.index, s.value);
        }
        vstProcessRange(*twins.vst, in, expected, position, frames);
        ASSERT_EQ(firstDifference(expected, got), "") << "block " << block << " of " << frames << " frames, "
                                                      << steps.size() << " changes";
    }
}

TEST(ClapProcessing, InPlaceGivesWhatSeparateBuffersGive) {
    std::srand(kSeed);
    ClapInstance separate;
    std::srand(kSeed);
    ClapInstance inPlace;
    ASSERT_TRUE(separate.activate(96000));
    ASSERT_TRUE(inPlace.activate(96000));
    for (std::uint32_t block = 0; block < 3; ++block) {
        EventList events;
        events.parameter(50, 0, 0.8 - 0.2 * block);
        const auto f = StereoBuffer<float>::noise(300, 40 + block);
        auto fBuffer = f;
        EXPECT_EQ(inPlace.process(fBuffer.update(), fBuffer.update(), 300, events), CLAP_PROCESS_CONTINUE);
        EXPECT_EQ(firstDifference(clapProcessed(separate, f, events), fBuffer), "") << "float block " << block;
        const auto d = StereoBuffer<double>::noise(300, 50 + block);
        auto dBuffer = d;
        EXPECT_EQ(inPlace.process(dBuffer.update(), dBuffer.update(), 300), CLAP_PROCESS_CONTINUE);
        EXPECT_EQ(firstDifference(clapProcessed(separate, d), dBuffer), "") << "double block " << block;
    }
}

// Reset clears both channels' filters and shapers and keeps the noise words:
// after it the float path (whose dither draws on the words) goes on exactly
// as a core cleared by hand. Deactivating and activating again, at another
// rate too, keeps everything, as the VST plug-in's suspend and resume do.
TEST(ClapProcessing, ResetClearsTheChannelsAndActivationKeepsThem) {
    std::srand(kSeed);
    ClapInstance plugin;
    std::srand(kSeed);
    auto core = std::make_unique<SignalCore>();
    plugin.set(2, 0.8);
    core->parameters.set(2, 0.8f);
    ASSERT_TRUE(plugin.activate(48000));
    double rate = 48000;
    enum Action { kNone, kReset, kReactivate, kNewRate };
    const Action actions[] = {kNone, kReset, kNone, kReactivate, kNewRate, kReset, kReset, kNone};
    std::uint32_t seed = 60;
    for (Action action : actions) {
        SCOPED_TRACE(::testing::Message() << "after action " << int(action) << ", input seed " << seed);
        if (action == kReset) {
            plugin.plugin->reset(plugin.plugin);
            clearState(core->left);
            clearState(core->right);
        } else if (action == kReactivate || action == kNewRate) {
            plugin.deactivate();
            if (action == kNewRate) rate = 96000;
            ASSERT_TRUE(plugin.activate(rate));
        }
        const auto f = StereoBuffer<float>::noise(256, seed++);
        ASSERT_EQ(firstDifference(coreProcessed(*core, f, rate), clapProcessed(plugin, f)), "");
        const auto d = StereoBuffer<double>::noise(256, seed++);
        ASSERT_EQ(firstDifference(coreProcessed(*core, d, rate), clapProcessed(plugin, d)), "");
    }
}

// Reset on silence: the guard's replacement comes from the noise words, so a
// reset that reseeded them (or left the filters) would show in the output.
TEST(ClapProcessing, ResetOnSilenceKeepsTheNoiseWords) {
    std::srand(kSeed);
    ClapInstance plugin;
    std::srand(kSeed);
    auto core = std::make_unique<SignalCore>();
    ASSERT_TRUE(plugin.activate(44100));
    StereoBuffer<float> silence(128);
    for (int block = 0; block < 4; ++block) {
        if (block == 2) {
            plugin.plugin->reset(plugin.plugin);
            clearState(core->left);
            clearState(core->right);
        }
        ASSERT_EQ(firstDifference(coreProcessed(*core, silence, 44100), clapProcessed(plugin, silence)), "")
            << "block " << block;
    }
}

// Buffers a host must not give: refused with an error and nothing written,
// but the parameter values sent with them still count. A block of no frames
// needs no buffers at all.
TEST(ClapProcessing, BuffersThatAreNotAStereoPair) {
    struct Case {
        const char* name;
        std::uint32_t inputs, outputs;  // buffer counts
        std::uint32_t inChannels, outChannels;
        bool nullChannel, mixedSizes;
        std::uint32_t frames;
        clap_process_status status;
    };
    const Case cases[] = {
        {"no input buffer", 0, 1, 2, 2, false, false, 64, CLAP_PROCESS_ERROR},
        {"no output buffer", 1, 0, 2, 2, false, false, 64, CLAP_PROCESS_ERROR},
        {"mono input", 1, 1, 1, 2, false, false, 64, CLAP_PROCESS_ERROR},
        {"three output channels", 1, 1, 2, 3, false, false, 64, CLAP_PROCESS_ERROR},
        {"a null channel pointer", 1, 1, 2, 2, true, false, 64, CLAP_PROCESS_ERROR},
        {"32-bit in, 64-bit out", 1, 1, 2, 2, false, true, 64, CLAP_PROCESS_ERROR},
        {"no frames and no buffers", 0, 0, 0, 0, false, false, 0, CLAP_PROCESS_CONTINUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClapInstance plugin;
        ASSERT_TRUE(plugin.activate(48000));
        std::vector<float> l(64, 0.5f), r(64, 0.5f), outL(64, 7.0f), outR(64, 7.0f), spare(64, 7.0f);
        std::vector<double> outD(64, 7.0);
        float* in[2] = {l.data(), r.data()};
        float* out[3] = {outL.data(), c.nullChannel ? nullptr : outR.data(), spare.data()};
        double* outDouble[2] = {outD.data(), outD.data()};
        clap_audio_buffer input{}, output{};
        input.data32 = in;
        input.channel_count = c.inChannels;
        if (c.mixedSizes)
            output.data64 = outDouble;
        else
            output.data32 = out;
        output.channel_count = c.outChannels;
        EventList events;
        events.parameter(10, 4, 0.25);
        clap_process p{};
        p.steady_time = 0;
        p.frames_count = c.frames;
        p.audio_inputs = c.inputs ? &input : nullptr;
        p.audio_outputs = c.outputs ? &output : nullptr;
        p.audio_inputs_count = c.inputs;
        p.audio_outputs_count = c.outputs;
        p.in_events = events.list();
        p.out_events = OutputEvents::list();
        EXPECT_EQ(plugin.plugin->process(plugin.plugin, &p), c.status);
        EXPECT_EQ(plugin.value(4), 0.25) << "the value sent with the block";
        for (float v : outL) ASSERT_EQ(v, 7.0f) << "an output sample was written";
        for (double v : outD) ASSERT_EQ(v, 7.0) << "an output sample was written";
    }
}

}  // namespace
}  // namespace ferrowind::testing
