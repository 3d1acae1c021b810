#include "platform/coreaudio/au_effect_base.h"

#include <cstring>
#include <limits>

#include "platform/coreaudio/au_kernel_base.h"

namespace {

template <class T>
void put(void* out, const T& value) {
    std::memcpy(out, &value, sizeof value);
}

// Whether a channel-table entry admits these counts: -1 on a side is any
// count there, {-1, -1} any equal counts, {-1, -2} or {-2, -1} any counts.
bool admits(const AUChannelInfo& entry, UInt32 inputs, UInt32 outputs) {
    const SInt32 in = entry.inChannels;
    const SInt32 out = entry.outChannels;
    if ((in == -1 && out == -2) || (in == -2 && out == -1)) return true;
    if (in == -1 && out == -1) return inputs == outputs;
    const bool inOk = in == -1 || (in >= 0 && static_cast<UInt32>(in) == inputs);
    const bool outOk = out == -1 || (out >= 0 && static_cast<UInt32>(out) == outputs);
    return inOk && outOk;
}

}  // namespace

AUEffectBase::AUEffectBase(AudioComponentInstance inInstance, bool inProcessesInPlace)
    : AUBase(inInstance, 1, 1), mProcessesInPlace(inProcessesInPlace) {}

AUEffectBase::~AUEffectBase() = default;

OSStatus AUEffectBase::Initialize() {
    const AUIOElement* input = GetInput(0);
    const AUIOElement* output = GetOutput(0);
    const UInt32 inputs = input->NumberChannels();
    const UInt32 outputs = output->NumberChannels();
    const AUChannelInfo* table = nullptr;
    const UInt32 entries = SupportedNumChannels(&table);
    if (entries == 0) {
        if (inputs != outputs || outputs == 0) return kAudioUnitErr_FormatNotSupported;
    } else {
        bool found = false;
        for (UInt32 i = 0; i < entries && !found; ++i) found = admits(table[i], inputs, outputs);
        if (!found) return kAudioUnitErr_FormatNotSupported;
    }
    // Each kernel reads and writes its channel with one stride, so both buses
    // must lay out their channels alike.
    if (inputs > 1 && input->IsInterleaved() != output->IsInterleaved()) return kAudioUnitErr_FormatNotSupported;
    // The kernels run at the output's rate; an input at another rate would be
    // processed as if it were at that one.
    if (input->GetStreamFormat().mSampleRate != output->GetStreamFormat().mSampleRate)
        return kAudioUnitErr_FormatNotSupported;

    mKernelList.reserve(outputs);
    while (mKernelList.size() < outputs) {
        std::unique_ptr<AUKernelBase> kernel(NewKernel());
        if (kernel) kernel->SetChannelNum(static_cast<UInt32>(mKernelList.size()));
        mKernelList.push_back(std::move(kernel));
    }
    mKernelList.resize(outputs);
    return noErr;
}

void AUEffectBase::Cleanup() { mKernelList.clear(); }

OSStatus AUEffectBase::Reset(AudioUnitScope, AudioUnitElement) {
    for (auto& kernel : mKernelList)
        if (kernel) kernel->Reset();
    mSilentFrames = 0;
    return noErr;
}

void AUEffectBase::SetBypassEffect(bool bypass) {
    if (!bypass && IsBypassEffect() && IsInitialized()) Reset(kAudioUnitScope_Global, 0);
    mBypassEffect.store(bypass, std::memory_order_relaxed);
}

bool AUEffectBase::BufferListIsSilent(const AudioBufferList& buffers) {
    for (UInt32 b = 0; b < buffers.mNumberBuffers; ++b) {
        const auto* samples = static_cast<const Float32*>(buffers.mBuffers[b].mData);
        const UInt32 count = buffers.mBuffers[b].mDataByteSize / sizeof(Float32);
        for (UInt32 i = 0; i < count; ++i)
            if (samples[i] != 0.0f) return false;
    }
    return true;
}

OSStatus AUEffectBase::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                       UInt32& outDataSize, Boolean& outWritable) {
    if (id == kAudioUnitProperty_BypassEffect || id == kAudioUnitProperty_InPlaceProcessing) {
        if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
        outDataSize = sizeof(UInt32);
        outWritable = true;
        return noErr;
    }
    return AUBase::GetPropertyInfo(id, scope, element, outDataSize, outWritable);
}

OSStatus AUEffectBase::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                   void* outData) {
    if (id == kAudioUnitProperty_BypassEffect || id == kAudioUnitProperty_InPlaceProcessing) {
        if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
        const bool on = id == kAudioUnitProperty_BypassEffect ? IsBypassEffect() : ProcessesInPlace();
        put(outData, static_cast<UInt32>(on ? 1 : 0));
        return noErr;
    }
    return AUBase::GetProperty(id, scope, element, outData);
}

OSStatus AUEffectBase::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                   const void* inData, UInt32 inDataSize) {
    if (id == kAudioUnitProperty_BypassEffect || id == kAudioUnitProperty_InPlaceProcessing) {
        if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
        if (inDataSize < sizeof(UInt32)) return kAudioUnitErr_InvalidPropertyValue;
        UInt32 value;
        std::memcpy(&value, inData, sizeof value);
        const bool on = value != 0;
        const bool was = id == kAudioUnitProperty_BypassEffect ? IsBypassEffect() : ProcessesInPlace();
        if (on == was) return noErr;
        if (id == kAudioUnitProperty_BypassEffect)
            SetBypassEffect(on);
        else
            SetProcessesInPlace(on);
        PropertyChanged(id, scope, element);
        return noErr;
    }
    return AUBase::SetProperty(id, scope, element, inData, inDataSize);
}

