// The extended mono path's sine series for a stretch of clamped values, on
// the x87 unit: ExtendedSeries::evaluate's operations, three values at a time.
//
// A is the instruction set of the unit that includes this; it is not used but
// keeps the copy compiled there internal to that unit (see
// core/wavefront/processor.h).
//
// [audio thread] No allocation, no lock.
#pragma once

#include "core/stage.h"
#include "core/wavefront/instruction_set.h"

namespace ferrowind::wavefront {

template <InstructionSet A>
struct X87Series {
    static constexpr double kCoefficients[10] = {kSineK3,  kSineK5,  kSineK7,  kSineK9,  kSineK11,
                                                 kSineK13, kSineK15, kSineK17, kSineK19, kSineK21};

    static constexpr int kAtOnce = 3;  // values whose series run side by side

    // count rounded up to whole groups of kAtOnce.
    static constexpr int padded(int count) { return (count + kAtOnce - 1) / kAtOnce * kAtOnce; }

    // out[i] = ExtendedSeries::evaluate(c[i]) for i from 0 to count - 1, in
    // whole groups: c and out have room for padded(count) values, and those
    // of c past count are finite (clamped values or zeros; what they give is
    // not used). A scalar remainder would wait on its own chain of roundings.
    static void evaluate(const double* c, double* out, int count) {
        for (int i = 0; i < count; i += kAtOnce) evaluateThree(c + i, out + i);
    }

    // Three values' series at once, written out for the x87 unit because the
    // compiler spills 80-bit values when it interleaves more than two chains.
    // Each sum is rounded to double through r after every term, so one chain
    // waits on a store and a load per term; three chains keep the unit busy.
    // At rest the stack holds s and p of lanes 0, 1, 2 (st0..st5) and st6 is
    // scratch. The operations are ExtendedSeries::evaluate's: s = ce*ce,
    // p3 = ce*s, then p = p*s, term = p*K and r = c - term or r +- term in 80
    // bits, each sum stored to r as a double. KO is the byte offset of K in
    // the coefficient table, C and R those of a lane's value and result.
#define FERROWIND_X87_LANE(C) "fldl " #C "(%[c])\n\tfld %%st(0)\n\tfmul %%st(0), %%st\n\tfmul %%st, %%st(1)\n\t"
#define FERROWIND_X87_FIRST(P, C) \
    "fld %%st(" #P ")\n\tfmull 0(%[coefficients])\n\tfsubrl " #C "(%[c])\n\tfstpl " #C "(%[r])\n\t"
#define FERROWIND_X87_POWER(S, P) "fld %%st(" #S ")\n\tfmulp %%st, %%st(" #P ")\n\t"
#define FERROWIND_X87_TERM(P, KO, OP, R) \
    "fld %%st(" #P ")\n\tfmull " #KO "(%[coefficients])\n\t" OP " " #R "(%[r])\n\tfstpl " #R "(%[r])\n\t"
#define FERROWIND_X87_STEP(KO, OP)                                                \
    FERROWIND_X87_POWER(0, 2) FERROWIND_X87_POWER(2, 4) FERROWIND_X87_POWER(4, 6) \
    FERROWIND_X87_TERM(1, KO, OP, 0) FERROWIND_X87_TERM(3, KO, OP, 8) FERROWIND_X87_TERM(5, KO, OP, 16)
    static void evaluateThree(const double* c, double* r) {
        __asm__ volatile(FERROWIND_X87_LANE(16) FERROWIND_X87_LANE(8) FERROWIND_X87_LANE(0)
                         FERROWIND_X87_FIRST(1, 0) FERROWIND_X87_FIRST(3, 8) FERROWIND_X87_FIRST(5, 16)
                         FERROWIND_X87_STEP(8, "faddl") FERROWIND_X87_STEP(16, "fsubrl")
                         FERROWIND_X87_STEP(24, "faddl") FERROWIND_X87_STEP(32, "fsubrl")
                         FERROWIND_X87_STEP(40, "faddl") FERROWIND_X87_STEP(48, "fsubrl")
                         FERROWIND_X87_STEP(56, "faddl") FERROWIND_X87_STEP(64, "fsubrl")
                         FERROWIND_X87_STEP(72, "faddl")
                         "fstp %%st(0)\n\tfstp %%st(0)\n\tfstp %%st(0)\n\t"
                         "fstp %%st(0)\n\tfstp %%st(0)\n\tfstp %%st(0)\n\t"
                         :
                         : [c] "r"(c), [r] "r"(r), [coefficients] "r"(kCoefficients)
                         : "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
    }
#undef FERROWIND_X87_STEP
#undef FERROWIND_X87_TERM
#undef FERROWIND_X87_POWER
#undef FERROWIND_X87_FIRST
#undef FERROWIND_X87_LANE
};

}  // namespace ferrowind::wavefront
