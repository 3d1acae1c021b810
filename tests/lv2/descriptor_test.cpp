// The LV2 plug-in driven through its exported descriptor, as an LV2 host
// drives it, against two references: the VST library's processReplacing (the
// same core behind another format's entry) and Lv2Oracle, the signal core
// run directly. Instances made right after the same srand() draw the same
// noise words, so outputs agree bit for bit, dither included; blocks of
// silence, where the input guard feeds the noise words in, make a wrong word
// show at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/level_meter.h"
#include "lv2_host.h"
#include "lv2_oracle.h"
#include "support/output_check.h"
#include "support/vst_test_host.h"

namespace ferrowind::testing {
namespace {

constexpr unsigned kSeed = 20240611;

StereoBuffer<float> input(int frames, std::uint32_t seed, bool silent = false) {
    return silent ? StereoBuffer<float>(static_cast<std::size_t>(frames)) : StereoBuffer<float>::noise(frames, seed);
}

// Which audio ports the host has connected for a run, and whether each output
// shares its input's buffer.
struct Wiring {
    bool inL = true, inR = true, outL = true, outR = true;
    bool inPlace = false;
};

// A plug-in instance and its oracle, made after the same srand().
class Twin {
public:
    explicit Twin(double rate, const LV2_Feature* const* features = kNoFeatures, unsigned seed = kSeed) {
        std::srand(seed);
        plugin = std::make_unique<Lv2Instance>(rate, features);
        std::srand(seed);
        oracle = std::make_unique<Lv2Oracle>(rate);
        connected.fill(true);
    }

    void setControl(int i, float value) { plugin->controls[i] = value; }
    void disconnectControl(int i) {
        plugin->connect(lv2::kFirstControl + static_cast<std::uint32_t>(i), nullptr);
        connected[i] = false;
    }
    void activate() {
        plugin->activate();
        oracle->activate();
    }

    // One block through both; empty when every connected output agrees.
    std::string run(const StereoBuffer<float>& in, Wiring w = {}) {
        const auto frames = static_cast<std::uint32_t>(in.frames());
        StereoBuffer<float> buffer = in, out(in.frames(), -7.0f), expected(in.frames());
        float* outputs[2] = {w.inPlace ? buffer.channel[0].data() : out.channel[0].data(),
                             w.inPlace ? buffer.channel[1].data() : out.channel[1].data()};
        plugin->connectAudio(w.inL ? buffer.channel[0].data() : nullptr, w.inR ? buffer.channel[1].data() : nullptr,
                             w.outL ? outputs[0] : nullptr, w.outR ? outputs[1] : nullptr);
        plugin->run(frames);
        const StereoBuffer<float>& got = w.inPlace ? buffer : out;

        const float* controls[kParameterCount];
        for (int i = 0; i < kParameterCount; ++i) controls[i] = connected[i] ? &plugin->controls[i] : nullptr;
        oracle->run(controls, w.inL ? in.channel[0].data() : nullptr, w.inR ? in.channel[1].data() : nullptr,
                    expected.channel[0].data(), expected.channel[1].data(), frames);
        // An unconnected output has nothing to compare.
        StereoBuffer<float> compared = got;
        if (!w.outL) compared.channel[0] = expected.channel[0];
        if (!w.outR) compared.channel[1] = expected.channel[1];
        if (std::string d = firstDifference(expected, compared); !d.empty()) return d;
        for (int c = 0; c < 2; ++c)
            if (std::string bad = badSample(compared.channel[c], c == 0 ? "left" : "right"); !bad.empty())
                return bad;
        return {};
    }

