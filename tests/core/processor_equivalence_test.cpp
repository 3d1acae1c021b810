// Every vectorised processor against the reference processor, bit for bit: outputs,
// every field of both channel states and both noise words, on random
// parameters, rates, states and inputs, for every block size from 1 to 70 and
// larger ones around the processors' internal chunk boundaries, through both
// stereo paths and the mono path. Each processor this CPU cannot run is
// skipped with a message.
//
// Values compare by their bits. The one exception is NaN: which NaN a sum of
// two NaNs gives depends on the operand order the compiler picks for an
// addition, which C++ leaves open, so any NaN matches any NaN.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "core/cpu_features.h"
#include "core/signal_core.h"
#include "support/signals.h"

namespace ferrowind {
namespace {

using testing::bitsOf;

// ---- comparison, in audio terms -------------------------------------------

bool sameValue(double a, double b) { return bitsOf(a) == bitsOf(b) || (std::isnan(a) && std::isnan(b)); }
bool sameValue(float a, float b) { return bitsOf(a) == bitsOf(b) || (std::isnan(a) && std::isnan(b)); }

std::string describe(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (0x%016" PRIx64 ")", v, bitsOf(v));
    return text;
}
std::string describe(float v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g (0x%08" PRIx32 ")", double(v), bitsOf(v));
    return text;
}

// expected is contiguous; actual has its frames `stride` elements apart.
template <class T>
::testing::AssertionResult sameSamples(const char* channel, const T* expected, const T* actual, std::size_t n,
                                       std::size_t stride = 1) {
    for (std::size_t i = 0; i < n; ++i)
        if (!sameValue(expected[i], actual[i * stride]))
            return ::testing::AssertionFailure() << channel << " sample " << i << ": expected "
                                                 << describe(expected[i]) << ", got " << describe(actual[i * stride]);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameState(const char* channel, const ChannelState& expected, const ChannelState& actual) {
    auto fail = [&](const std::string& field, double e, double a) {
        return ::testing::AssertionFailure()
               << channel << " " << field << ": expected " << describe(e) << ", got " << describe(a);
    };
    for (int s = 0; s < kMaxStages; ++s) {
        const std::string stage = "stage " + std::to_string(s);
        for (int i = 0; i < kSectionCount; ++i) {
            const SectionState &e = expected.sections[s][i], &a = actual.sections[s][i];
            const std::string section = stage + " section " + std::to_string(i);
            if (!sameValue(e.level, a.level)) return fail(section + " level", e.level, a.level);
            if (!sameValue(e.diff, a.diff)) return fail(section + " diff", e.diff, a.diff);
        }
        const ResidueHistory &e = expected.stageHistory[s], &a = actual.stageHistory[s];
        if (!sameValue(e.residue, a.residue)) return fail(stage + " residue", e.residue, a.residue);
        if (!sameValue(e.delta1, a.delta1)) return fail(stage + " delta1", e.delta1, a.delta1);
        if (!sameValue(e.delta2, a.delta2)) return fail(stage + " delta2", e.delta2, a.delta2);
        if (!sameValue(e.delta3, a.delta3)) return fail(stage + " delta3", e.delta3, a.delta3);
    }
    const ResidueHistory &e = expected.outputHistory, &a = actual.outputHistory;
    if (!sameValue(e.residue, a.residue)) return fail("output residue", e.residue, a.residue);
    if (!sameValue(e.delta1, a.delta1)) return fail("output delta1", e.delta1, a.delta1);
    if (!sameValue(e.delta2, a.delta2)) return fail("output delta2", e.delta2, a.delta2);
    if (!sameValue(e.delta3, a.delta3)) return fail("output delta3", e.delta3, a.delta3);
    if (expected.noise != actual.noise)
        return ::testing::AssertionFailure()
               << channel << " noise word: expected " << expected.noise << ", got " << actual.noise;
    return ::testing::AssertionSuccess();
}

// ---- random scenarios ------------------------------------------------------

class Random {
public:
    explicit Random(std::uint32_t seed) : source_(seed) {}
    std::uint32_t word() { return source_.nextWord(); }
    double uniform() { return double(word() >> 8) / 16777216.0; }  // [0, 1)
    int below(int n) { return int(uniform() * n); }
    float signal(float amplitude) { return source_.nextFloat(amplitude); }

    // Parameters whose largest value gives the stage count asked for (11..15);
    // now and then one at 0 (trim 0) or below 0.5 (trim below 1).
    ParameterValues parameters(int stages) {
        static const float kReach[] = {0.5f, 0.59504133f, 0.69834715f, 0.8099174f, 0.9297521f, 1.0f};
        ParameterValues p;
        const float floor = kReach[stages - 11], ceiling = kReach[stages - 10];
        for (float& v : p) v = float(uniform() * floor);
        p[below(kParameterCount)] = floor + float(uniform()) * (ceiling - floor) * 0.999f;
        if (stages == 15 && below(2) == 0) p[below(kParameterCount)] = 1.0f;
        const int roll = below(8);
        if (roll == 0) p[below(kParameterCount)] = 0.0f;
        if (roll == 1) p.fill(0.5f);
        return p;
    }

    double rate() {
        static const double kRates[] = {8000, 11025, 22050, 32000, 44100, 48000, 88200, 96000, 192000, 384000};
        if (below(3) == 0) return 8000.0 + uniform() * (384000.0 - 8000.0);
        return kRates[below(10)];
    }

    // A state as a channel might hold after running: every value of modest size.
    void settle(ChannelState& channel) {
        for (auto& stage : channel.sections)
            for (auto& section : stage) section = SectionState{signal(0.9f), signal(0.1f)};
        for (auto& h : channel.stageHistory) h = ResidueHistory{signal(0.5f), signal(0.1f), signal(0.05f), signal(0.02f)};
        channel.outputHistory = ResidueHistory{signal(0.5f), signal(0.1f), signal(0.05f), signal(0.02f)};
        channel.noise = word() | 1u;
    }

    // Any bit pattern at all: NaNs, infinities, subnormals, huge values.
    void scramble(ChannelState& channel) {
        auto any = [&] {
            const std::uint64_t bits = (std::uint64_t(word()) << 32) | word();
            double v;
            std::memcpy(&v, &bits, sizeof v);
            return v;
        };
        for (auto& stage : channel.sections)
            for (auto& section : stage) section = SectionState{any(), any()};
        for (auto& h : channel.stageHistory) h = ResidueHistory{any(), any(), any(), any()};
        channel.outputHistory = ResidueHistory{any(), any(), any(), any()};
        channel.noise = word() | 1u;
    }

private:
    testing::NoiseSource source_;
};

void setParameters(SignalCore& core, const ParameterValues& p) {
    for (int i = 0; i < kParameterCount; ++i) core.parameters.set(i, p[i]);
}

// Which special values an input block carries besides the random signal.
enum class Content { signal, quiet, specials };

template <class T>
std::vector<T> makeInput(Random& random, std::size_t n, Content content) {
    std::vector<T> v(n);
    const float amplitude = content == Content::quiet ? 1e-20f : float(0.05 + random.uniform() * 1.5);
    for (T& x : v) x = T(random.signal(amplitude));
    if (content == Content::specials) {
        const T specials[] = {T(0),
                              T(-0.0),
                              std::numeric_limits<T>::denorm_min(),
                              -std::numeric_limits<T>::denorm_min(),
                              std::numeric_limits<T>::min(),
                              T(1.18e-23),
                              T(-1.17e-23),
                              std::numeric_limits<T>::quiet_NaN(),
                              std::numeric_limits<T>::infinity(),
                              -std::numeric_limits<T>::infinity(),
                              T(3.0),
                              T(-40.0)};
        for (std::size_t i = 0; i < n; ++i)
            if (random.below(4) == 0) v[i] = specials[random.below(12)];
    }
    return v;
}

// ---- the runs --------------------------------------------------------------

// Two cores from one state, one through the reference and one through the
// processor under test.
struct StereoPair {
    std::unique_ptr<SignalCore> expected = std::make_unique<SignalCore>();
    std::unique_ptr<SignalCore> actual = std::make_unique<SignalCore>();

    void start(Random& random, bool wild) {
        for (ChannelState* channel : {&expected->left, &expected->right}) {
            if (wild)
                random.scramble(*channel);
            else
                random.settle(*channel);
        }
        actual->left = expected->left;
        actual->right = expected->right;
    }
    void setParameters(const ParameterValues& p) {
        ferrowind::setParameters(*expected, p);
        ferrowind::setParameters(*actual, p);
    }
    ::testing::AssertionResult sameStates() const {
        auto left = sameState("left", expected->left, actual->left);
        if (!left) return left;
        return sameState("right", expected->right, actual->right);
    }
};

// Runs one stereo block through both cores. Each output sits in a larger
// buffer at `offset` elements, filled with a marker, so that writes outside the
// block show; inPlace makes the processor's outputs its input arrays.
// With `crafted` coefficients the processors' functions are called directly on
// the two cores' channel states; otherwise through SignalCore at `rate`.
template <class T>
::testing::AssertionResult stereoBlock(StereoPair& pair, const BlockProcessor& processor, const std::vector<T>& inL,
                                       const std::vector<T>& inR, double rate, std::size_t offset = 0,
                                       bool inPlace = false, const DerivedCoefficients* crafted = nullptr) {
    const std::size_t n = inL.size();
    const T marker = T(-12345.0);
    std::vector<T> eL(n), eR(n);
    const T* eIn[2] = {inL.data(), inR.data()};
    T* eOut[2] = {eL.data(), eR.data()};

    std::vector<T> aL(n + offset + 8, marker), aR(n + offset + 8, marker);
    std::vector<T> bL(n + offset + 8, marker), bR(n + offset + 8, marker);
    std::copy(inL.begin(), inL.end(), bL.begin() + std::ptrdiff_t(offset));
    std::copy(inR.begin(), inR.end(), bR.begin() + std::ptrdiff_t(offset));
    const T* aIn[2] = {bL.data() + offset, bR.data() + offset};
    T* aOut[2] = {(inPlace ? bL : aL).data() + offset, (inPlace ? bR : aR).data() + offset};

    SignalCore &e = *pair.expected, &a = *pair.actual;
    if constexpr (sizeof(T) == 4) {
        if (crafted) {
            referenceProcessor().floatBlock(e.left, e.right, *crafted, eIn, eOut, std::int32_t(n));
            processor.floatBlock(a.left, a.right, *crafted, aIn, aOut, std::int32_t(n));
        } else {
            e.processFloatBlock(referenceProcessor(), eIn, eOut, std::int32_t(n), rate);
            a.processFloatBlock(processor, aIn, aOut, std::int32_t(n), rate);
        }
    } else {
        if (crafted) {
            referenceProcessor().doubleBlock(e.left, e.right, *crafted, eIn, eOut, std::int32_t(n));
            processor.doubleBlock(a.left, a.right, *crafted, aIn, aOut, std::int32_t(n));
        } else {
            e.processDoubleBlock(referenceProcessor(), eIn, eOut, std::int32_t(n), rate);
            a.processDoubleBlock(processor, aIn, aOut, std::int32_t(n), rate);
        }
    }
    auto result = sameSamples("left", eL.data(), aOut[0], n);
    if (result) result = sameSamples("right", eR.data(), aOut[1], n);
    if (result) result = pair.sameStates();
    const std::vector<T>& outL = inPlace ? bL : aL;
    const std::vector<T>& outR = inPlace ? bR : aR;
    for (std::size_t i = 0; result && i < outL.size(); ++i) {
        if (i >= offset && i < offset + n) continue;
        if (bitsOf(outL[i]) != bitsOf(marker) || bitsOf(outR[i]) != bitsOf(marker))
            result = ::testing::AssertionFailure() << "buffer element " << i << " outside the block was written";
    }
    if (!result)
        result << " (" << processor.name << ", " << (sizeof(T) == 4 ? "float" : "double") << " path, " << n
               << " frames at " << rate << " Hz, stageCount "
               << (crafted ? *crafted : deriveCoefficients(pair.expected->parameters, rate)).stageCount << ")";
    return result;
}

struct MonoPair {
    ChannelState expected{};
    ChannelState actual{};
    void start(Random& random, bool wild) {
        if (wild)
            random.scramble(expected);
        else
            random.settle(expected);
        actual = expected;
    }
};

// One mono block at the given stride through both; the processor's buffer holds
// `stride` interleaved channels, of which only this one may change.
::testing::AssertionResult monoBlock(MonoPair& pair, const BlockProcessor& processor, const std::vector<float>& input,
                                     const DerivedCoefficients& coefficients, double rate, std::uint32_t stride,
                                     bool inPlace) {
    const std::size_t n = input.size();
    std::vector<float> expectedOut(n);
    referenceProcessor().monoExtendedBlock(pair.expected, coefficients, input.data(), expectedOut.data(),
                                           std::uint32_t(n), 1);

    const float marker = -12345.0f;
    std::vector<float> source(n * stride + 4, marker), destination(n * stride + 4, marker);
    for (std::size_t i = 0; i < n; ++i) source[i * stride] = input[i];
    float* out = inPlace ? source.data() : destination.data();
    processor.monoExtendedBlock(pair.actual, coefficients, source.data(), out, std::uint32_t(n), stride);

    auto result = sameSamples("mono", expectedOut.data(), out, n, stride);
    if (result) result = sameState("mono", pair.expected, pair.actual);
    for (std::size_t i = 0; result && i < n * stride + 4; ++i) {
        if (i % stride == 0 && i < n * stride) continue;
        if (bitsOf(out[i]) != bitsOf(marker))
            result = ::testing::AssertionFailure() << "buffer element " << i << " of another channel was written";
    }
    if (!result)
        result << " (" << processor.name << ", mono path, stride " << stride << ", " << n << " frames at " << rate
               << " Hz, stageCount " << coefficients.stageCount << ")";
    return result;
}

// Coefficients no parameter set gives: any stage count from 0 to 15, gains and
// drive off their usual ranges, and trims so small that outputs come out as
// subnormal floats (whose exponent the dither takes as the C library does).
DerivedCoefficients craft(Random& random) {
    const ParameterValues p = random.parameters(11 + random.below(5));
    DerivedCoefficients coefficients = deriveCoefficients(p, random.rate());
    coefficients.stageCount = random.below(kMaxStages + 1);
    for (double& g : coefficients.bandGain) g = random.uniform() * 3.0 - 0.5;
    coefficients.drive = 0.5 + random.uniform() * 2.0;
    static const double kTrims[] = {1.0, 0.5, 1e-37, 1e-40, 3e-44, 1e-46, 0.0};
    coefficients.trim = kTrims[random.below(7)];
    return coefficients;
}

struct Options {
    std::uint32_t monoStride = 1;
    std::size_t offset = 0;  // stereo buffers this many elements off their start
    bool inPlace = false;
    bool hugeDoubles = false;  // every third left double input near the largest double
    const DerivedCoefficients* crafted = nullptr;
};

// The three block forms side by side, each on channel states of its own; a
// block runs fresh random inputs through all three.
struct ThreePaths {
    StereoPair floats, doubles;
    MonoPair mono;

    void start(Random& random, bool wild) {
        floats.start(random, wild);
        doubles.start(random, wild);
        mono.start(random, wild);
    }

    ::testing::AssertionResult block(Random& random, const BlockProcessor& processor, std::size_t frames,
                                     const ParameterValues& p, double rate, Content content, const Options& o = {}) {
        floats.setParameters(p);
        doubles.setParameters(p);
        const auto l = makeInput<float>(random, frames, content);
        const auto r = makeInput<float>(random, frames, content);
        auto result = stereoBlock(floats, processor, l, r, rate, o.offset, o.inPlace, o.crafted);
        if (!result) return result;
        auto dl = makeInput<double>(random, frames, content);
        const auto dr = makeInput<double>(random, frames, content);
        if (o.hugeDoubles)
            for (std::size_t i = 0; i < frames; i += 3) dl[i] = (i % 2 ? -1.0 : 1.0) * 1.7e308;
        result = stereoBlock(doubles, processor, dl, dr, rate, o.offset, o.inPlace, o.crafted);
        if (!result) return result;
        const DerivedCoefficients coefficients = o.crafted ? *o.crafted : deriveCoefficients(p, rate);
        return monoBlock(mono, processor, l, coefficients, rate, o.monoStride, o.inPlace);
    }
};

// ---- the tests -------------------------------------------------------------

std::vector<const BlockProcessor*> fastProcessors() {
    std::vector<const BlockProcessor*> processors;
    for (const BlockProcessor* processor : builtProcessors())
        if (processor != &referenceProcessor()) processors.push_back(processor);
    return processors;
}

class ProcessorEquivalence : public ::testing::TestWithParam<const BlockProcessor*> {
protected:
    void SetUp() override {
        for (const BlockProcessor* processor : availableProcessors())
            if (processor == GetParam()) return;
        GTEST_SKIP() << "the " << GetParam()->name << " processor is not supported by this CPU";
    }
    const BlockProcessor& processor() const { return *GetParam(); }

    // One block of `frames` through all three paths from a fresh state.
    ::testing::AssertionResult freshBlock(Random& random, std::size_t frames, int stages, Content content,
                                          const Options& o = {}, bool wild = false) const {
        ThreePaths paths;
        paths.start(random, wild);
        const ParameterValues p = random.parameters(stages);
        const double rate = random.rate();
        return paths.block(random, processor(), frames, p, rate, content, o);
    }
};

TEST_P(ProcessorEquivalence, EveryBlockSizeUpTo70) {
    Random random(101);
    for (int frames = 1; frames <= 70; ++frames)
        ASSERT_TRUE(freshBlock(random, std::size_t(frames), 11 + frames % 5, Content::signal));
}

// Blocks around the processors' chunk of 128 steps, with the 10 to 14 steps of
// pipeline fill and drain, and long ones of several chunks.
TEST_P(ProcessorEquivalence, LargeBlocks) {
    Random random(202);
    for (int frames : {113, 114, 115, 127, 128, 129, 141, 142, 143, 255, 256, 257, 1000, 4099}) {
        const int stages = 11 + random.below(5);
        ASSERT_TRUE(freshBlock(random, std::size_t(frames), stages, Content::signal,
                               {.monoStride = 1 + std::uint32_t(frames % 2)}));
    }
}

// One long stream of blocks whose parameters move the stage count up and down
// (stages above it keep their state until it comes back), with rates changing
// between blocks, through each path on one continuing state.
TEST_P(ProcessorEquivalence, ParameterChangesBetweenBlocks) {
    Random random(303);
    ThreePaths paths;
    paths.start(random, false);
    int block = 0;
    for (int stages : {15, 11, 13, 15, 12, 11, 14, 15, 11, 15, 13, 12, 14, 11}) {
        for (int repeat = 0; repeat < 3; ++repeat, ++block) {
            const ParameterValues p = random.parameters(stages);
            const double rate = random.rate();
            const std::size_t frames = std::size_t(1 + random.below(repeat == 2 ? 300 : 40));
            ASSERT_TRUE(paths.block(random, processor(), frames, p, rate, Content::signal)) << " in block " << block;
        }
    }
}

// In-place buffers and pointers off any vector alignment, mono strides of 1
// to 3; nothing outside the block (or of another channel) may be written.
TEST_P(ProcessorEquivalence, InPlaceOffsetAndStridedBuffers) {
    Random random(404);
    for (std::size_t offset : {0u, 1u, 2u, 3u, 5u})
        for (bool inPlace : {false, true}) {
            const std::size_t frames = std::size_t(20 + random.below(200));
            const int stages = 11 + random.below(5);
            const std::uint32_t stride = 1 + std::uint32_t(offset % 3);
            ASSERT_TRUE(freshBlock(random, frames, stages, Content::signal,
                                   {.monoStride = stride, .offset = offset, .inPlace = inPlace}))
                << " offset " << offset << ", stride " << stride << (inPlace ? ", in place" : "");
        }
}

// Zeros, subnormals, values at the guard's threshold, NaN and infinities in
// the input; inputs near the largest doubles, whose products overflow inside
// the cascade so that infinities and NaNs reach the clamp and stay in the state.
TEST_P(ProcessorEquivalence, SpecialInputs) {
    Random random(505);
    for (int round = 0; round < 12; ++round) {
        const std::size_t frames = std::size_t(1 + random.below(150));
        const int stages = 11 + random.below(5);
        const Content content = round % 3 == 0 ? Content::quiet : Content::specials;
        ASSERT_TRUE(freshBlock(random, frames, stages, content, {.hugeDoubles = round % 4 == 1}));
    }
}

// Channel states of any bit pattern, NaNs, infinities and subnormals among
// them: the processor must follow the reference from whatever state it is given.
TEST_P(ProcessorEquivalence, AnyStartingState) {
    Random random(606);
    for (int round = 0; round < 8; ++round) {
        const std::size_t frames = std::size_t(1 + random.below(90));
        const int stages = 11 + random.below(5);
        ASSERT_TRUE(freshBlock(random, frames, stages, Content::signal, {}, true));
    }
}

TEST_P(ProcessorEquivalence, HandMadeCoefficients) {
    Random random(909);
    for (int round = 0; round < 40; ++round) {
        const DerivedCoefficients coefficients = craft(random);
        const std::size_t frames = std::size_t(1 + random.below(round % 4 == 0 ? 200 : 40));
        ASSERT_TRUE(freshBlock(random, frames, 11, Content::signal, {.crafted = &coefficients}));
    }
}

// Every stage count from 0 to 15, each at block sizes around the pipeline's
// fill and drain and across a chunk boundary: the extended series runs its
// values in groups of three whatever the count of working stages, and the
// inputs pass from step to step within a chunk and across its edge.
TEST_P(ProcessorEquivalence, EveryStageCount) {
    Random random(1010);
    for (int stages = 0; stages <= kMaxStages; ++stages)
        for (int frames : {1, 2, 5, 17, 130}) {
            DerivedCoefficients coefficients = craft(random);
            coefficients.stageCount = stages;
            ASSERT_TRUE(freshBlock(random, std::size_t(frames), 11, Content::signal, {.crafted = &coefficients}))
                << " with " << stages << " stages";
        }
}

TEST_P(ProcessorEquivalence, NoFramesChangeNothing) {
    Random random(707);
    MonoPair mono;
    mono.start(random, false);
    std::vector<float> buffer(4, 7.0f);
    const DerivedCoefficients coefficients = deriveCoefficients(random.parameters(15), 48000);
    processor().monoExtendedBlock(mono.actual, coefficients, buffer.data(), buffer.data(), 0, 1);
    EXPECT_TRUE(sameState("mono", mono.expected, mono.actual));
    for (float v : buffer) EXPECT_EQ(v, 7.0f);
}

#if defined(__x86_64__) || defined(__i386__)
// The host owns the floating-point environment, and many set flush-to-zero
// and denormals-are-zero: the processor must still do what the reference does in
// it. Quiet inputs make subnormals in the sine series and in the outputs.
// (Other rounding directions are left out: compilers may assume rounding to
// nearest in code not built for a changing environment, and hosts keep it.)
TEST_P(ProcessorEquivalence, HostFloatingPointModes) {
    struct Mode {
        const char* name;
        unsigned bits;
    };
    const Mode modes[] = {{"flush to zero", 0x8000}, {"denormals are zero", 0x0040}, {"both", 0x8040}};
    Random random(808);
    const unsigned saved = _mm_getcsr();
    for (const Mode& mode : modes) {
        for (int round = 0; round < 4; ++round) {
            const std::size_t frames = std::size_t(1 + random.below(80));
            DerivedCoefficients coefficients = craft(random);
            coefficients.trim = round == 3 ? 1e-40 : 1.0;  // 1e-40: subnormal float outputs
            const Content content = round % 2 == 0 ? Content::signal : Content::quiet;
            _mm_setcsr((saved & ~0x8040u) | mode.bits);
            const auto result = freshBlock(random, frames, 11, content, {.crafted = &coefficients});
            _mm_setcsr(saved);
            EXPECT_TRUE(result) << " with " << mode.name;
        }
    }
}
#endif

std::string processorName(const ::testing::TestParamInfo<const BlockProcessor*>& info) { return info.param->name; }

INSTANTIATE_TEST_SUITE_P(Processors, ProcessorEquivalence, ::testing::ValuesIn(fastProcessors()), processorName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ProcessorEquivalence);

TEST(ProcessorDispatch, ChoosesTheFastestProcessorTheCpuRuns) {
    const auto available = availableProcessors();
    ASSERT_FALSE(available.empty());
    EXPECT_EQ(available[0], &referenceProcessor());
    bool found = false;
    for (const BlockProcessor* processor : available) found = found || processor == &selectedProcessor();
    EXPECT_TRUE(found) << "selected " << selectedProcessor().name << " is not among the available processors";
#if defined(__x86_64__) || defined(__i386__)
    // AVX-512 needs AVX2 as well; FERROWIND_PROCESSOR (unset here) would
    // choose another.
    if (std::getenv("FERROWIND_PROCESSOR") == nullptr) {
        EXPECT_STREQ(selectedProcessor().name, cpuRunsAvx512() ? "avx512" : cpuRunsAvx2() ? "avx2" : "sse2");
    }
    EXPECT_FALSE(cpuRunsAvx512() && !cpuRunsAvx2());
    EXPECT_EQ(available.size(), 2u + (cpuRunsAvx2() ? 1u : 0u) + (cpuRunsAvx512() ? 1u : 0u));
#endif
}

}  // namespace
}  // namespace ferrowind
