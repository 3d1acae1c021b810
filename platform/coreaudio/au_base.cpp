// AUBase: lifecycle, scopes and elements, stream formats, parameters, the
// listeners and render notifications, and the checked render entry with its
// scheduled-parameter slices.
#include "platform/coreaudio/au_base.h"

#include <cmath>

// Wraps an audio unit's own Initialize, Cleanup and Render in the bookkeeping and checks that
// hosts rely on. CreateElements comes first, then DoInitialize, which allocates the buffers and
// opens DoRender; DoCleanup closes it again. Scheduled parameter events are checked and queued by
// ScheduleParameter, applied between slices by ProcessForScheduledParams, and dropped at the end
// of each DoRender. Lookup errors are thrown as status codes in some methods and returned in
// others, so callers must know which kind they use.
AUBase::AUBase(AudioComponentInstance inInstance, UInt32 numInputElements, UInt32 numOutputElements)
    : ComponentBase(inInstance),
      mGlobalScope(kAudioUnitScope_Global),
      mInputScope(kAudioUnitScope_Input),
      mOutputScope(kAudioUnitScope_Output),
      mInitialInputs(numInputElements),
      mInitialOutputs(numOutputElements),
      mCurrentPresetName(CFSTR("Untitled")) {}

// Also right for the initial name: a CFSTR constant ignores retain and release, so it needs no
// special case.
AUBase::~AUBase() { CFRelease(mCurrentPresetName); }

void AUBase::CreateElements() {
    // A repeated call keeps the existing elements, and with them the cached global element
    // pointer.
    if (mElementsCreated) return;
    mGlobalScope.Initialize(this, 1);
    mInputScope.Initialize(this, mInitialInputs);
    mOutputScope.Initialize(this, mInitialOutputs);
    mGlobalElement = mGlobalScope.GetElement(0);
    mElementsCreated = true;
}

// The caller owns the new element. Inputs and outputs need the I/O types because DoInitialize
// allocates a buffer in each of them; the global element has none.
AUElement* AUBase::CreateElement(AudioUnitScope scope, AudioUnitElement) {
    switch (scope) {
        case kAudioUnitScope_Input:
            return new AUInputElement(this);
        case kAudioUnitScope_Output:
            return new AUOutputElement(this);
        default:
            return new AUElement(this);
    }
}

OSStatus AUBase::DoInitialize() {
    if (mInitialized) return noErr;
    OSStatus result;
    try {
        // The unit's own Initialize comes before the allocation, so it can refuse before any
        // buffer is made.
        result = Initialize();
        if (result == noErr) {
            // Buffers are sized for the same limit that DoRender enforces, so a render that passes
            // its check fits them.
            for (UInt32 i = 0; i < mInputScope.GetNumberOfElements(); ++i)
                mInputScope.GetIOElement(i)->AllocateBuffer(mMaxFramesPerSlice);
            for (UInt32 i = 0; i < mOutputScope.GetNumberOfElements(); ++i)
                mOutputScope.GetIOElement(i)->AllocateBuffer(mMaxFramesPerSlice);
        }
    } catch (...) {
        // Cleanup also runs when Initialize itself threw or failed, so a unit's Cleanup must cope
        // with a half-finished Initialize. DeallocateBuffer likewise has to accept elements whose
        // buffer was not allocated yet.
        releaseResources();
        throw;
    }
    if (result != noErr) {
        releaseResources();
        return result;
    }
    // Set last, because DoRender takes this flag as proof that Initialize succeeded and the
    // buffers exist.
    mInitialized = true;
    return noErr;
}

void AUBase::releaseResources() {
    Cleanup();
    for (UInt32 i = 0; i < mInputScope.GetNumberOfElements(); ++i) mInputScope.GetIOElement(i)->DeallocateBuffer();
    for (UInt32 i = 0; i < mOutputScope.GetNumberOfElements(); ++i) mOutputScope.GetIOElement(i)->DeallocateBuffer();
}

