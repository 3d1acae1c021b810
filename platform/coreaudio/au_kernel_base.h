// Stands in for the Core Audio SDK's per-channel kernel class on this
// platform: an effect makes one for each output channel; the platform resets
// them and calls Process once per render slice for their channel.
//
// Process runs on the host's render thread; Reset and the constructor and
// destructor run on control threads. A kernel reaches its effect through a
// pointer that never changes.
#pragma once

#include "platform/coreaudio/au_effect_base.h"

class AUKernelBase {
public:
    explicit AUKernelBase(AUEffectBase* inAudioUnit) : mAudioUnit(inAudioUnit) {}
    virtual ~AUKernelBase() = default;
    AUKernelBase(const AUKernelBase&) = delete;
    AUKernelBase& operator=(const AUKernelBase&) = delete;

    // [control thread]
    virtual void Reset() {}
    // [audio thread] `inStride` is the distance in samples between successive
    // frames of this channel in both buffers, which may be the same memory.
    virtual void Process(const Float32* inSourceP, Float32* inDestP, UInt32 inFramesToProcess, UInt32 inStride,
                         bool& ioSilence) = 0;

    // [any thread]
    Float64 GetSampleRate() const { return mAudioUnit->GetSampleRate(); }
    AudioUnitParameterValue GetParameter(AudioUnitParameterID id) const { return mAudioUnit->GetParameter(id); }

    void SetChannelNum(UInt32 channel) { mChannelNum = channel; }
    UInt32 GetChannelNum() const { return mChannelNum; }

protected:
    AUEffectBase* const mAudioUnit;
    UInt32 mChannelNum = 0;
};