    std::unique_ptr<Lv2Instance> plugin;
    std::unique_ptr<Lv2Oracle> oracle;
    std::array<bool, kParameterCount> connected;
};

TEST(Lv2Entry, TheLibraryHoldsOnePluginWithItsUri) {
    ASSERT_NE(lv2Entry(), nullptr) << lv2Library().error();
    const LV2_Descriptor* d = lv2Descriptor();
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->URI, lv2::kPluginUri);
    for (std::uint32_t index : {1u, 2u, 14u, 0xffffffffu}) EXPECT_EQ(lv2Entry()(index), nullptr) << index;
    EXPECT_EQ(lv2Entry()(0), d) << "the descriptor must stay the same record";
    EXPECT_TRUE(d->instantiate && d->connect_port && d->activate && d->run && d->deactivate && d->cleanup &&
                d->extension_data);
    for (const char* uri : {"http://lv2plug.in/ns/ext/state#interface", "http://lv2plug.in/ns/ext/options#interface",
                            "http://lv2plug.in/ns/ext/worker#interface", ""})
        EXPECT_EQ(d->extension_data(uri), nullptr) << uri;
}

TEST(Lv2Entry, TheLibraryExportsOnlyTheDescriptor) {
    const std::string command = std::string(FERROWIND_NM) + " -D --defined-only '" + FERROWIND_LV2_BUNDLE + "/" +
                                lv2::kBinaryName + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        names.push_back(text.substr(text.rfind(' ') + 1));
    }
    ASSERT_EQ(pclose(pipe), 0) << command;
    EXPECT_EQ(names, std::vector<std::string>{"lv2_descriptor"});
}

template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

// The VST library behind its own entry, against the bundle: the same seeds,
// values, rate and blocks give the same floats.
struct VstCase {
    const char* name;
    float rate;
    std::array<float, kParameterCount> values;
    std::vector<int> blocks;
    bool inPlace;
};

class Lv2MatchesVst : public ::testing::TestWithParam<VstCase> {};

TEST_P(Lv2MatchesVst, BitForBit) {
    const VstCase& c = GetParam();
    std::srand(kSeed);
    Lv2Instance lv2(c.rate);
    std::srand(kSeed);
    Instance vst;
    ASSERT_NE(lv2.handle, nullptr);
    ASSERT_NE(vst.effect, nullptr);
    vst.dispatch(effSetSampleRate, 0, 0, nullptr, c.rate);
    vst.dispatch(effMainsChanged, 0, 1);
    lv2.activate();
    for (int i = 0; i < kParameterCount; ++i) {
        lv2.controls[i] = c.values[i];
        vst.set(i, c.values[i]);
    }
    std::uint32_t seed = 1;
    for (std::size_t b = 0; b < c.blocks.size(); ++b) {
        const int frames = c.blocks[b];
        SCOPED_TRACE(::testing::Message() << c.name << ", block " << b << " of " << frames << " frames");
        if (b % 3 == 2) {  // automation between runs
            const int index = int(b % kParameterCount);
            const float value = float((b * 37) % 17) / 16.0f;
            lv2.controls[index] = value;
            vst.set(index, value);
        }
        const StereoBuffer<float> in = input(frames, seed++, b % 4 == 3);
        StereoBuffer<float> buffer = in, out(in.frames());
        float* outL = c.inPlace ? buffer.channel[0].data() : out.channel[0].data();
        float* outR = c.inPlace ? buffer.channel[1].data() : out.channel[1].data();
        lv2.connectAudio(buffer.channel[0].data(), buffer.channel[1].data(), outL, outR);
        lv2.run(static_cast<std::uint32_t>(frames));
        ASSERT_EQ(firstDifference(vst.processed(in), c.inPlace ? buffer : out), "");
    }
}