void AUBase::DoCleanup() {
    // Without this check a second call would run the unit's Cleanup again on resources already
    // released.
    if (!mInitialized) return;
    releaseResources();
    mInitialized = false;
}

// By default a reset succeeds and leaves parameters, queued events and buffers as they are.
OSStatus AUBase::Reset(AudioUnitScope, AudioUnitElement) { return noErr; }

AUScope& AUBase::GetScope(AudioUnitScope scope) {
    switch (scope) {
        case kAudioUnitScope_Global:
            return mGlobalScope;
        case kAudioUnitScope_Input:
            return mInputScope;
        case kAudioUnitScope_Output:
            return mOutputScope;
        default:
            throw kAudioUnitErr_InvalidScope;
    }
}

// The lookup that does not throw for an unknown scope but returns null, as ScheduleParameter needs
// on the render thread. GetScope throws for the same input.
AUElement* AUBase::FindElement(AudioUnitScope scope, AudioUnitElement element) {
    switch (scope) {
        case kAudioUnitScope_Global:
            return mGlobalScope.GetElement(element);
        case kAudioUnitScope_Input:
            return mInputScope.GetElement(element);
        case kAudioUnitScope_Output:
            return mOutputScope.GetElement(element);
        default:
            return nullptr;
    }
}

AUIOElement* AUBase::GetIOElement(AudioUnitScope scope, AudioUnitElement element) {
    switch (scope) {
        case kAudioUnitScope_Global:
            // The global scope has no stream of its own, so its element 0 stands for output 0: a
            // format set there lands on the first output.
            if (element != 0) throw kAudioUnitErr_InvalidElement;
            return GetOutput(0);
        case kAudioUnitScope_Input:
            return GetInput(element);
        case kAudioUnitScope_Output:
            return GetOutput(element);
        default:
            throw kAudioUnitErr_InvalidScope;
    }
}

bool AUBase::ValidFormat(AudioUnitScope, AudioUnitElement, const AudioStreamBasicDescription& f) {
    if (f.mFormatID != kAudioFormatLinearPCM) return false;
    // Written as a negated comparison so that NaN fails too; infinity passes the comparison and is
    // caught by isfinite.
    if (!(f.mSampleRate > 0.0) || !std::isfinite(f.mSampleRate)) return false;
    // The interleaving bit is masked out before the comparison, so both arrangements pass while
    // any other deviation from packed native float fails.
    const AudioFormatFlags layout = f.mFormatFlags & ~kAudioFormatFlagIsNonInterleaved;
    if (layout != kAudioFormatFlagsNativeFloatPacked) return false;
    if (f.mFramesPerPacket != 1 || f.mBitsPerChannel != 32) return false;
    const bool interleaved = (f.mFormatFlags & kAudioFormatFlagIsNonInterleaved) == 0;
    // A non-interleaved frame counts one channel only: stereo is 8 bytes interleaved and 4
    // otherwise. The 64-bit product keeps a huge channel count from wrapping round to a plausible
    // size.
    const UInt64 bytesPerFrame = interleaved ? 4ull * f.mChannelsPerFrame : 4ull;
    return f.mBytesPerFrame == bytesPerFrame && f.mBytesPerPacket == bytesPerFrame;
}

OSStatus AUBase::ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                    const AudioStreamBasicDescription&, const AudioStreamBasicDescription& format) {
    GetIOElement(scope, element)->SetStreamFormat(format);
    return noErr;
}

// Zero tells the caller that no list of channel configurations exists. A null outInfo is accepted
// from a caller that wants only the count.
UInt32 AUBase::SupportedNumChannels(const AUChannelInfo** outInfo) {
    if (outInfo) *outInfo = nullptr;
    return 0;
}

OSStatus AUBase::GetPresets(CFArrayRef*) const { return kAudioUnitErr_InvalidProperty; }

OSStatus AUBase::NewFactoryPresetSet(const AUPreset&) { return kAudioUnitErr_InvalidPropertyValue; }

