// The identity the renderer-state fuzzer gives its probe plug-in before each
// instance: which plug-in it claims to be, how many parameters it has and
// what they are called, whether its programs are chunks. Set through the
// probe library's one extra export, ferrowindFuzzProbeIdentity.
#pragma once

#include <cstdint>

namespace ferrowind::fuzzing {

inline constexpr int kProbeMaxParameters = 1024;
inline constexpr int kProbeNameSize = 32;   // with the terminator

struct ProbeIdentity {
    std::int32_t uniqueID = 0;
    std::int32_t version = 0;
    std::int32_t parameterCount = 0;      // 0 to kProbeMaxParameters
    bool programChunks = false;
    int chunkSize = 0;                    // what effGetChunk gives before any effSetChunk; 0: none
    char effectName[kProbeNameSize] = {};  // empty: the host names it after its file
    char names[kProbeMaxParameters][kProbeNameSize] = {};
};

using ProbeIdentityProc = void (*)(const ProbeIdentity&);

}  // namespace ferrowind::fuzzing