std::array<float, kParameterCount> allAt(float v) {
    std::array<float, kParameterCount> a;
    a.fill(v);
    return a;
}
std::array<float, kParameterCount> withOne(float rest, int index, float v) {
    auto a = allAt(rest);
    a[index] = v;
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, Lv2MatchesVst,
    ::testing::Values(
        VstCase{"Defaults44k", 44100, allAt(0.5f), {512, 512, 511, 1, 4096, 64}, false},
        VstCase{"FifteenStages48kInPlace", 48000, withOne(0.5f, 0, 1.0f), {1, 2, 3, 255, 256, 257, 4096}, true},
        VstCase{"Trimmed96k", 96000, withOne(0.5f, 6, 0.2f), {4096, 17, 1024, 33, 900}, false},
        VstCase{"Mixed8k", 8000, {0.1f, 0.9f, 0.3f, 0.7f, 0.5f, 1.0f, 0.0f, 0.65f, 0.45f, 0.55f}, {100, 1, 2000, 7, 64}, true},
        VstCase{"Extremes192k", 192000, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0}, {2048, 4096, 3, 128}, false},
        VstCase{"Mixed22k", 22050, {0.6f, 0.61f, 0.62f, 0.4f, 0.3f, 0.5f, 0.8f, 0.9f, 0.2f, 0.75f}, {31, 4000, 1, 512}, true}),
    caseName<VstCase>);

// Behaviour an LV2 host relies on, against the oracle.
TEST(Lv2Run, ZeroFramesChangesNothing) {
    Twin t(48000);
    t.activate();
    ASSERT_EQ(t.run(input(300, 1)), "");
    // A value written and the port then let go with only run(0) between: the
    // plug-in must not have read it.
    t.setControl(2, 0.9f);
    t.plugin->run(0);
    t.disconnectControl(2);
    ASSERT_EQ(t.run(input(300, 2, true)), "") << "after run(0)";
    ASSERT_EQ(t.run(input(300, 3)), "");
}

TEST(Lv2Run, AnUnconnectedControlKeepsItsLastValue) {
    Twin fresh(44100);
    for (int i = 0; i < kParameterCount; ++i) fresh.disconnectControl(i);
    fresh.activate();
    ASSERT_EQ(fresh.run(input(700, 4)), "") << "never connected: every value at 0.5";

    Twin t(44100);
    t.activate();
    t.setControl(0, 0.8f);
    t.setControl(6, 0.2f);
    ASSERT_EQ(t.run(input(400, 5)), "");
    t.disconnectControl(0);
    t.disconnectControl(6);
    t.setControl(0, 0.1f);  // written to memory the plug-in no longer looks at
    ASSERT_EQ(t.run(input(400, 6)), "") << "kept 0.8 and 0.2";
    t.plugin->connect(lv2::kFirstControl, &t.plugin->controls[0]);
    t.connected[0] = true;
    ASSERT_EQ(t.run(input(400, 7)), "") << "connected again: reads 0.1";
}

struct UnconnectedCase {
    const char* name;
    Wiring wiring;
};

class Lv2UnconnectedAudio : public ::testing::TestWithParam<UnconnectedCase> {};

