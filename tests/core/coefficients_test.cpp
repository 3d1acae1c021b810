/*
 * Checks how deriveCoefficients turns a set of parameter values and a sample rate into filter
 * coefficients, gains, a stage count and a trim. The tests start from a set with the same value
 * throughout, then vary one parameter or the rate and look at the fields that should follow.
 * Expected numbers are compared exactly where they can be computed with the same steps as the
 * formula, so even a reordered calculation may fail; only the table of rates allows a tolerance.
 * Limiting is tested by requiring the same bytes as for the value at the limit. The last test
 * covers the defaults and storage of ParameterSet.
 */
#include "core/coefficients.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/signals.h"

namespace ferrowind {
namespace {

using testing::sameBytes;

ParameterValues allAt(float v) {
    ParameterValues p;
    p.fill(v);
    return p;
}

TEST(DeriveCoefficients, RateTable) {
    struct Row {
        double rate, scale, first, ratio;
    };
    // Reference values to six significant digits.
    const Row rows[] = {
        {44100, 1, 0.93, 0.6235},
        {48000, 1.08844, 0.856134, 0.623986},
        {88200, 2, 0.48, 0.629},
        {96000, 2.17687, 0.444394, 0.629973},
        {192000, 4.35374, 0.254850, 0.641946},
        {32000, 0.725624, 1.27513, 0.621991},  // above 1, enters the cascade unlimited
    };
    // The table at 96000 Hz: the scale is 96000 / 44100 = 2.17687, the first coefficient 0.92 /
    // 2.17687 + 0.0217687 = 0.444394, and the ratio 0.0055 * 2.17687 + 0.618 = 0.629973. The
    // tolerance is relative, to suit values given to six digits.
    for (const Row& r : rows) {
        const DerivedCoefficients k = deriveCoefficients(allAt(0.5f), r.rate);
        EXPECT_NEAR(k.overallScale, r.scale, r.scale * 5e-6) << r.rate << " Hz";
        EXPECT_NEAR(k.firstSectionCoefficient, r.first, r.first * 5e-6) << r.rate << " Hz";
        EXPECT_NEAR(k.sectionRatio, r.ratio, r.ratio * 5e-6) << r.rate << " Hz";
    }
    const DerivedCoefficients k = deriveCoefficients(allAt(0.5f), 44100.0);
    EXPECT_EQ(k.overallScale, 1.0);
    // Written as the formula is evaluated at a scale of 1, so the rounding is the same and == can
    // hold.
    EXPECT_EQ(k.firstSectionCoefficient, 0.92 / 1.0 + 0.01);
    EXPECT_EQ(k.sectionRatio, 0.0055 + 0.618);
}

TEST(DeriveCoefficients, ParameterCases) {
    // The gain of a parameter is sqrt(2 * value): 0.5 gives 1 and 1.0 gives this, the top of the
    // range.
    const double root2 = 1.4142135623730951;
    {
        const DerivedCoefficients k = deriveCoefficients(allAt(0.5f), 44100);
        for (double g : k.bandGain) EXPECT_EQ(g, 1.0);
        EXPECT_EQ(k.drive, 1.0);
        EXPECT_EQ(k.stageCount, 11);
        EXPECT_EQ(k.trim, 1.0);
    }
    // One parameter at 0 has gain 0 and takes trim to 0 whatever the others hold. One parameter at
    // 1 is enough to set the drive and the stage count, which follow the largest gain.
    for (int i = 0; i < kParameterCount; ++i) {
        ParameterValues p = allAt(0.8f);
        p[i] = 0.0f;
        EXPECT_EQ(deriveCoefficients(p, 44100).trim, 0.0) << "parameter " << i << " at 0";
        p = allAt(0.5f);
        p[i] = 1.0f;
        const DerivedCoefficients k = deriveCoefficients(p, 44100);
        EXPECT_EQ(k.drive, root2) << "parameter " << i << " at 1";
        EXPECT_EQ(k.stageCount, 15) << "parameter " << i << " at 1";
        // Parameter i drives band i + 1; band 0 has no parameter of its own and follows parameter
        // 0.
        EXPECT_EQ(k.bandGain[i + 1], root2);
    }
    ParameterValues p = allAt(0.5f);
    p[0] = 1.0f;
    const DerivedCoefficients k = deriveCoefficients(p, 44100);
    // Above a gain of 1 the highest band takes only half of the excess: (1 + 1.41421) / 2 =
    // 1.20711.
    EXPECT_EQ(k.bandGain[0], 1.2071067811865475);
    EXPECT_EQ(k.bandGain[1], root2);
    for (int b = 2; b < kSectionCount; ++b) EXPECT_EQ(k.bandGain[b], 1.0) << "band " << b;
    EXPECT_EQ(k.trim, 1.0);

    // Below a gain of 1 the highest band follows A exactly.
    p[0] = 0.3f;
    // 0.3f is widened and not written as 0.3, since the two differ as doubles and the comparison
    // is exact.
    EXPECT_EQ(deriveCoefficients(p, 44100).bandGain[0], std::sqrt(2.0 * double(0.3f)));
    // trim is the square root of the smallest gain.
    EXPECT_EQ(deriveCoefficients(p, 44100).trim, std::sqrt(std::sqrt(2.0 * double(0.3f))));
}

TEST(DeriveCoefficients, StageCountSteps) {
    // The smallest floats that reach 12, 13, 14 and 15 stages; one float less gives one stage less.
    const float steps[] = {0.59504133f, 0.69834715f, 0.8099174f, 0.9297521f};
    // The steps lie where 11 times the gain reaches a whole number. For the first, sqrt(2 *
    // 0.59504133) = 1.0909 = 12 / 11.
    for (int i = 0; i < kParameterCount; ++i) {
        for (int s = 0; s < 4; ++s) {
            ParameterValues p = allAt(0.5f);
            p[i] = steps[s];
            EXPECT_EQ(deriveCoefficients(p, 44100).stageCount, 12 + s) << "parameter " << i << " at " << steps[s];
            p[i] = std::nextafter(steps[s], 0.0f);
            EXPECT_EQ(deriveCoefficients(p, 44100).stageCount, 11 + s) << "parameter " << i << " just below";
        }
    }
}

TEST(DeriveCoefficients, ValuesOutsideTheRangeAreLimited) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        float stored, usedAs;
    };
    // 1.0579 lies just past the point where an unlimited value would give one stage more than 1.0
    // does: 11 * sqrt(2 * 1.0579) is slightly over 16. NaN counts as 0, whatever its sign.
    const Row rows[] = {{1.0579f, 1.0f}, {2.0f, 1.0f}, {1e30f, 1.0f}, {inf, 1.0f},  {-0.25f, 0.0f},
                        {-inf, 0.0f},    {nan, 0.0f},  {-nan, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
    for (const Row& r : rows) {
        for (int i = 0; i < kParameterCount; ++i) {
            ParameterValues stored = allAt(0.6f), used = allAt(0.6f);
            stored[i] = r.stored;
            used[i] = r.usedAs;
            const DerivedCoefficients a = deriveCoefficients(stored, 48000);
            const DerivedCoefficients b = deriveCoefficients(used, 48000);
            EXPECT_TRUE(sameBytes(a, b)) << "parameter " << i << " stored as " << r.stored;
            EXPECT_LE(a.stageCount, kMaxStages);
        }
    }
    // Values within 0..1 are used bit for bit: the smallest positive float keeps its own gain.
    ParameterValues tiny = allAt(0.5f);
    // A parameter flushed to zero on the way would make this gain and the trim 0.
    tiny[3] = std::numeric_limits<float>::denorm_min();
    EXPECT_EQ(deriveCoefficients(tiny, 44100).bandGain[4], std::sqrt(2.0 * double(tiny[3])));
    EXPECT_GT(deriveCoefficients(tiny, 44100).trim, 0.0);
}

TEST(DeriveCoefficients, LowRatesLimitTheFirstSection) {
    // The coefficient grows as the rate falls. The formula gives about 1.629 at 25000 Hz, which is
    // limited, and 1.566 at 26000 Hz, which is not.
    for (double rate : {8000.0, 11025.0, 16000.0, 22050.0, 25000.0}) {
        const DerivedCoefficients k = deriveCoefficients(allAt(0.5f), rate);
        EXPECT_EQ(k.firstSectionCoefficient, kMaxFirstSectionCoefficient) << rate << " Hz";
        // Only the coefficient is limited; the scale still follows the real rate.
        EXPECT_EQ(k.overallScale, rate * 0.000022675736961451248);
    }
    // From 26000 Hz up the formula is untouched.
    for (double rate : {26000.0, 32000.0, 44100.0, 96000.0, 384000.0}) {
        const DerivedCoefficients k = deriveCoefficients(allAt(0.5f), rate);
        const double scale = rate * 0.000022675736961451248;
        EXPECT_EQ(k.firstSectionCoefficient, 0.92 / scale + scale * 0.01) << rate << " Hz";
    }
}

TEST(DeriveCoefficients, UnusableRatesCountAs44100) {
    const DerivedCoefficients normal = deriveCoefficients(allAt(0.7f), 44100.0);
    // Infinity belongs here and falls back to 44100, while a huge finite rate such as 1e300 is
    // limited to kMaxSampleRate in the next test.
    for (double rate : {0.0, -0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        EXPECT_TRUE(sameBytes(deriveCoefficients(allAt(0.7f), rate), normal)) << rate;
    }
}

TEST(DeriveCoefficients, RatesAboveTheStableRangeAreLimited) {
    const DerivedCoefficients top = deriveCoefficients(allAt(1.0f), kMaxSampleRate);
    for (double rate : {3000000.5, 3600000.0, 1e9, 1e300})
        EXPECT_TRUE(sameBytes(deriveCoefficients(allAt(1.0f), rate), top)) << rate;
    // DSD-like rates below the limit are untouched.
    const double dsd = 2822400.0;
    // 2822400 is 64 * 44100, so the scale is about 64.
    EXPECT_EQ(deriveCoefficients(allAt(1.0f), dsd).overallScale, dsd * 0.000022675736961451248);
}

TEST(ParameterSet, StartsAtDefaultsAndStoresBits) {
    ParameterSet set;
    for (int i = 0; i < kParameterCount; ++i) EXPECT_EQ(set.get(i), 0.5f);
    set.set(4, 0.7f);
    // Compared as bits, to show that set stores the float unchanged.
    EXPECT_EQ(testing::bitsOf(set.snapshot()[4]), testing::bitsOf(0.7f));
    EXPECT_STREQ(kParameterNames[5], "Crtical");
}

}  // namespace
}  // namespace ferrowind
