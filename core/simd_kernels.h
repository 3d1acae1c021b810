// The vectorised kernels, each compiled for its own instruction set in its own
// translation unit. The records are constant data: nothing in those units runs
// before the dispatcher has chosen a kernel the processor supports.
#pragma once

#include "core/block_kernel.h"

namespace ferrowind {

#if defined(__x86_64__) || defined(__i386__)
#define FERROWIND_X86_KERNELS 1
// SSE2: the baseline of every x86-64 processor (and required on i386 builds).
extern const BlockKernel kSse2Kernel;
// AVX2 without FMA: only when the processor has it and the OS saves ymm state.
extern const BlockKernel kAvx2Kernel;
#endif

// [audio thread] The reference dither's exponent of x rounded to float, built
// on the baseline: what the kernels ask where a value rounds to a subnormal float.
int referenceFloatExponent(double x);

}  // namespace ferrowind