// An unconnected input is silence, an unconnected output is computed and
// dropped, in pieces of the scratch block that give what one call gives; the
// state carries on, as the fully connected blocks after each show.
TEST_P(Lv2UnconnectedAudio, BehavesAsSilenceInAndDroppedOut) {
    Twin t(96000);
    t.activate();
    t.setControl(3, 0.9f);
    std::uint32_t seed = 10;
    for (int frames : {1, 255, 256, 257, 1000, 4099}) {
        SCOPED_TRACE(::testing::Message() << GetParam().name << ", " << frames << " frames");
        ASSERT_EQ(t.run(input(frames, seed++), GetParam().wiring), "");
        ASSERT_EQ(t.run(input(frames, seed++)), "") << "the next, fully connected block";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ports, Lv2UnconnectedAudio,
    ::testing::Values(UnconnectedCase{"NoLeftInput", {false, true, true, true, false}},
                      UnconnectedCase{"NoRightInput", {true, false, true, true, false}},
                      UnconnectedCase{"NoLeftOutput", {true, true, false, true, false}},
                      UnconnectedCase{"NoRightOutputInPlace", {true, true, true, false, true}},
                      UnconnectedCase{"NoInputs", {false, false, true, true, false}},
                      UnconnectedCase{"NoOutputs", {true, true, false, false, false}},
                      UnconnectedCase{"Nothing", {false, false, false, false, false}}),
    caseName<UnconnectedCase>);

// activate clears the filters and keeps the noise words: the silent block
// after each activation is made of the words alone.
TEST(Lv2Run, ActivateClearsTheFiltersAndKeepsTheNoiseWords) {
    Twin t(44100);
    t.setControl(0, 1.0f);
    t.setControl(5, 0.3f);
    t.activate();  // the first activation changes nothing
    ASSERT_EQ(t.run(input(900, 20)), "");
    t.plugin->deactivate();
    t.activate();
    ASSERT_EQ(t.run(input(64, 21, true)), "") << "silence after reactivation";
    ASSERT_EQ(t.run(input(900, 22)), "");
    t.activate();  // without deactivate in between, as some hosts do
    ASSERT_EQ(t.run(input(900, 23)), "");


    // The check has teeth: had the plug-in not cleared, the silent block
    // would differ.
    Twin u(44100);
    u.setControl(0, 1.0f);
    u.setControl(5, 0.3f);
    u.activate();
    ASSERT_EQ(u.run(input(900, 20)), "");
    u.oracle->activate();
    EXPECT_NE(u.run(input(64, 21, true)), "");
}

// connect_port may come for any index at any time; indices past the last
// port are ignored.
TEST(Lv2Run, PortsReconnectedBetweenRunsAndUnknownIndicesIgnored) {
    Twin t(48000);
    t.activate();
    float stray[8] = {};
    std::uint32_t seed = 30;
    for (int round = 0; round < 6; ++round) {
        t.plugin->connect(lv2::kPortCount, stray);
        t.plugin->connect(0xffffffffu, stray);
        Wiring w;
        w.inPlace = round % 2 == 1;
        ASSERT_EQ(t.run(input(333 + round, seed++), w), "") << "round " << round;
    }
    for (float v : stray) EXPECT_EQ(v, 0.0f) << "a stray port's buffer was written";
}

// Bad input from the host: every case gives finite, bounded output equal to
// the oracle's (which limits values and rates as the core does).
struct BadCase {
    const char* name;
    double rate;
    float value;  // written to every control port
    bool nullFeatures;
};

class Lv2BadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(Lv2BadInput, GivesBoundedOutputEqualToTheOracle) {
    const BadCase& c = GetParam();
    static const LV2_Feature unknown{"urn:example:no-such-feature", nullptr};
    static const LV2_Feature hardRt{LV2_CORE__hardRTCapable, nullptr};
    static const LV2_Feature* const features[] = {&unknown, &hardRt, nullptr};
    Twin t(c.rate, c.nullFeatures ? nullptr : features);
    ASSERT_NE(t.plugin->handle, nullptr);
    for (int i = 0; i < kParameterCount; ++i) t.setControl(i, c.value);
    t.activate();
    std::uint32_t seed = 40;
    for (int frames : {1, 7, 64, 4096, 65537}) {
        SCOPED_TRACE(::testing::Message() << c.name << ", " << frames << " frames");
        ASSERT_EQ(t.run(input(frames, seed++)), "");
        ASSERT_EQ(t.run(input(frames, seed++, true)), "") << "silence";
    }
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
constexpr float kInff = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, Lv2BadInput,
    ::testing::Values(BadCase{"NaNValues", 44100, kNaNf, false}, BadCase{"InfiniteValues", 44100, kInff, false},
                      BadCase{"MinusInfiniteValues", 48000, -kInff, true}, BadCase{"NegativeValues", 48000, -3.0f, false},
                      BadCase{"ValuesAboveOne", 96000, 7.5f, false}, BadCase{"HugeValues", 8000, 1e30f, false},
                      BadCase{"SubnormalValues", 44100, 1e-40f, false}, BadCase{"RateZero", 0, 0.9f, true},
                      BadCase{"NegativeRate", -44100, 0.9f, false}, BadCase{"NaNRate", kNaN, 0.9f, false},
                      BadCase{"InfiniteRate", kInf, 0.2f, false}, BadCase{"RateOneHertz", 1, 1.0f, false},
                      BadCase{"RateTerahertz", 1e12, 1.0f, true}, BadCase{"NullFeatures", 44100, 0.5f, true}),
    caseName<BadCase>);

// A very long run with nothing connected goes through the scratch block.
TEST(Lv2Run, AMillionFramesWithNothingConnected) {
    Twin t(44100);
    t.activate();
    t.setControl(0, 0.75f);
    ASSERT_EQ(t.run(input(1 << 20, 0, true), Wiring{false, false, false, false, false}), "");
    ASSERT_EQ(t.run(input(512, 50)), "");
}


// The meter ports through the descriptor, at 48 kHz in blocks of 64: a
// window is 1600 frames (25 blocks), after which each port holds the
// window's level in dBFS; until then the floor. The peaks are compared by
// their bits (the highest sample's level); an RMS, summed in another order
// here, within 1e-4 dB. In silence the RMS drops to the floor at once and
// a peak falls 24 dB a second, 0.8 dB a window, down to the floor.
struct MeterLevels {
    double peak = 0.0, squares = 0.0;
    void add(const float* x, int frames) {
        for (int i = 0; i < frames; ++i) {
            peak = std::max(peak, std::fabs(double(x[i])));
            squares += double(x[i]) * double(x[i]);
        }
    }
    float peakDb() const { return float(levelDecibels(float(peak), lv2::kMeterFloor)); }
    double rmsDb(int frames) const { return levelDecibels(float(std::sqrt(squares / (2.0 * frames))), lv2::kMeterFloor); }
};

std::string meterText(const std::array<float, lv2::kMeterCount>& m) {
    char text[160];
    std::snprintf(text, sizeof text, "in peak %.6f (0x%08x), in RMS %.6f, out peak %.6f (0x%08x), out RMS %.6f",
                  double(m[lv2::kInputPeak]), bitsOf(m[lv2::kInputPeak]), double(m[lv2::kInputRms]),
                  double(m[lv2::kOutputPeak]), bitsOf(m[lv2::kOutputPeak]), double(m[lv2::kOutputRms]));
    return text;
}

TEST(Lv2Meters, ReportTheLevelsOfEachWindowAndHoldPeaksFalling) {
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 64, kWindow = 1600;
    Lv2Instance plugin(kRate);
    ASSERT_NE(plugin.handle, nullptr);
    plugin.controls[0] = 0.7f;  // a band raised, so that the output's level differs from the input's
    plugin.activate();
    std::vector<float> l(kBlock), r(kBlock);
    plugin.connectAudio(l.data(), r.data(), l.data(), r.data());  // in place, as many hosts run
    std::int64_t frame = 0;
    // One window of a 1 kHz sine at half scale, with one sample of 0.9 on
    // the right, half way through.
    MeterLevels in, out;
    for (int b = 0; b < kWindow / kBlock; ++b) {
        for (int i = 0; i < kBlock; ++i, ++frame) {
            l[std::size_t(i)] = float(0.5 * std::sin(2.0 * M_PI * 1000.0 * double(frame) / kRate));
            r[std::size_t(i)] = frame == kWindow / 2 ? 0.9f : l[std::size_t(i)];
        }
        in.add(l.data(), kBlock);
        in.add(r.data(), kBlock);
        plugin.run(kBlock);
        out.add(l.data(), kBlock);
        out.add(r.data(), kBlock);
        if (b + 1 < kWindow / kBlock) {
            for (float m : plugin.meters)
                ASSERT_EQ(bitsOf(m), bitsOf(lv2::kMeterFloor)) << "before the window ends, block " << b << ": "
                                                                << meterText(plugin.meters);
        }
    }
    SCOPED_TRACE(meterText(plugin.meters));
    EXPECT_EQ(bitsOf(plugin.meters[lv2::kInputPeak]), bitsOf(in.peakDb())) << "the one sample at 0.9: "
                                                                         << in.peakDb() << " dBFS";
    EXPECT_NEAR(plugin.meters[lv2::kInputRms], in.rmsDb(kWindow), 1e-4);
    EXPECT_NEAR(plugin.meters[lv2::kInputRms], 20.0 * std::log10(0.5 / std::sqrt(2.0)), 0.03)
        << "a sine's RMS, and the one sample at 0.9";
    EXPECT_EQ(bitsOf(plugin.meters[lv2::kOutputPeak]), bitsOf(out.peakDb())) << out.peakDb() << " dBFS";
    EXPECT_NEAR(plugin.meters[lv2::kOutputRms], out.rmsDb(kWindow), 1e-4);
    EXPECT_GT(std::fabs(plugin.meters[lv2::kOutputRms] - plugin.meters[lv2::kInputRms]), 0.1) << "a gain change";

    // Silence: the input's peak falls 0.8 dB a window, to the floor and no
    // further; the output's, which the filters' ringing feeds for a while,
    // no faster.
    const float inPeak = plugin.meters[lv2::kInputPeak], outPeak = plugin.meters[lv2::kOutputPeak];
    for (int w = 1; w <= 150; ++w) {
        for (int b = 0; b < kWindow / kBlock; ++b) {
            std::fill(l.begin(), l.end(), 0.0f);
            std::fill(r.begin(), r.end(), 0.0f);
            plugin.run(kBlock);
        }
        SCOPED_TRACE(::testing::Message() << "window " << w << " of silence: " << meterText(plugin.meters));
        const auto fallen = [w](float from) { return std::max(double(from) - 0.8 * w, double(lv2::kMeterFloor)); };
        ASSERT_NEAR(plugin.meters[lv2::kInputPeak], fallen(inPeak), 1e-3);
        ASSERT_GE(plugin.meters[lv2::kOutputPeak], fallen(outPeak) - 1e-3);
        ASSERT_GE(plugin.meters[lv2::kOutputPeak], lv2::kMeterFloor);
        ASSERT_EQ(bitsOf(plugin.meters[lv2::kInputRms]), bitsOf(lv2::kMeterFloor));
    }
    SCOPED_TRACE(meterText(plugin.meters));
    EXPECT_EQ(bitsOf(plugin.meters[lv2::kInputPeak]), bitsOf(lv2::kMeterFloor));
    // What the dither leaves in the output is far below anything heard.
    EXPECT_LT(plugin.meters[lv2::kOutputPeak], -80.0f);
    EXPECT_LT(plugin.meters[lv2::kOutputRms], -80.0f);
}

// A block longer than the window is a window of its own; the meters never
// change the audio (the runs above and Lv2MatchesVst compare it with the
// meters connected), and an unconnected meter port is simply not written.
TEST(Lv2Meters, LongBlocksAndUnconnectedMeterPorts) {
    Lv2Instance plugin(44100.0);
    plugin.activate();
    plugin.connect(lv2::kFirstMeter + lv2::kOutputRms, nullptr);
    plugin.meters[lv2::kOutputRms] = 1234.0f;
    StereoBuffer<float> buffer(4096);
    std::fill(buffer.channel[0].begin(), buffer.channel[0].end(), 0.25f);
    std::fill(buffer.channel[1].begin(), buffer.channel[1].end(), -0.25f);
    StereoBuffer<float> out(4096);
    plugin.connectAudio(buffer.channel[0].data(), buffer.channel[1].data(), out.channel[0].data(), out.channel[1].data());
    plugin.run(4096);
    SCOPED_TRACE(meterText(plugin.meters));
    EXPECT_EQ(bitsOf(plugin.meters[lv2::kInputPeak]), bitsOf(float(20.0 * std::log10(0.25))));
    EXPECT_NEAR(plugin.meters[lv2::kInputRms], 20.0 * std::log10(0.25), 1e-5);
    EXPECT_GT(plugin.meters[lv2::kOutputPeak], lv2::kMeterFloor);
    EXPECT_EQ(plugin.meters[lv2::kOutputRms], 1234.0f) << "written though unconnected";
}

}  // namespace
}  // namespace ferrowind::testing