OSStatus AUBase::CopyClumpName(AudioUnitScope, UInt32, UInt32, CFStringRef*) { return kAudioUnitErr_InvalidProperty; }

OSStatus AUBase::GetParameterInfo(AudioUnitScope, AudioUnitParameterID, AudioUnitParameterInfo&) {
    return kAudioUnitErr_InvalidParameter;
}

OSStatus AUBase::GetParameterValueStrings(AudioUnitScope, AudioUnitParameterID, CFArrayRef*) {
    return kAudioUnitErr_InvalidProperty;
}

// Element 0 speaks for the whole scope. A null outList asks for the count alone, so a caller can
// size its array and call again; a scope without elements reports zero.
OSStatus AUBase::GetParameterList(AudioUnitScope scope, AudioUnitParameterID* outList, UInt32& outNumParameters) {
    const AUElement* element = GetScope(scope).GetElement(0);
    outNumParameters = element ? element->GetNumberOfParameters() : 0;
    if (element && outList) element->GetParameterList(outList);
    return noErr;
}

OSStatus AUBase::GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                              AudioUnitParameterValue& outValue) {
    outValue = GetElement(scope, element)->GetParameter(id);
    return noErr;
}

// The last argument, the offset within the buffer, is ignored and the value takes effect at once.
// Changes timed within a block go through ScheduleParameter.
OSStatus AUBase::SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                              AudioUnitParameterValue value, UInt32) {
    GetElement(scope, element)->SetParameter(id, value);
    return noErr;
}

OSStatus AUBase::ScheduleParameter(const AudioUnitParameterEvent* events, UInt32 numEvents) {
    if (numEvents == 0) return noErr;
    // Room for the whole batch is required up front. Together with checking every event before
    // adding the first, this makes the call all or nothing: a bad third event leaves the first two
    // unqueued.
    if (events == nullptr || !mParamEvents.HasRoomFor(numEvents)) return kAudio_ParamError;
    // Checked without throwing: this runs on the render thread.
    for (UInt32 i = 0; i < numEvents; ++i) {
        const AudioUnitParameterEvent& e = events[i];
        if (e.eventType != kParameterEvent_Immediate && e.eventType != kParameterEvent_Ramped) return kAudio_ParamError;
        // Global, input and output are numbered 0, 1 and 2, so this one comparison refuses every
        // other scope.
        if (e.scope > kAudioUnitScope_Output) return kAudioUnitErr_InvalidScope;
        const AUElement* element = FindElement(e.scope, e.element);
        if (element == nullptr) return kAudioUnitErr_InvalidElement;
        // applyEvent uses the element without checking it again, so nothing may enter the queue
        // without passing these tests.
        if (!element->HasParameterID(e.parameter)) return kAudioUnitErr_InvalidParameter;
    }
    for (UInt32 i = 0; i < numEvents; ++i) mParamEvents.Add(events[i]);
    return noErr;
}

void AUBase::SetPresetName(SInt32 number, CFStringRef name) {
    const bool changed = number != mCurrentPresetNumber || !CFEqual(name, mCurrentPresetName);
    // Retain comes before release because name may be the very object already held; releasing
    // first could free it.
    CFRetain(name);
    CFRelease(mCurrentPresetName);
    mCurrentPresetName = name;
    mCurrentPresetNumber = number;
    // Sent after both fields are stored, so a listener that reads the preset back gets the new
    // one.
    if (changed) PropertyChanged(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0);
}

OSStatus AUBase::AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* refCon) {
    return mPropertyListeners.Add(id, proc, refCon);
}

// Succeeds whether or not such a listener was registered.
OSStatus AUBase::RemovePropertyListenerWithUserData(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                                    void* refCon) {
    mPropertyListeners.Remove(id, proc, refCon);
    return noErr;
}

void AUBase::PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element) {
    mPropertyListeners.ForEach(id, [&](AudioUnitPropertyListenerProc proc, void* refCon) {
        proc(refCon, GetComponentInstance(), id, scope, element);
    });
}

