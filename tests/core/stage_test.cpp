/*
 * Checks one stage of the cascade from the inside out: the sine shaper, the shaper with its
 * slew-dependent gain, and the whole stage with its filter sections in front. The functions keep
 * no state of their own; the caller passes the histories and section states in and they are
 * updated on each call. A sequence therefore needs its own zeroed set, used for its samples in
 * order.
 */
#include "core/stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/signals.h"

namespace ferrowind {
namespace {

DerivedCoefficients defaultsAt(double rate) {
    ParameterValues p;
    p.fill(0.5f);
    return deriveCoefficients(p, rate);
}

TEST(SineShape, KnownValues) {
    EXPECT_NEAR(sineShape(0.5), 0.479425538604203, 5e-16);
    EXPECT_EQ(sineShape(0.0), 0.0);
    // This is 1 + 2^-52, the next double above 1: the shaper's ceiling is not exactly 1.0.
    const double top = 1.0000000000000002;
    for (double v : {kHalfPi, 1.6, 3.0, 1e6, std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(sineShape(v), top) << v;
        EXPECT_EQ(sineShape(-v), -top) << -v;
    }
    // Odd symmetry holds everywhere.
    for (double v = -1.5; v < 1.5; v += 0.0137) EXPECT_EQ(sineShape(-v), -sineShape(v)) << v;
}

TEST(SineShape, ExtendedSeriesAgreesToTheLastBits) {
    EXPECT_EQ(sineShapeWith<ExtendedSeries>(kHalfPi), sineShape(kHalfPi));
    EXPECT_EQ(sineShapeWith<ExtendedSeries>(-kHalfPi), sineShape(-kHalfPi));
    EXPECT_EQ(sineShapeWith<ExtendedSeries>(0.5), sineShape(0.5));
    testing::NoiseSource source(11);
    int differing = 0;
    for (int i = 0; i < 20000; ++i) {
        // The second, scaled-down draw fills bits below float precision, so the shapers are not
        // tried on float values alone.
        const double v = double(source.nextFloat(2.0f)) + double(source.nextFloat()) * 1e-7;
        const double a = sineShape(v), b = sineShapeWith<ExtendedSeries>(v);
        // At most two units of the last place of values in [1, 2).
        EXPECT_LE(std::fabs(a - b), std::ldexp(1.0, -51)) << "v = " << v;
        differing += a != b;
    }
    EXPECT_GT(differing, 0) << "the extended series should differ somewhere";
}

TEST(ShapeWithSlew, HeldAtThree) {
    ResidueHistory h{};
    // The residue is 3 - 1 = 2, so the first call gives differences -2, 2, -2 and a gain of 1 +
    // 0.1236 - 0.11964 + 0.0412 = 1.04516. It takes four calls for the step to leave the
    // differences.
    const double expected[] = {1.04516, 1.00792, 1.00396, 1.0412};
    for (double e : expected) EXPECT_NEAR(shapeWithSlew(3.0, h), e, 5e-6);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(shapeWithSlew(3.0, h), 1.0000000000000002);
    EXPECT_EQ(h.delta1, 0.0);
    EXPECT_EQ(h.delta2, 0.0);
    EXPECT_EQ(h.delta3, 0.0);
}

TEST(ShapeWithSlew, ZeroStaysZero) {
    ResidueHistory h{};
    EXPECT_EQ(shapeWithSlew(0.0, h), 0.0);
    // Differences of zeros must stay +0.0, since -0.0 has other bytes.
    EXPECT_TRUE(testing::sameBytes(h, ResidueHistory{}));
}

TEST(ShapeWithSlew, DifferencesArePreviousMinusCurrent) {
    ResidueHistory h{1.0, 2.0, 3.0, 4.0};
    const double v = 2.5;
    const double r = v - sineShape(v);
    const double d1 = 1.0 - r, d2 = 2.0 - d1, d3 = 3.0 - d2;
    // Grouped as in the shaper, because the exact comparison leaves no room for another rounding
    // order.
    const double m = ((std::fabs(d2) * 0.0618 + 1.0) - std::fabs(d3) * 0.05982) + std::fabs(4.0 - d3) * 0.0206;
    EXPECT_EQ(shapeWithSlew(v, h), sineShape(v) * m);
    EXPECT_EQ(h.residue, r);
    EXPECT_EQ(h.delta1, d1);
    EXPECT_EQ(h.delta2, d2);
    EXPECT_EQ(h.delta3, d3);
}

TEST(RunStage, UnityGainsLeaveOnlyTheShaper) {
    const DerivedCoefficients k = defaultsAt(44100);
    SectionState sections[kSectionCount]{};
    ResidueHistory stageHistory{}, shaperHistory{};
    testing::NoiseSource source(5);
    for (int i = 0; i < 2000; ++i) {
        const double x = source.nextFloat(1.2f);
        // The stage and the bare shaper get separate histories, since each call changes the one it
        // is given.
        const double stage = runStage(x, sections, stageHistory, k);
        const double shaper = shapeWithSlew(x, shaperHistory);
        ASSERT_NEAR(stage, shaper, 1e-12) << "sample " << i;
    }
}

TEST(RunStage, ConstantInputSettles) {
    for (double rate : {44100.0, 96000.0, 192000.0}) {
        const DerivedCoefficients k = defaultsAt(rate);
        SectionState sections[kSectionCount]{};
        ResidueHistory history{};
        // Long enough for the slowest section even at 192 kHz, where it is just over one second.
        for (int i = 0; i < 200000; ++i) runStage(0.25, sections, history, k);
        for (int s = 0; s < kSectionCount; ++s) {
            EXPECT_NEAR(sections[s].level, 0.25, 1e-12) << rate << " Hz, section " << s;
            EXPECT_NEAR(sections[s].diff, 0.0, 1e-12) << rate << " Hz, section " << s;
        }
    }
}

}  // namespace
}  // namespace ferrowind
