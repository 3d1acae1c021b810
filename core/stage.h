// The saturating band-split stage: a cascade of twelve low-pass sections, the
// weighted band sum, the drive and the sine-shaped clipper with its slew
// multiplier. The clipper with its multiplier is also the output shaper.
//
// Every operation is one IEEE double operation in the order written here; the
// build forbids contraction into fused multiply-adds. Nothing here allocates,
// locks or blocks. [audio thread]
#pragma once

#include <cmath>

#include "core/coefficients.h"
#include "core/lane_arithmetic.h"

namespace ferrowind {

struct SectionState {
    double level;
    double diff;
};

// What one shaper stored on the previous sample.
struct ResidueHistory {
    double residue;
    double delta1;
    double delta2;
    double delta3;
};

inline constexpr double kHalfPi = 1.5707963267948966;

// Taylor coefficients of the sine, 1/n! to the nearest double; the last is one
// unit in the last place below 1/21!.
inline constexpr double kSineK3 = 0.16666666666666666;
inline constexpr double kSineK5 = 0.008333333333333333;
inline constexpr double kSineK7 = 0.0001984126984126984;
inline constexpr double kSineK9 = 2.7557319223985893e-06;
inline constexpr double kSineK11 = 2.505210838544172e-08;
inline constexpr double kSineK13 = 1.6059043836821613e-10;
inline constexpr double kSineK15 = 7.647163731819816e-13;
inline constexpr double kSineK17 = 2.8114572543455206e-15;
inline constexpr double kSineK19 = 8.22063524662433e-18;
inline constexpr double kSineK21 = 1.957294106339126e-20;

// The sine series of c in double: the odd powers from the square, then the
// terms added in order.
template <LaneArithmetic A>
inline typename A::V sineSeries(typename A::V c) {
    using V = typename A::V;
    const V s = c * c;
    const V p3 = s * c;
    const V p5 = p3 * s;
    const V p7 = p5 * s;
    const V p9 = p7 * s;
    const V p11 = p9 * s;
    const V p13 = p11 * s;
    const V p15 = p13 * s;
    const V p17 = p15 * s;
    const V p19 = p17 * s;
    const V p21 = p19 * s;
    V r = c - p3 * A::broadcast(kSineK3);
    r = r + p5 * A::broadcast(kSineK5);
    r = r - p7 * A::broadcast(kSineK7);
    r = r + p9 * A::broadcast(kSineK9);
    r = r - p11 * A::broadcast(kSineK11);
    r = r + p13 * A::broadcast(kSineK13);
    r = r - p15 * A::broadcast(kSineK15);
    r = r + p17 * A::broadcast(kSineK17);
    r = r - p19 * A::broadcast(kSineK19);
    r = r + p21 * A::broadcast(kSineK21);
    return r;
}

// The series evaluated entirely in double.
struct DoubleSeries {
    static double evaluate(double c) { return sineSeries<Scalar>(c); }
};

// The extended mono path's series: the square, the odd powers and every term in
// the x86 80-bit extended format (long double on x86-64); the running value is
// rounded to double after each addition.
struct ExtendedSeries {
    static double evaluate(double c);
};

// The series' argument: fmax with -pi/2, then fmin with pi/2. v is never NaN
// or infinite from finite inputs within the float range; inputs near the
// largest doubles overflow in the cascade, and then a NaN v gives -pi/2 as
// fmax does (a vector max returns its second operand), though the residue and
// the multiplier are NaN whatever the clamp gives.
template <LaneArithmetic A>
inline typename A::V clampToHalfPi(typename A::V v) {
    return A::min(A::max(v, A::broadcast(-kHalfPi)), A::broadcast(kHalfPi));
}

template <class Series>
double sineShapeWith(double v) {
    const double c = clampToHalfPi<Scalar>(v);
    return Series::evaluate(c);
}

// The soft clipper alone; stateless. Constant 1.0000000000000002 beyond +-pi/2.
inline double sineShape(double v) { return sineShapeWith<DoubleSeries>(v); }

// The slew multiplier's weights of the residue's second, third and fourth
// differences.
inline constexpr double kSlewWeight2 = 0.0618;
inline constexpr double kSlewWeight3 = 0.05982;
inline constexpr double kSlewWeight4 = 0.0206;

// The slew multiplier from the second and third differences d2 and d3 and the
// previous sample's third difference.
template <LaneArithmetic A>
inline typename A::V slewMultiplier(typename A::V d2, typename A::V d3, typename A::V previousD3) {
    return ((A::abs(d2) * A::broadcast(kSlewWeight2) + A::broadcast(1.0)) - A::abs(d3) * A::broadcast(kSlewWeight3)) +
           A::abs(previousD3 - d3) * A::broadcast(kSlewWeight4);
}

// The clipper followed by the slew multiplier, built from the last residues.
// Each difference is the previous value minus the current one.
template <class Series>
double shapeWithSlewWith(double v, ResidueHistory& history) {
    const double shaped = sineShapeWith<Series>(v);
    const double r = v - shaped;
    const double d1 = history.residue - r;
    const double d2 = history.delta1 - d1;
    const double d3 = history.delta2 - d2;
    const double m = slewMultiplier<Scalar>(d2, d3, history.delta3);
    history = ResidueHistory{r, d1, d2, d3};
    return shaped * m;
}

inline double shapeWithSlew(double v, ResidueHistory& history) {
    return shapeWithSlewWith<DoubleSeries>(v, history);
}

// One stage for one sample: updates the twelve sections and the history in place.
template <class Series>
double runStageWith(double x, SectionState (&sections)[kSectionCount], ResidueHistory& history,
                    const DerivedCoefficients& coefficients) {
    double w = coefficients.firstSectionCoefficient;
    double sum = 0.0;
    for (int i = 0; i < kSectionCount; ++i) {
        SectionState& s = sections[i];
        const double u = 1.0 - w;
        s.diff = (x - s.level) * w + u * s.diff;
        const double c = (s.diff * w + s.level) * u;
        const double y = x * w + c;
        s.level = y * w + c;
        sum = sum + (x - y) * coefficients.bandGain[i];
        w = w * coefficients.sectionRatio;
        x = y;
    }
    // x now holds the output of section 11, the residual low band.
    const double v = (x + sum) * coefficients.drive;
    return shapeWithSlewWith<Series>(v, history);
}

inline double runStage(double x, SectionState (&sections)[kSectionCount], ResidueHistory& history,
                       const DerivedCoefficients& coefficients) {
    return runStageWith<DoubleSeries>(x, sections, history, coefficients);
}

}  // namespace ferrowind
