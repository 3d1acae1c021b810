// The smallest VST 2.4 host callback: it tells the plug-in the host's version
// and supports nothing else, as the simplest real hosts do. It takes no heap
// and no lock, so heap tests and fuzzers can use it as it is.
#pragma once

#include <atomic>

#include "platform/vst2/opcodes.h"

namespace ferrowind::testing {

// What the minimal host answers: `version` to audioMasterVersion, 0 ("not
// supported") to every other opcode.
constexpr VstIntPtr minimalHostAnswer(VstInt32 opcode, VstIntPtr version = kVstVersion) {
    return opcode == audioMasterVersion ? version : 0;
}

// One for the process, as the callback is a plain function.
struct MinimalHostState {
    std::atomic<VstIntPtr> versionAnswer{kVstVersion};  // a test may make it refuse (0) or lie
    std::atomic<int> calls{0};                          // every call, whatever the opcode
};
extern MinimalHostState minimalHostState;

// [any thread] Counts the call and gives minimalHostAnswer with the state's version answer.
VstIntPtr VSTCALLBACK minimalHost(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt);

}  // namespace ferrowind::testing
