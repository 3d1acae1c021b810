// Chooses the block processor once per process: AVX-512 where the CPU and the
// operating system run it, else AVX2 where they run that, otherwise SSE2
// (every x86-64 CPU has it); the reference elsewhere. The environment
// variable FERROWIND_PROCESSOR, read once when the library loads, may name
// another processor (reference, sse2, avx2 or avx512), for comparisons and
// bug reports; a note on standard error says what was chosen instead of the
// automatic choice, or why the name was not followed. Tests and benchmarks
// reach every processor through builtProcessors() and availableProcessors();
// the plug-ins only through selectedProcessor(), behind the core's block
// operations.
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/block_processor.h"
#include "core/cpu_features.h"
#include "core/simd_processors.h"

namespace ferrowind {
namespace {

const BlockProcessor* automaticChoice() {
#if FERROWIND_X86_PROCESSORS
    if (cpuRunsAvx512()) return &kAvx512Processor;
    return cpuRunsAvx2() ? &kAvx2Processor : &kSse2Processor;
#else
    return &referenceProcessor();
#endif
}

bool canRun(const BlockProcessor* processor) {
#if FERROWIND_X86_PROCESSORS
    if (processor == &kAvx2Processor) return cpuRunsAvx2();
    if (processor == &kAvx512Processor) return cpuRunsAvx512();
#endif
    return processor != nullptr;
}

constexpr std::size_t kMostProcessors = 4;

struct ProcessorList {
    const BlockProcessor* processors[kMostProcessors];
    std::size_t count;
};

ProcessorList builtList() {
#if FERROWIND_X86_PROCESSORS
    return {{&referenceProcessor(), &kSse2Processor, &kAvx2Processor, &kAvx512Processor}, 4};
#else
    return {{&referenceProcessor(), nullptr, nullptr, nullptr}, 1};
#endif
}

ProcessorList availableList() {
    const ProcessorList built = builtList();
    ProcessorList list{{nullptr, nullptr, nullptr, nullptr}, 0};
    for (std::size_t i = 0; i < built.count; ++i)
        if (canRun(built.processors[i])) list.processors[list.count++] = built.processors[i];
    return list;
}

constexpr const char* kChoiceVariable = "FERROWIND_PROCESSOR";

// The automatic choice, or the processor FERROWIND_PROCESSOR names where this
// CPU runs it. With `note`, says on standard error what the variable made of
// the choice.
const BlockProcessor* chooseProcessor(bool note) {
    const BlockProcessor* automatic = automaticChoice();
    const char* asked = std::getenv(kChoiceVariable);
    if (asked == nullptr || *asked == '\0') return automatic;
    const ProcessorList built = builtList();
    const BlockProcessor* named = nullptr;
    for (std::size_t i = 0; i < built.count; ++i)
        if (std::strcmp(built.processors[i]->name, asked) == 0) named = built.processors[i];
    const BlockProcessor* chosen = named != nullptr && canRun(named) ? named : automatic;
    if (note) {
        if (chosen == named) {
            std::fprintf(stderr, "ferrowind: %s=%s: using the %s block processor\n", kChoiceVariable, asked,
                         chosen->name);
        } else if (named != nullptr) {
            std::fprintf(stderr, "ferrowind: %s=%s: this CPU cannot run the %s block processor; using %s\n",
                         kChoiceVariable, asked, named->name, chosen->name);
        } else {
            char names[64] = "";
            for (std::size_t i = 0; i < built.count; ++i) {
                if (i > 0) std::strncat(names, ", ", sizeof names - std::strlen(names) - 1);
                std::strncat(names, built.processors[i]->name, sizeof names - std::strlen(names) - 1);
            }
            std::fprintf(stderr, "ferrowind: %s=%s names no block processor (built: %s); using %s\n",
                         kChoiceVariable, asked, names, chosen->name);
        }
    }
    return chosen;
}

// Constant-initialised; set while the library loads, so that neither the CPU
// nor the environment is asked on the audio thread. A caller that runs before
// that (another unit's static initialiser) chooses for itself, silently: the
// choice is the same, and the note comes once, from here.
std::atomic<const BlockProcessor*> chosen{nullptr};
[[maybe_unused]] const bool chosenAtLoad = (chosen.store(chooseProcessor(true), std::memory_order_relaxed), true);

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
        processor = chooseProcessor(false);
        chosen.store(processor, std::memory_order_relaxed);
    }
    return *processor;
}

}  // namespace ferrowind
