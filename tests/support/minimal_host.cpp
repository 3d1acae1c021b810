/*
 * Holds the process-wide state and the callback answering from it; relaxed atomics suffice, as
 * neither value guards other data.
 */
#include "support/minimal_host.h"

namespace ferrowind::testing {

MinimalHostState minimalHostState;

VstIntPtr VSTCALLBACK minimalHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    minimalHostState.calls.fetch_add(1, std::memory_order_relaxed);
    return minimalHostAnswer(opcode, minimalHostState.versionAnswer.load(std::memory_order_relaxed));
}

}  // namespace ferrowind::testing
