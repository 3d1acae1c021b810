// Chooses the block processor once per process: AVX2 where the CPU and the
// operating system run it, otherwise SSE2 (every x86-64 CPU has it); the
// reference elsewhere. Tests and benchmarks reach every processor through
// builtProcessors() and availableProcessors(); the plug-ins only through
// selectedProcessor(), behind the core's block operations.
#include <atomic>
#include <cstddef>

#include "core/block_processor.h"
#include "core/cpu_features.h"
#include "core/simd_processors.h"

namespace ferrowind {
namespace {

const BlockProcessor* chooseProcessor() {
#if FERROWIND_X86_PROCESSORS
    return cpuRunsAvx2() ? &kAvx2Processor : &kSse2Processor;
#else
    return &referenceProcessor();
#endif
}

bool canRun(const BlockProcessor* processor) {
#if FERROWIND_X86_PROCESSORS
    if (processor == &kAvx2Processor) return cpuRunsAvx2();
#endif
    return processor != nullptr;
}

struct ProcessorList {
    const BlockProcessor* processors[3];
    std::size_t count;
};

ProcessorList builtList() {
#if FERROWIND_X86_PROCESSORS
    return {{&referenceProcessor(), &kSse2Processor, &kAvx2Processor}, 3};
#else
    return {{&referenceProcessor(), nullptr, nullptr}, 1};
#endif
}

ProcessorList availableList() {
    const ProcessorList built = builtList();
    ProcessorList list{{nullptr, nullptr, nullptr}, 0};
    for (std::size_t i = 0; i < built.count; ++i)
        if (canRun(built.processors[i])) list.processors[list.count++] = built.processors[i];
    return list;
}

// Constant-initialised; set while the library loads, so that the CPU is not
// asked on the audio thread. A caller that runs before that (another unit's
// static initialiser) chooses for itself: the choice is the same.
std::atomic<const BlockProcessor*> chosen{nullptr};
[[maybe_unused]] const bool chosenAtLoad = (chosen.store(chooseProcessor(), std::memory_order_relaxed), true);

}  // namespace

std::span<const BlockProcessor* const> builtProcessors() {
    static const ProcessorList list = builtList();
    return {list.processors, list.count};
}

std::span<const BlockProcessor* const> availableProcessors() {
    static const ProcessorList list = availableList();
    return {list.processors, list.count};
}

const BlockProcessor& selectedProcessor() {
    const BlockProcessor* processor = chosen.load(std::memory_order_relaxed);
    if (processor == nullptr) {
        processor = chooseProcessor();
        chosen.store(processor, std::memory_order_relaxed);
    }
    return *processor;
}

}  // namespace ferrowind
