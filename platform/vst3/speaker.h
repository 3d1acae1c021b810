// Stands in for the VST 3 SDK's speaker arrangements on this platform: a
// bit per speaker, the channel count being the number of bits set.
#pragma once

#include "platform/vst3/base_types.h"

namespace ferrowind::vst3 {

using SpeakerArrangement = uint64;
using Speaker = uint64;

inline constexpr Speaker kSpeakerL = 1ull << 0;
inline constexpr Speaker kSpeakerR = 1ull << 1;
inline constexpr Speaker kSpeakerC = 1ull << 2;
inline constexpr Speaker kSpeakerLfe = 1ull << 3;
inline constexpr Speaker kSpeakerLs = 1ull << 4;
inline constexpr Speaker kSpeakerRs = 1ull << 5;
inline constexpr Speaker kSpeakerM = 1ull << 19;  // mono is bit 19, not bit 0

inline constexpr SpeakerArrangement kEmpty = 0;
inline constexpr SpeakerArrangement kMono = kSpeakerM;
inline constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;
inline constexpr SpeakerArrangement k30Cine = kSpeakerL | kSpeakerR | kSpeakerC;
inline constexpr SpeakerArrangement k51 = 0x3F;

constexpr int32 channelCount(SpeakerArrangement arrangement) {
    int32 n = 0;
    for (; arrangement != 0; arrangement &= arrangement - 1) ++n;
    return n;
}

static_assert(kMono == 0x80000 && kStereo == 0x3 && channelCount(k51) == 6);

}  // namespace ferrowind::vst3
