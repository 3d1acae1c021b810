// Stands in for the Core Audio SDK's effect base class on this platform: one
// input and one output bus, one kernel per output channel, bypass and
// in-place processing, and the effect render pattern (pull the input, then
// each kernel processes its channel, slice by slice).
//
// Render and the kernel calls run on the host's render thread and allocate
// nothing, lock nothing and call nothing of the host but its input callback
// (or the render of the unit connected to the input).
// Kernels are made only in Initialize and deleted only in Cleanup and the
// destructor, on control threads.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "platform/coreaudio/au_base.h"

class AUKernelBase;

class AUEffectBase : public AUBase {
public:
    // [control thread]
    explicit AUEffectBase(AudioComponentInstance inInstance, bool inProcessesInPlace = true);
    ~AUEffectBase() override;

    // [control thread] Without a channel table: equal, non-zero input and
    // output channel counts (and the same layout when there are several), and
    // in every case equal input and output sample rates, else
    // kAudioUnitErr_FormatNotSupported; then one kernel per output channel.
    OSStatus Initialize() override;
    // [control thread] Deletes every kernel.
    void Cleanup() override;
    // [control thread] Resets every kernel.
    OSStatus Reset(AudioUnitScope inScope, AudioUnitElement inElement) override;

    // Bypass and in-place processing, each a writable 32-bit value in the global scope.
    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             UInt32& outDataSize, Boolean& outWritable) override;
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         void* outData) override;
    OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         const void* inData, UInt32 inDataSize) override;

    // Formats change only while the unit is uninitialized (a connection sets
    // its input's format, so it too). Meanwhile the buses may differ, as a host
    // sets one after the other; Initialize refuses what still does not fit.
    bool StreamFormatWritable(AudioUnitScope, AudioUnitElement) override { return !IsInitialized(); }

    // [control thread, during Initialize] A new kernel for one channel; the
    // platform owns it from then on.
    virtual AUKernelBase* NewKernel() { return nullptr; }

    // [any thread] The rate of output element 0.
    Float64 GetSampleRate() { return GetOutput(0)->GetStreamFormat().mSampleRate; }
    // [any thread] Global parameters by ID; an ID outside the table throws
    // kAudioUnitErr_InvalidParameter.
    using AUBase::GetParameter;
    using AUBase::SetParameter;
    AudioUnitParameterValue GetParameter(AudioUnitParameterID id) { return Globals()->GetParameter(id); }
    void SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value) { Globals()->SetParameter(id, value); }

    bool ProcessesInPlace() const { return mProcessesInPlace.load(std::memory_order_relaxed); }
    void SetProcessesInPlace(bool inPlace) { mProcessesInPlace.store(inPlace, std::memory_order_relaxed); }
    bool IsBypassEffect() const { return mBypassEffect.load(std::memory_order_relaxed); }
    // [control thread] Switching bypass off while initialized resets the kernels first.
    void SetBypassEffect(bool bypass);

    // [audio thread] Whether every sample of the list's buffers is zero (of
    // either sign): what kAudioUnitRenderAction_OutputIsSilence promises.
    static bool BufferListIsSilent(const AudioBufferList& buffers);

    // [control thread] The kernel of a channel, or NULL.
    AUKernelBase* GetKernel(UInt32 channel) const {
        return channel < mKernelList.size() ? mKernelList[channel].get() : nullptr;
    }

    // [audio thread]
    OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                    UInt32 inNumberFrames, AudioBufferList& ioData) override;
    OSStatus ProcessScheduledSlice(void* inUserData, UInt32 inStartFrame, UInt32 inSliceFramesToProcess,
                                   UInt32 inTotalBufferFrames) override;
    // [audio thread] Each kernel processes `frames` frames of its channel from
    // frame `startFrame` of both lists. ioSilence enters as the input's
    // silence and leaves cleared if any kernel cleared it. Render flags the
    // output silent only if it also holds nothing but zeros: the output is
    // never zeroed to match the flag.
    virtual void ProcessBufferLists(bool& ioSilence, const AudioBufferList& inBuffer, AudioBufferList& outBuffer,
                                    UInt32 startFrame, UInt32 frames);

private:
    // Whether the block counts as silent: the input has been flagged silent
    // for at least (latency + tail) × rate frames before it.
    bool inputIsSilent(bool flaggedSilent, UInt32 frames);

    std::vector<std::unique_ptr<AUKernelBase>> mKernelList;
    std::atomic<bool> mProcessesInPlace;
    std::atomic<bool> mBypassEffect{false};
    UInt64 mSilentFrames = 0;
};
