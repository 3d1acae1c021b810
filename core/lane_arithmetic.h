// The arithmetic the chain's shared helpers are written in: one double for the
// reference processor (Scalar), or a vector of lanes for a wavefront processor
// (its instruction set, see core/wavefront/instruction_set.h), where every
// operation acts on each lane as the scalar one acts on its double. So the
// sine series and the slew multiplier are written once, and every form
// performs the same IEEE double operations in the same order.
//
// The helpers are templates over the arithmetic for a second reason, which
// also holds for those that use none of it (advance, separateWords): a
// wavefront processor instantiates them with its instruction set, a type of
// its own unit's unnamed namespace, so each copy it compiles for AVX2 is
// internal to that unit. An ordinary inline function compiled there would be a
// weak copy that the linker could keep for the whole program, to run on CPUs
// without AVX2. Baseline code takes Scalar, the default.
#pragma once

#include <cmath>
#include <concepts>

namespace ferrowind {

template <class A>
concept LaneArithmetic = requires(typename A::V a, typename A::V b, double x) {
    { a + b } -> std::same_as<typename A::V>;
    { a - b } -> std::same_as<typename A::V>;
    { a * b } -> std::same_as<typename A::V>;
    { A::broadcast(x) } -> std::same_as<typename A::V>;  // x in every lane
    { A::abs(a) } -> std::same_as<typename A::V>;
    // The larger and the smaller of a and b; b where a is NaN. The helpers
    // pass a number other than zero as b, where this is what fmax and fmin give.
    { A::max(a, b) } -> std::same_as<typename A::V>;
    { A::min(a, b) } -> std::same_as<typename A::V>;
};

struct Scalar {
    using V = double;
    static V broadcast(double x) { return x; }
    static V abs(V a) { return std::fabs(a); }
    static V max(V a, V b) { return std::fmax(a, b); }
    static V min(V a, V b) { return std::fmin(a, b); }
};

static_assert(LaneArithmetic<Scalar>);

}  // namespace ferrowind
