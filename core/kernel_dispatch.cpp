// Chooses the kernel once per process. Only the reference exists so far.
#include "core/block_kernel.h"

namespace ferrowind {
namespace {

const BlockKernel* const kKernels[] = {&referenceKernel()};

}  // namespace

std::span<const BlockKernel* const> availableKernels() { return kKernels; }

const BlockKernel& selectedKernel() { return *kKernels[0]; }

}  // namespace ferrowind