bool AUEffectBase::inputIsSilent(bool flaggedSilent, UInt32 frames) {
    if (!flaggedSilent) {
        mSilentFrames = 0;
        return false;
    }
    const Float64 tail = SupportsTail() ? GetTailTime() : 0.0;
    const Float64 needed = (GetLatency() + tail) * GetSampleRate();
    const bool silent = static_cast<Float64>(mSilentFrames) >= needed;
    if (mSilentFrames < std::numeric_limits<UInt64>::max() - frames) mSilentFrames += frames;
    return silent;
}

namespace {

// The context a render hands to its slices.
struct SliceContext {
    const AudioBufferList* input;
    AudioBufferList* output;
    bool* silence;
};

}  // namespace

OSStatus AUEffectBase::Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                              UInt32 inNumberFrames, AudioBufferList& ioData) {
    AUInputElement* input = GetInput(0);
    if (!input->HasConnection()) return kAudioUnitErr_NoConnection;
    const bool inPlace = ProcessesInPlace();
    const bool hostOutput = ioData.mBuffers[0].mData != nullptr;

    // Only the input's own flag counts as its silence.
    AudioUnitRenderActionFlags pullFlags = ioActionFlags & ~kAudioUnitRenderAction_OutputIsSilence;
    const AudioBufferList* source = nullptr;
    // In place, the input is pulled straight into the host's output buffers.
    const OSStatus pulled =
        input->PullInput(pullFlags, inTimeStamp, 0, inNumberFrames, inPlace && hostOutput ? &ioData : nullptr, source);
    if (pulled != noErr) return pulled;
    const bool flaggedSilent = (pullFlags & kAudioUnitRenderAction_OutputIsSilence) != 0;

    if (!hostOutput) {
        // The output takes the input's buffers in place, else its own memory.
        const AudioBufferList& own = inPlace ? *source : GetOutput(0)->PrepareBuffer(inNumberFrames);
        for (UInt32 b = 0; b < ioData.mNumberBuffers; ++b) ioData.mBuffers[b].mData = own.mBuffers[b].mData;
    }

    bool silence = false;
    if (IsBypassEffect()) {
        // Copied wherever the output is not the input's memory already.
        for (UInt32 b = 0; b < ioData.mNumberBuffers; ++b)
            if (ioData.mBuffers[b].mData != source->mBuffers[b].mData)
                std::memmove(ioData.mBuffers[b].mData, source->mBuffers[b].mData, ioData.mBuffers[b].mDataByteSize);
        silence = flaggedSilent;
    } else {
        silence = inputIsSilent(flaggedSilent, inNumberFrames);
        if (!HasScheduledParameters()) {
            ProcessBufferLists(silence, *source, ioData, 0, inNumberFrames);
        } else {
            SliceContext context{source, &ioData, &silence};
            if (const OSStatus r = ProcessForScheduledParams(inNumberFrames, &context); r != noErr) return r;
        }
    }
    // The flag tells the host it may skip the buffers as zeros. Processed
    // output seldom is (the kernels turn silence into guard noise and dither),
    // so it is kept only when true, and the output stays as processed: in
    // place or not, the same input gives the same samples.
    if (silence) silence = BufferListIsSilent(ioData);
    ioActionFlags = (ioActionFlags & ~kAudioUnitRenderAction_OutputIsSilence) |
                    (silence ? kAudioUnitRenderAction_OutputIsSilence : 0);
    return noErr;
}

OSStatus AUEffectBase::ProcessScheduledSlice(void* inUserData, UInt32 inStartFrame, UInt32 inSliceFramesToProcess,
                                             UInt32) {
    auto* context = static_cast<SliceContext*>(inUserData);
    ProcessBufferLists(*context->silence, *context->input, *context->output, inStartFrame, inSliceFramesToProcess);
    return noErr;
}

void AUEffectBase::ProcessBufferLists(bool& ioSilence, const AudioBufferList& inBuffer, AudioBufferList& outBuffer,
                                      UInt32 startFrame, UInt32 frames) {
    const UInt32 channels = static_cast<UInt32>(mKernelList.size());
    // One buffer holding every channel is interleaved: channel k starts k
    // samples in and its frames lie `channels` samples apart.
    const bool interleaved = inBuffer.mNumberBuffers == 1 && channels > 1;
    const UInt32 stride = interleaved ? channels : 1;
    for (UInt32 k = 0; k < channels; ++k) {
        AUKernelBase* kernel = mKernelList[k].get();
        if (kernel == nullptr) continue;
        const UInt32 buffer = interleaved ? 0 : k;
        const std::size_t offset = static_cast<std::size_t>(startFrame) * stride + (interleaved ? k : 0);
        const auto* src = static_cast<const Float32*>(inBuffer.mBuffers[buffer].mData) + offset;
        auto* dst = static_cast<Float32*>(outBuffer.mBuffers[buffer].mData) + offset;
        kernel->Process(src, dst, frames, stride, ioSilence);
    }
}