// The list type files callbacks under an identifier; render notifications have none, so adding,
// removing and calling all use 0.
OSStatus AUBase::AddRenderNotify(AURenderCallback proc, void* refCon) { return mRenderNotifications.Add(0, proc, refCon); }

OSStatus AUBase::RemoveRenderNotify(AURenderCallback proc, void* refCon) {
    mRenderNotifications.Remove(0, proc, refCon);
    return noErr;
}

// Only the flags are copied for each callback. The buffer list is the one Render uses, so what a
// pre-render callback changes in it reaches Render.
void AUBase::notifyRender(AudioUnitRenderActionFlags flags, const AudioTimeStamp& inTimeStamp, UInt32 inBusNumber,
                          UInt32 inNumberFrames, AudioBufferList* ioData) const {
    mRenderNotifications.ForEach(0, [&](AURenderCallback proc, void* refCon) {
        // Each notification sees the flags as they were, whatever another did to its copy.
        AudioUnitRenderActionFlags copy = flags;
        proc(refCon, &copy, &inTimeStamp, inBusNumber, inNumberFrames, ioData);
    });
}

void AUBase::recordRenderError(OSStatus result) {
    // The exchange stores the new code and yields the old one in a single step, so a run of
    // renders failing with the same code notifies listeners once, not once a block.
    if (mLastRenderError.exchange(result, std::memory_order_relaxed) != result)
        PropertyChanged(kAudioUnitProperty_LastRenderError, kAudioUnitScope_Global, 0);
}

OSStatus AUBase::DoRender(AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* inTimeStamp,
                          UInt32 inBusNumber, UInt32 inNumberFrames, AudioBufferList* ioData) {
    OSStatus result = noErr;
    AudioUnitRenderActionFlags noFlags = 0;
    // Render always needs flags to write to; a caller that passed null gets a local word that is
    // then dropped.
    AudioUnitRenderActionFlags& flags = ioActionFlags ? *ioActionFlags : noFlags;
    if (inTimeStamp == nullptr || ioData == nullptr) {
        result = kAudio_ParamError;
    } else if (!mInitialized) {
        result = kAudioUnitErr_Uninitialized;
    } else if (inBusNumber >= mOutputScope.GetNumberOfElements()) {
        result = kAudioUnitErr_InvalidElement;
    } else if (inNumberFrames > mMaxFramesPerSlice) {
        result = kAudioUnitErr_TooManyFramesToProcess;
    } else {
        AUOutputElement* output = GetOutput(inBusNumber);
        const UInt64 bytes = static_cast<UInt64>(inNumberFrames) * output->BytesPerFrame();
        // Checked before the first buffer is read below, and a mismatch also keeps the loop from
        // running.
        if (ioData->mNumberBuffers != output->NumberBuffers()) result = kAudio_ParamError;
        // Either the host gives every buffer or it leaves every one to the unit.
        const bool unitBuffers = result == noErr && ioData->mBuffers[0].mData == nullptr;
        for (UInt32 b = 0; result == noErr && b < ioData->mNumberBuffers; ++b) {
            AudioBuffer& buffer = ioData->mBuffers[b];
            // Refuses a mix of given and missing buffers, and a given buffer too small for the
            // block. An accepted one has its size cut to what is rendered: 512 frames of 4 bytes
            // turn a 4096-byte buffer into 2048.
            if ((buffer.mData == nullptr) != unitBuffers || (!unitBuffers && buffer.mDataByteSize < bytes))
                result = kAudio_ParamError;
            else
                buffer.mDataByteSize = static_cast<UInt32>(bytes);
        }
        if (result == noErr) {
            notifyRender(flags | kAudioUnitRenderAction_PreRender, *inTimeStamp, inBusNumber, inNumberFrames, ioData);
            // Render gets the caller's flags by reference, so what it sets there is seen by both
            // the post-render callbacks and the caller.
            result = Render(flags, *inTimeStamp, inNumberFrames, *ioData);
            notifyRender(flags | kAudioUnitRenderAction_PostRender |
                             (result != noErr ? kAudioUnitRenderAction_PostRenderError : 0),
                         *inTimeStamp, inBusNumber, inNumberFrames, ioData);
        }
    }
    // Runs on every path, refused renders included: event offsets count from the start of this
    // block and would be wrong in the next.
    mParamEvents.Clear();
    if (result != noErr) recordRenderError(result);
    return result;
}

