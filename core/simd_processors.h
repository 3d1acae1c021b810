// The vectorised block processors, each compiled for its own instruction set
// in its own translation unit. The records are constant data: nothing in those
// units runs before the dispatcher has chosen a processor the CPU supports.
#pragma once

#include "core/block_processor.h"

namespace ferrowind {

#if defined(__x86_64__) || defined(__i386__)
#define FERROWIND_X86_PROCESSORS 1
// SSE2: the baseline of every x86-64 CPU (and required on i386 builds).
extern const BlockProcessor kSse2Processor;
// AVX2 without FMA: only when the CPU has it and the OS saves ymm state.
extern const BlockProcessor kAvx2Processor;
// AVX-512 F, BW, DQ and VL: only when the CPU has them and the OS saves the
// opmask and zmm state.
extern const BlockProcessor kAvx512Processor;
#endif

// [audio thread] The reference dither's exponent of x rounded to float, built
// on the baseline: what the wavefront processors ask where a value rounds to a
// subnormal float.
int referenceFloatExponent(double x);

}  // namespace ferrowind
