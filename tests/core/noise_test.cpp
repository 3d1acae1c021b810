#include "core/noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace ferrowind {
namespace {

TEST(Advance, KnownSequences) {
    NoiseWord w = 1;
    for (NoiseWord expected : {270369u, 67634689u, 2647435461u, 307599695u}) {
        advance(w);
        EXPECT_EQ(w, expected);
    }
    w = 4294967295u;
    advance(w);
    EXPECT_EQ(w, 253983u);
}

TEST(Seed, TakesConsecutiveDrawsAsTheirNegation) {
    std::srand(12345);  // only the test seeds the generator, to know the draws
    const int r1 = std::rand(), r2 = std::rand();
    std::srand(12345);
    NoiseWord a = 0, b = 0;
    seed(a);
    seed(b);
    EXPECT_EQ(a, NoiseWord(0u - unsigned(r1)));
    EXPECT_EQ(b, NoiseWord(0u - unsigned(r2)));
    for (int i = 0; i < 1000; ++i) {
        seed(a);
        EXPECT_GE(a, kMinimumSeed);
    }
}

TEST(GuardInput, Boundary) {
    const NoiseWord word = 4294967295u;
    const double replacement = 4294967295.0 * 1.18e-17;
    struct Row {
        double in;
        bool replaced;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Row rows[] = {
        {1.18e-23, false},
        {-1.18e-23, false},
        {std::nextafter(1.18e-23, 0.0), true},
        {-std::nextafter(1.18e-23, 0.0), true},
        {0.0, true},
        {-0.0, true},
        {std::numeric_limits<double>::denorm_min(), true},
        {1e-300, true},
        {0.5, false},
        {-1e300, false},
        {kLargestInput, false},
        {std::nextafter(kLargestInput, 2e300), true},
        {-1e306, true},
        {std::numeric_limits<double>::max(), true},
        // Not finite: counts as a zero sample, so it never enters the state.
        {std::numeric_limits<double>::quiet_NaN(), true},
        {inf, true},
        {-inf, true},
    };
    for (const Row& r : rows) {
        const double out = guardInput(r.in, word);
        if (r.replaced)
            EXPECT_EQ(out, replacement) << r.in;
        else
            EXPECT_EQ(out, r.in) << r.in;
    }
    EXPECT_NEAR(replacement, 5.068e-8, 1e-11);
    // The float path tests the sample widened to double.
    EXPECT_EQ(guardInput(double(1e-24f), 7u), 7.0 * 1.18e-17);
}

TEST(SeparateWords, OnlyWithinTwoToTheThirty) {
    struct Row {
        NoiseWord left, right;
        bool advances;
    };
    const NoiseWord edge = 1073741824u;
    const Row rows[] = {
        {100u, 100u, true},
        {edge - 1, 0u, true},
        {0u, edge - 1, true},
        {5u, 0xFFFFFFF0u, true},  // 21 apart across the wrap
        {edge, 0u, false},
        {0u, edge, false},
        {0x80000000u, 0u, false},
        {3u * edge, 0u, false},
    };
    for (const Row& r : rows) {
        NoiseWord right = r.right, expected = r.right;
        if (r.advances) advance(expected);
        separateWords(r.left, right);
        EXPECT_EQ(right, expected) << r.left << " vs " << r.right;
    }
}

TEST(DitherToFloat, ZeroSampleGetsTinyNoise) {
    NoiseWord w = 1;
    const float out = ditherToFloat(0.0, w);
    EXPECT_EQ(w, 270369u);
    const double expected = std::ldexp((270369.0 - 2147483647.0) * 3.553e-44, 62);
    EXPECT_EQ(out, float(expected));
    EXPECT_NE(out, 0.0f);
    EXPECT_LT(std::fabs(out), 3.6e-16f);
}

TEST(DitherToFloat, MovesOnlyNearAFloatMidpoint) {
    // Far from a midpoint the dither cannot change the rounding.
    NoiseWord w = 123456789u;
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(ditherToFloat(0.75, w), 0.75f);
    // Just above the midpoint between 1 and the next float, the most negative
    // dither (word 0, which xorshift keeps at 0) pulls the result down to 1.
    const double mid = 1.0 + std::ldexp(1.0, -24);
    NoiseWord zero = 0u;
    const double above = mid + std::ldexp(1.0, -52);
    ASSERT_EQ(float(above), std::nextafter(1.0f, 2.0f));
    EXPECT_EQ(ditherToFloat(above, zero), 1.0f);
}

TEST(DitherToFloat, RightChannelSeparatesAfterItsAdvance) {
    NoiseWord left = 1000u, right = 1000u;
    advance(left);
    NoiseWord expected = right;
    advance(expected);
    advance(expected);  // within 2^30 of the left word: one more step
    ditherToFloat(0.5, right, left);
    EXPECT_EQ(right, expected);
}

TEST(DitherToFloat, ExtendedFormAgreesWithDouble) {
    NoiseWord a = 99u, b = 99u;
    for (int i = 0; i < 5000; ++i) {
        const double x = std::ldexp(1.0 + i * 1e-5, (i % 40) - 20);
        EXPECT_EQ(ditherToFloatExtended(x, a), ditherToFloat(x, b)) << x;
    }
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace ferrowind