void AUBase::applyEvent(const AudioUnitParameterEvent& e, AudioUnitParameterValue value) {
    // The events were checked when scheduled; the elements never change.
    FindElement(e.scope, e.element)->SetParameter(e.parameter, value);
}

void AUBase::applyEventsAt(UInt32 frame) {
    for (UInt32 i = 0; i < mParamEvents.Count(); ++i) {
        const AudioUnitParameterEvent& e = mParamEvents[i];
        const SInt64 start = AUParameterEventList::StartOf(e);
        if (start > frame) continue;
        if (e.eventType == kParameterEvent_Immediate) {
            // An immediate event is written once; the mark keeps later slices from writing it
            // again.
            if (mParamEvents.IsApplied(i)) continue;
            applyEvent(e, e.eventValues.immediate.value);
            mParamEvents.MarkApplied(i);
        } else {
            const auto& ramp = e.eventValues.ramp;
            const SInt64 into = static_cast<SInt64>(frame) - start;
            // Also takes a ramp of zero length, so the division below has a non-zero divisor.
            if (into >= static_cast<SInt64>(ramp.durationInFrames)) {
                applyEvent(e, ramp.endValue);
            } else {
                // A ramp from 0 to 1 over 100 frames that starts at 200 gives 50 / 100 = 0.5 at
                // frame 250.
                const double fraction = static_cast<double>(into) / static_cast<double>(ramp.durationInFrames);
                applyEvent(e, static_cast<Float32>(ramp.startValue + (ramp.endValue - ramp.startValue) * fraction));
            }
        }
    }
}

OSStatus AUBase::ProcessForScheduledParams(UInt32 inFramesToProcess, void* inUserData) {
    UInt32 start = 0;
    // The test comes last so that a block of zero frames still applies the events at 0 and gets
    // one empty slice.
    do {
        applyEventsAt(start);
        // The slice ends at the next frame where an event starts or a ramp ends.
        UInt32 end = inFramesToProcess;
        // In a block of 512 with an immediate event at 100 and a ramp from 200 lasting 100 frames,
        // the slices are 0 to 100, 100 to 200, 200 to 300 and 300 to 512.
        for (UInt32 i = 0; i < mParamEvents.Count(); ++i) {
            const AudioUnitParameterEvent& e = mParamEvents[i];
            const SInt64 eventStart = AUParameterEventList::StartOf(e);
            SInt64 points[2] = {eventStart, eventStart};
            if (e.eventType == kParameterEvent_Ramped) points[1] = eventStart + e.eventValues.ramp.durationInFrames;
            // Only points strictly after start count, so each slice of a non-empty block has at
            // least one frame and the loop advances.
            for (SInt64 p : points)
                if (p > start && p < end) end = static_cast<UInt32>(p);
        }
        const OSStatus result = ProcessScheduledSlice(inUserData, start, end - start, inFramesToProcess);
        // A failing slice ends the block at once, and the remaining events are not applied.
        if (result != noErr) return result;
        start = end;
    } while (start < inFramesToProcess);
    // Events at or beyond the end hold from the next render on.
    for (UInt32 i = 0; i < mParamEvents.Count(); ++i) {
        const AudioUnitParameterEvent& e = mParamEvents[i];
        // With 512 frames, an immediate event at 512 was reached by no slice; it is written here,
        // before DoRender empties the queue.
        if (e.eventType == kParameterEvent_Immediate && !mParamEvents.IsApplied(i)) {
            applyEvent(e, e.eventValues.immediate.value);
            mParamEvents.MarkApplied(i);
        }
    }
    return noErr;
}
