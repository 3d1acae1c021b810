// The five controls around the signal core, sample by sample: each against
// its definition, the ramps, and the neutral path against the core alone.
#include "core/controlled_core.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/control_text.h"
#include "core/decibels.h"
#include "support/signals.h"

namespace ferrowind {
namespace {

using testing::bitsOf;
using testing::hexBits;

constexpr double kRate = 48000.0;
constexpr NoiseWord kLeftWord = 4294934529u, kRightWord = 4294960000u;

template <class T>
struct Stereo {
    std::vector<T> channel[2];
    explicit Stereo(std::size_t frames, std::uint32_t seed = 0, float amplitude = 0.5f) {
        for (int c = 0; c < 2; ++c) {
            channel[c].assign(frames, T(0));
            if (seed != 0) {
                const std::vector<float> noise = testing::noiseBlock(seed + 1000 * c, frames, amplitude);
                for (std::size_t i = 0; i < frames; ++i) channel[c][i] = T(noise[i]);
            }
        }
    }
    std::size_t frames() const { return channel[0].size(); }
};

template <class Core>
void seedWords(Core& core) {
    core.left.noise = kLeftWord;
    core.right.noise = kRightWord;
}

// A setting that colours the sound plainly, so that the wet signal is far
// from the dry one.
void colour(ParameterSet& parameters) {
    parameters.set(0, 0.7f);
    parameters.set(3, 0.62f);
    parameters.set(7, 0.3f);
}

std::unique_ptr<ControlledCore> controlledCore() {
    auto core = std::make_unique<ControlledCore>();
    seedWords(core->signal);
    colour(core->signal.parameters);
    return core;
}

std::unique_ptr<SignalCore> plainCore() {
    auto core = std::make_unique<SignalCore>();
    seedWords(*core);
    colour(core->parameters);
    return core;
}

// Runs 'in' through in calls of 'block' frames (the last shorter); in place
// when 'inPlace'.
template <class T>
Stereo<T> run(ControlledCore& core, const Stereo<T>& in, std::size_t block, bool inPlace = false) {
    Stereo<T> out = in;
    for (std::size_t done = 0; done < in.frames(); done += block) {
        const auto n = static_cast<std::int32_t>(std::min(block, in.frames() - done));
        const T* i[2] = {(inPlace ? out : in).channel[0].data() + done, (inPlace ? out : in).channel[1].data() + done};
        T* o[2] = {out.channel[0].data() + done, out.channel[1].data() + done};
        core.processBlock(selectedProcessor(), i, o, n, kRate);
    }
    return out;
}

template <class T>
Stereo<T> run(SignalCore& core, const Stereo<T>& in) {
    Stereo<T> out = in;
    const T* i[2] = {in.channel[0].data(), in.channel[1].data()};
    T* o[2] = {out.channel[0].data(), out.channel[1].data()};
    const auto n = static_cast<std::int32_t>(in.frames());
    if constexpr (sizeof(T) == 4)
        core.processFloatBlock(i, o, n, kRate);
    else
        core.processDoubleBlock(i, o, n, kRate);
    return out;
}

// The first sample where two signals' bits differ, as a failure message;
// empty when they are the same from 'from' on.
template <class T>
std::string firstDifference(const Stereo<T>& expected, const Stereo<T>& actual, std::size_t from = 0) {
    for (int c = 0; c < 2; ++c)
        for (std::size_t i = from; i < expected.frames(); ++i)
            if (bitsOf(expected.channel[c][i]) != bitsOf(actual.channel[c][i]))
                return "sample " + std::to_string(i) + ", channel " + std::to_string(c) + ": expected " +
                       hexBits(expected.channel[c][i]) + ", got " + hexBits(actual.channel[c][i]);
    return {};
}

template <class T>
class Controls : public ::testing::Test {};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(Controls, SampleTypes);

// Every control at its default: the core's own output, whatever the block
// size, in place or not.
TYPED_TEST(Controls, AtTheirDefaultsGiveTheCoresBits) {
    const Stereo<TypeParam> in(5000, 7);
    const Stereo<TypeParam> expected = run(*plainCore(), in);
    for (std::size_t block : {1, 37, 256, 5000})
        for (bool inPlace : {false, true}) {
            auto core = controlledCore();
            EXPECT_EQ(firstDifference(expected, run(*core, in, block, inPlace)), "")
                << "blocks of " << block << (inPlace ? ", in place" : "");
        }
}

// A trim of 6 dB is the core run on the input times decibelsToFactor(6),
// rounded to the sample size.
TYPED_TEST(Controls, TrimScalesTheInputBeforeTheCore) {
    const Stereo<TypeParam> in(3000, 8);
    Stereo<TypeParam> scaled = in;
    const double factor = decibelsToFactor(6.0);
    for (auto& channel : scaled.channel)
        for (auto& v : channel) v = static_cast<TypeParam>(static_cast<double>(v) * factor);
    const Stereo<TypeParam> expected = run(*plainCore(), scaled);
    auto core = controlledCore();
    core->controls.set(kInputTrimRow, 6.0f);
    EXPECT_EQ(firstDifference(expected, run(*core, in, 300)), "");
}

// Mix, output level and level match after the core, one double operation
// each: (wet x match) x m + dry x (1 - m), times the output factor.
TYPED_TEST(Controls, MixOutputAndMatchFollowTheirDefinitions) {
    const Stereo<TypeParam> in(3000, 9);
    const Stereo<TypeParam> wet = run(*plainCore(), in);
    auto probe = controlledCore();
    probe->controls.set(kLevelMatchRow, 1.0f);
    run(*probe, Stereo<TypeParam>(1), 1);
    LevelMatchMeasure measure;
    measure.prepare(kRate);
    // The core keeps the factor as a float (core/controlled_core.cpp says why).
    const double match =
        static_cast<float>(levelMatchFactor(measure.gain(deriveCoefficients(probe->signal.parameters, kRate))));
    struct Case {
        float mix, output;
        bool matched;
    };
    for (const Case& c : {Case{50.0f, 0.0f, false}, Case{100.0f, -6.0f, false}, Case{30.0f, 4.5f, true},
                          Case{100.0f, 0.0f, true}, Case{0.0f, -3.0f, false}}) {
        SCOPED_TRACE("mix " + std::to_string(c.mix) + ", output " + std::to_string(c.output) +
                     (c.matched ? ", matched" : ""));
        Stereo<TypeParam> expected = in;
        const double m = static_cast<double>(c.mix) / 100.0, gain = decibelsToFactor(c.output);
        for (int ch = 0; ch < 2; ++ch)
            for (std::size_t i = 0; i < in.frames(); ++i) {
                const double d = static_cast<double>(in.channel[ch][i]);
                double y = static_cast<double>(wet.channel[ch][i]);
                if (c.matched) y = y * match;
                if (m != 1.0) y = m == 0.0 ? d : y * m + d * (1.0 - m);
                if (gain != 1.0) y = y * gain;
                expected.channel[ch][i] = static_cast<TypeParam>(y);
            }
        auto core = controlledCore();
        core->controls.set(kMixRow, c.mix);
        core->controls.set(kOutputLevelRow, c.output);
        core->controls.set(kLevelMatchRow, c.matched ? 1.0f : 0.0f);
        EXPECT_EQ(firstDifference(expected, run(*core, in, 512)), "");
    }
}

// At mix 0 the output is the input, bit for bit; what no plug-in may give
// out, a sample that is not finite or is subnormal, comes out as a zero (of
// its sign, for a subnormal).
TYPED_TEST(Controls, MixZeroGivesTheInputExactly) {
    Stereo<TypeParam> in(2000, 10);
    auto core = controlledCore();
    core->controls.set(kMixRow, 0.0f);
    EXPECT_EQ(firstDifference(in, run(*core, in, 100, true)), "");
    Stereo<TypeParam> odd = in;
    odd.channel[0][5] = std::numeric_limits<TypeParam>::infinity();
    odd.channel[1][6] = std::numeric_limits<TypeParam>::quiet_NaN();
    odd.channel[0][7] = -std::numeric_limits<TypeParam>::denorm_min();
    Stereo<TypeParam> expected = in;
    expected.channel[0][5] = expected.channel[1][6] = TypeParam(0);
    expected.channel[0][7] = -TypeParam(0);
    EXPECT_EQ(firstDifference(expected, run(*core, odd, 100, true)), "");
}

// A change between blocks ramps from that frame: the samples before it are
// untouched, the ramp is the same however the blocks after it are cut, and
// once it ends the output is the steady setting's.
TYPED_TEST(Controls, ARampStartsAtTheFrameOfTheChange) {
    const Stereo<TypeParam> in(4000, 11);
    const std::size_t at = 1237;  // no multiple of any chunk
    auto changed = [&](std::vector<std::size_t> cuts) {
        auto core = controlledCore();
        Stereo<TypeParam> out = in;
        std::size_t done = 0;
        cuts.push_back(in.frames());
        for (std::size_t end : cuts) {
            if (done == at) {
                core->controls.set(kOutputLevelRow, -12.0f);
                core->controls.set(kMixRow, 40.0f);
            }
            const TypeParam* i[2] = {in.channel[0].data() + done, in.channel[1].data() + done};
            TypeParam* o[2] = {out.channel[0].data() + done, out.channel[1].data() + done};
            core->processBlock(selectedProcessor(), i, o, static_cast<std::int32_t>(end - done), kRate);
            done = end;
        }
        return out;
    };
    const Stereo<TypeParam> once = changed({at}), cutUp = changed({500, at, at + 1, at + 8, at + 300, 3000});
    EXPECT_EQ(firstDifference(once, cutUp), "");
    const Stereo<TypeParam> untouched = run(*plainCore(), in);
    for (int c = 0; c < 2; ++c) {
        for (std::size_t i = 0; i < at; ++i)
            ASSERT_EQ(bitsOf(once.channel[c][i]), bitsOf(untouched.channel[c][i])) << "sample " << i;
        EXPECT_NE(bitsOf(once.channel[c][at]), bitsOf(untouched.channel[c][at])) << "the ramp's first sample";
    }
    // 5 ms at 48 kHz is 240 frames, the last of them on the target: from
    // there on the steady setting's output, which a core set so from the
    // start gives too.
    auto steady = controlledCore();
    steady->controls.set(kOutputLevelRow, -12.0f);
    steady->controls.set(kMixRow, 40.0f);
    const Stereo<TypeParam> settled = run(*steady, in, 4000);
    EXPECT_EQ(firstDifference(settled, once, at + 239), "");
    EXPECT_NE(firstDifference(settled, once, at + 238), "") << "the ramp ends before 240 frames";
}

// The bypass: the output fades to the input over 10 ms and is then the input
// exactly; it fades back to the processed signal, which the cascade kept
// running, so that it continues as if never bypassed. No step of the output
// during either fade is more than 5 % larger than the larger of the wet and
// dry signals' own largest steps there (the fade's slope adds a little; a
// click or a gap would be many times that).
TYPED_TEST(Controls, BypassFadesToTheInputAndBack) {
    const std::size_t on = 1000, off = 3000, fade = 480;
    Stereo<TypeParam> in(5000);
    for (int c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < in.frames(); ++i)
            in.channel[c][i] = static_cast<TypeParam>(0.5 * std::sin(0.01 * double(i) + c));
    const Stereo<TypeParam> wet = run(*plainCore(), in);
    auto core = controlledCore();
    Stereo<TypeParam> out = in;
    for (std::size_t done = 0; done < in.frames(); done += 500) {
        if (done == on) core->controls.set(kBypassRow, 1.0f);
        if (done == off) core->controls.set(kBypassRow, 0.0f);
        const TypeParam* i[2] = {in.channel[0].data() + done, in.channel[1].data() + done};
        TypeParam* o[2] = {out.channel[0].data() + done, out.channel[1].data() + done};
        core->processBlock(selectedProcessor(), i, o, 500, kRate);
    }
    const auto largestStep = [](const std::vector<TypeParam>& x, std::size_t from, std::size_t to) {
        double largest = 0.0;
        for (std::size_t i = from + 1; i < to; ++i)
            largest = std::max(largest, std::fabs(double(x[i]) - double(x[i - 1])));
        return largest;
    };
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE("channel " + std::to_string(c));
        for (std::size_t i = 0; i < on; ++i) ASSERT_EQ(bitsOf(out.channel[c][i]), bitsOf(wet.channel[c][i])) << i;
        for (std::size_t i = on + fade - 1; i < off; ++i)
            ASSERT_EQ(bitsOf(out.channel[c][i]), bitsOf(in.channel[c][i])) << "bypassed, sample " << i;
        for (std::size_t i = off + fade - 1; i < in.frames(); ++i)
            ASSERT_EQ(bitsOf(out.channel[c][i]), bitsOf(wet.channel[c][i])) << "back, sample " << i;
        for (std::size_t start : {on, off}) {
            const double own = std::max(largestStep(wet.channel[c], start - 1, start + fade + 1),
                                        largestStep(in.channel[c], start - 1, start + fade + 1));
            EXPECT_LE(largestStep(out.channel[c], start - 1, start + fade + 1), own * 1.05) << "fade at " << start;
        }
        EXPECT_NE(bitsOf(out.channel[c][on + fade - 2]), bitsOf(in.channel[c][on + fade - 2]))
            << "a fade shorter than 10 ms";
    }
}

TEST(Decibels, FactorsAreTheSameBitsOnEveryTarget) {
    struct Case {
        double decibels;
        std::uint64_t bits;
    };
    // Worked out on x86-64; every target must give these (within an ulp or
    // two of 10^(dB/20) as a 30-digit reference has it).
    const Case cases[] = {{0.0, 0x3ff0000000000000ull},  {6.0, 0x3fffec982d5bb8afull},
                          {-6.0, 0x3fe009b9cf334252ull}, {0.1, 0x3ff02f6df015a0f1ull},
                          {-24.0, 0x3fb0270ac3f8a9faull}, {24.0, 0x402fb2a734897867ull},
                          {4.5, 0x3ffadc619a23ad36ull},  {-0.7, 0x3fed85b4837b51f4ull},
                          {200.0, 0x4202a05f20000000ull}, {-200.0, 0x3ddb7cdfd9d7bdbbull},
                          {1e-9, 0x3ff000000007e960ull}};
    for (const Case& c : cases) {
        const double factor = decibelsToFactor(c.decibels);
        EXPECT_EQ(bitsOf(factor), c.bits) << c.decibels << " dB: expected " << hexBits(std::bit_cast<double>(c.bits))
                                          << ", got " << hexBits(factor);
    }
    EXPECT_EQ(decibelsToFactor(-std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_TRUE(std::isnan(decibelsToFactor(std::numeric_limits<double>::quiet_NaN())));
}

// The level match's factor, kept as a float, for one setting at three rates:
// worked out on x86-64, the same on every target.
TEST(LevelMatch, FactorIsTheSameFloatOnEveryTarget) {
    ParameterValues values{};
    values.fill(0.5f);
    values[0] = 0.45f;
    values[3] = 0.58f;
    values[8] = 0.55f;
    LevelMatchMeasure measure;
    const std::pair<double, std::uint32_t> cases[] = {
        {44100.0, 0x3ec2447du}, {48000.0, 0x3ec49cb9u}, {96000.0, 0x3ed035e7u}};
    for (const auto& [rate, bits] : cases) {
        measure.prepare(rate);
        const float factor = static_cast<float>(levelMatchFactor(measure.gain(deriveCoefficients(values, rate))));
        EXPECT_EQ(bitsOf(factor), bits) << rate << " Hz: expected " << hexBits(std::bit_cast<float>(bits)) << ", got "
                                        << hexBits(factor);
    }
}

// What a host shows and what typing it back gives.
TEST(ControlText, ShowsOneDecimalAndReadsWhatItShows) {
    struct Case {
        int control;
        float value;
        const char* shown;
        const char* withUnit;
    };
    const Case cases[] = {
        {kInputTrimRow, 6.0f, "6.0", "6.0 dB"},       {kInputTrimRow, -0.04f, "0.0", "0.0 dB"},
        {kOutputLevelRow, -23.96f, "-24.0", "-24.0 dB"}, {kOutputLevelRow, 99.0f, "24.0", "24.0 dB"},
        {kMixRow, 62.5f, "62.5", "62.5 %"},            {kMixRow, 100.0f, "100.0", "100.0 %"},
        {kLevelMatchRow, 1.0f, "on", "on"},            {kBypassRow, 0.0f, "off", "off"},
    };
    for (const Case& c : cases) {
        char text[kControlTextSize];
        formatControlValue(c.control, c.value, text);
        EXPECT_STREQ(text, c.shown);
        char full[kControlTextSize];
        formatControlValueWithUnit(c.control, c.value, full);
        EXPECT_STREQ(full, c.withUnit);
        for (const char* typed : {c.shown, c.withUnit}) {
            float read = -1000.0f;
            ASSERT_TRUE(controlValueOfText(c.control, typed, read)) << typed;
            char again[kControlTextSize];
            formatControlValue(c.control, read, again);
            EXPECT_STREQ(again, c.shown) << "typed " << typed;
        }
    }
    struct Typed {
        int control;
        const char* text;
        bool read;
        float value;
    };
    for (const Typed& t : {Typed{kInputTrimRow, " -3.5dB ", true, -3.5f}, Typed{kMixRow, "40%", true, 40.0f},
                           Typed{kMixRow, "140", true, 100.0f}, Typed{kBypassRow, "On", true, 1.0f},
                           Typed{kLevelMatchRow, "1", true, 1.0f}, Typed{kInputTrimRow, "loud", false, 0.0f},
                           Typed{kInputTrimRow, "3 %", false, 0.0f}, Typed{kMixRow, "", false, 0.0f}}) {
        float value = 0.0f;
        EXPECT_EQ(controlValueOfText(t.control, t.text, value), t.read) << "'" << t.text << "'";
        if (t.read) {
            EXPECT_EQ(value, t.value) << "'" << t.text << "'";
        }
    }
}

}  // namespace
}  // namespace ferrowind
