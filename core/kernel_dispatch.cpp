// Chooses the kernel once per process: AVX2 where the processor and the
// operating system run it, otherwise SSE2 (every x86-64 processor has it); the
// reference elsewhere. Tests and benchmarks reach every kernel through
// builtKernels() and availableKernels(); the plug-in only through selectedKernel().
#include <atomic>
#include <cstddef>

#include "core/block_kernel.h"
#include "core/cpu_features.h"
#include "core/simd_kernels.h"

namespace ferrowind {
namespace {

const BlockKernel* chooseKernel() {
#if FERROWIND_X86_KERNELS
    return processorRunsAvx2() ? &kAvx2Kernel : &kSse2Kernel;
#else
    return &referenceKernel();
#endif
}

bool canRun(const BlockKernel* kernel) {
#if FERROWIND_X86_KERNELS
    if (kernel == &kAvx2Kernel) return processorRunsAvx2();
#endif
    return kernel != nullptr;
}

struct KernelList {
    const BlockKernel* kernels[3];
    std::size_t count;
};

KernelList builtList() {
#if FERROWIND_X86_KERNELS
    return {{&referenceKernel(), &kSse2Kernel, &kAvx2Kernel}, 3};
#else
    return {{&referenceKernel(), nullptr, nullptr}, 1};
#endif
}

KernelList availableList() {
    const KernelList built = builtList();
    KernelList list{{nullptr, nullptr, nullptr}, 0};
    for (std::size_t i = 0; i < built.count; ++i)
        if (canRun(built.kernels[i])) list.kernels[list.count++] = built.kernels[i];
    return list;
}

// Constant-initialised; set while the library loads, so that the processor is
// not asked on the audio thread. A caller that runs before that (another
// unit's static initialiser) chooses for itself: the choice is the same.
std::atomic<const BlockKernel*> chosen{nullptr};
[[maybe_unused]] const bool chosenAtLoad = (chosen.store(chooseKernel(), std::memory_order_relaxed), true);

}  // namespace

std::span<const BlockKernel* const> builtKernels() {
    static const KernelList list = builtList();
    return {list.kernels, list.count};
}

std::span<const BlockKernel* const> availableKernels() {
    static const KernelList list = availableList();
    return {list.kernels, list.count};
}

const BlockKernel& selectedKernel() {
    const BlockKernel* kernel = chosen.load(std::memory_order_relaxed);
    if (kernel == nullptr) {
        kernel = chooseKernel();
        chosen.store(kernel, std::memory_order_relaxed);
    }
    return *kernel;
}

}  // namespace ferrowind
