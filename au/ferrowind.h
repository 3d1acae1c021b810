// The Audio Unit effect: the band parameters live in the platform's global
// parameter table and every channel is processed by its own kernel, the mono
// form of the signal core. The effect adds no property, preset or view.
#pragma once

#include "core/channel.h"
#include "core/version.h"
#include "platform/coreaudio/au_kernel_base.h"

namespace ferrowind::au {

class Ferrowind : public AUEffectBase {
public:
    // [control thread] Only the open path of the entry constructs it: elements
    // created, one indexed parameter a band row of the table, each at its
    // default. No kernel yet.
    explicit Ferrowind(AudioComponentInstance component);

    // [control thread] The packed version (0x10000 for 1.0.0).
    ComponentResult Version() override { return ferrowind::kAudioUnitVersion; }
    // [control thread] The platform's initialize, then a reset of every kernel on success.
    OSStatus Initialize() override;

    // [control thread] Name, range and default from the parameter table,
    // readable and writable, for the band parameters' IDs in the global scope.
    OSStatus GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                              AudioUnitParameterInfo& outParameterInfo) override;
    // [control thread] No parameter has named values.
    OSStatus GetParameterValueStrings(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                      CFArrayRef* outStrings) override;
    // [control thread] Zero samples, in seconds, at the current rate.
    Float64 GetLatency() override;
    Float64 GetTailTime() override;
    bool SupportsTail() override { return true; }
    // [control thread, during Initialize]
    AUKernelBase* NewKernel() override;

    // One channel of the signal core. Process runs on the render thread and
    // allocates nothing, locks nothing and calls the effect only for the rate
    // and the parameter values at its start.
    class FerrowindKernel : public AUKernelBase {
    public:
        // The state is undefined until the first Reset.
        explicit FerrowindKernel(AUEffectBase* inAudioUnit) : AUKernelBase(inAudioUnit) {}

        // [control thread] Channel state cleared, noise word seeded.
        void Reset() override;
        // [audio thread] Frame n at source[n * stride] and destination[n * stride];
        // the silence flag is left as it came.
        void Process(const Float32* inSourceP, Float32* inDestP, UInt32 inFramesToProcess, UInt32 inStride,
                     bool& ioSilence) override;

    private:
        ferrowind::ChannelState state_;
    };
};

}  // namespace ferrowind::au
