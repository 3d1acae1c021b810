// Stands in for the Core Audio SDK's Audio Unit base class on this platform:
// the selector dispatch, scopes and elements, stream formats, parameters,
// properties with their listeners, initialization, the checked render entry
// with its render notifications and scheduled parameter slices, and the
// class-info state.
//
// Threads: render and schedule-parameters arrive on the host's render thread
// and take no lock and allocate nothing; parameter reads and writes may come
// from any thread; everything else is a control-thread call. Errors inside
// travel as thrown OSStatus values and become result codes at the entry.
#pragma once

#include <atomic>

#include "platform/coreaudio/au_callback_table.h"
#include "platform/coreaudio/au_parameter_event_list.h"
#include "platform/coreaudio/au_scope.h"
#include "platform/coreaudio/component_base.h"

class AUBase : public ComponentBase, public AUElementCreator {
public:
    // Enough for 512 frames at 44.1 kHz after resampling from 96 kHz, plus padding.
    static constexpr UInt32 kAUDefaultMaxFramesPerSlice = 1156;

    // [control thread]
    AUBase(AudioComponentInstance inInstance, UInt32 numInputElements, UInt32 numOutputElements);
    ~AUBase() override;

    // The Audio Unit selectors, and the component selectors can-do, close and
    // version. Every selector but open arrives here.
    static OSStatus ComponentEntryDispatch(ComponentParameters* params, AUBase* This);

    // --- lifecycle [control thread] ---
    // Creates the elements of every scope once; later calls change nothing.
    void CreateElements();
    void PostConstructor() override { CreateElements(); }
    void PreDestructor() override { DoCleanup(); }
    AUElement* CreateElement(AudioUnitScope scope, AudioUnitElement element) override;

    // Initialize unless initialized; on failure Cleanup runs and the unit stays uninitialized.
    OSStatus DoInitialize();
    // Cleanup if initialized.
    void DoCleanup();
    virtual OSStatus Initialize() { return noErr; }
    virtual void Cleanup() {}
    virtual OSStatus Reset(AudioUnitScope inScope, AudioUnitElement inElement);
    bool IsInitialized() const { return mInitialized; }

    // --- scopes and elements [any thread] ---
    // Throws kAudioUnitErr_InvalidScope for a scope this unit does not have.
    AUScope& GetScope(AudioUnitScope scope);
    // Throws kAudioUnitErr_InvalidScope or kAudioUnitErr_InvalidElement.
    AUElement* GetElement(AudioUnitScope scope, AudioUnitElement element) {
        return GetScope(scope).SafeGetElement(element);
    }
    // The same without throwing: NULL for a scope or element this unit does not have.
    AUElement* FindElement(AudioUnitScope scope, AudioUnitElement element);
    AUElement* Globals() { return mGlobalElement; }
    AUInputElement* GetInput(AudioUnitElement element) {
        return static_cast<AUInputElement*>(mInputScope.SafeGetElement(element));
    }
    AUOutputElement* GetOutput(AudioUnitElement element) {
        return static_cast<AUOutputElement*>(mOutputScope.SafeGetElement(element));
    }
    // The input or output element behind a stream-format call; the global scope means output 0.
    AUIOElement* GetIOElement(AudioUnitScope scope, AudioUnitElement element);

    // --- stream formats [control thread] ---
    virtual bool StreamFormatWritable(AudioUnitScope scope, AudioUnitElement element) = 0;
    // Linear PCM, native-endian packed 32-bit float, one frame a packet,
    // interleaved or not, a positive finite rate.
    virtual bool ValidFormat(AudioUnitScope scope, AudioUnitElement element,
                             const AudioStreamBasicDescription& format);
    virtual OSStatus ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                        const AudioStreamBasicDescription& previous,
                                        const AudioStreamBasicDescription& format);
    UInt32 GetMaxFramesPerSlice() const { return mMaxFramesPerSlice; }

    // --- properties [control thread] ---
    // The platform's properties; anything else goes to the virtual hooks below.
    OSStatus DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     UInt32& outDataSize, Boolean& outWritable);
    // `outData` has room for the size DispatchGetPropertyInfo gave.
    OSStatus DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 void* outData);
    OSStatus DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* inData, UInt32 inDataSize);
    OSStatus DispatchRemovePropertyValue(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element);
    // Hooks for a unit's own properties; here every one is unknown (-10879).
    virtual OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     UInt32& outDataSize, Boolean& outWritable);
    virtual OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 void* outData);
    virtual OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* inData, UInt32 inDataSize);
    virtual OSStatus RemovePropertyValue(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element);
    // Whether a property answers with a reference the caller must release (or a
    // pointer it must not cut short): such properties are never truncated.
    static bool PropertyHoldsReference(AudioUnitPropertyID id);

    // --- property listeners [control thread] ---
    // A listener is called for its property on the thread that changed the
    // property, after the change: by the control thread that set it, by the
    // render thread for the last render error. Adding one twice keeps one;
    // kAudio_MemFullError once kMaxPropertyListeners are registered.
    static constexpr std::size_t kMaxPropertyListeners = 32;
    OSStatus AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* refCon);
    // Removes the listener with this routine and data, if it is there.
    OSStatus RemovePropertyListenerWithUserData(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                                void* refCon);
    // [any thread] Calls the property's listeners; the unit calls it when one
    // of its properties changes. Allocates nothing and takes no lock.
    void PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element);

    // --- render notifications [control thread] ---
    // Called around every render that passes the call checks, on the render
    // thread: before, with the host's flags and PreRender; after, with the
    // render's flags, PostRender, and PostRenderError when it failed. Each call
    // gets its own copy of the flags; the bus, frame count, time stamp and
    // buffer list are the render's. Adding one twice keeps one;
    // kAudio_MemFullError once kMaxRenderNotifications are registered.
    static constexpr std::size_t kMaxRenderNotifications = 16;
    OSStatus AddRenderNotify(AURenderCallback proc, void* refCon);
    OSStatus RemoveRenderNotify(AURenderCallback proc, void* refCon);

    // --- what a unit tells about itself [control thread] ---
    virtual Float64 GetLatency() { return 0.0; }
    virtual Float64 GetTailTime() { return 0.0; }
    virtual bool SupportsTail() { return false; }
    // No table: any counts the unit's Initialize accepts.
    virtual UInt32 SupportedNumChannels(const AUChannelInfo** outInfo);
    virtual OSStatus GetPresets(CFArrayRef* outData) const;
    virtual OSStatus NewFactoryPresetSet(const AUPreset& inNewFactoryPreset);
    virtual UInt32 GetNumCustomUIComponents() { return 0; }
    virtual OSStatus CopyClumpName(AudioUnitScope scope, UInt32 clumpID, UInt32 desiredNameLength,
                                   CFStringRef* outClumpName);
    virtual OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                                      AudioUnitParameterInfo& outParameterInfo);
    virtual OSStatus GetParameterValueStrings(AudioUnitScope scope, AudioUnitParameterID id, CFArrayRef* outStrings);
    // The IDs of the scope's element 0 (none when it has no parameters).
    virtual OSStatus GetParameterList(AudioUnitScope scope, AudioUnitParameterID* outList, UInt32& outNumParameters);

    // --- parameters [any thread] ---
    virtual OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                  AudioUnitParameterValue& outValue);
    // The value is stored as given, at once; the frame offset is not used.
    virtual OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                  AudioUnitParameterValue value, UInt32 inBufferOffsetInFrames);
    // [audio thread] Keeps the events for the next render, all or none: every
    // event must name an existing parameter and have a known type.
    virtual OSStatus ScheduleParameter(const AudioUnitParameterEvent* events, UInt32 numEvents);

    // --- render [audio thread] ---
    // Checks the call, prepares the output list and calls Render; the scheduled
    // events are dropped afterwards. NULL ioActionFlags counts as no flags.
    OSStatus DoRender(AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* inTimeStamp,
                      UInt32 inBusNumber, UInt32 inNumberFrames, AudioBufferList* ioData);
    // `ioData` is the host's checked output list; buffers whose mData is NULL
    // are for the unit to point at memory of its own.
    virtual OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                            UInt32 inNumberFrames, AudioBufferList& ioData) = 0;
    // Splits the render at the scheduled events' frames and calls
    // ProcessScheduledSlice for each slice, after applying the values due at
    // its first frame. An immediate event takes effect from the first slice
    // at or after its offset; one at or beyond the end takes effect after the
    // last slice. A ramp gives every slice it covers its value at the slice's
    // first frame, and its end value from its end on.
    OSStatus ProcessForScheduledParams(UInt32 inFramesToProcess, void* inUserData);
    virtual OSStatus ProcessScheduledSlice(void* inUserData, UInt32 inStartFrame, UInt32 inSliceFramesToProcess,
                                           UInt32 inTotalBufferFrames) = 0;
    bool HasScheduledParameters() const { return !mParamEvents.IsEmpty(); }

    // --- state [control thread] ---
    // The class-info dictionary; the caller releases it.
    virtual OSStatus SaveState(CFPropertyListRef* outData);
    // Checks the whole state before it changes anything; a state that is not
    // this unit's, or not whole, is refused with kAudioUnitErr_InvalidPropertyValue.
    virtual OSStatus RestoreState(CFPropertyListRef inData);
    CFStringRef GetPresetName() const { return mCurrentPresetName; }
    // Retains the name; the preset number of a host-named preset is negative.
    void SetPresetName(SInt32 number, CFStringRef name);

protected:
    AUScope mGlobalScope;
    AUScope mInputScope;
    AUScope mOutputScope;

private:
    // Cleanup and the render buffers' release.
    void releaseResources();
    void applyEventsAt(UInt32 frame);
    void applyEvent(const AudioUnitParameterEvent& e, AudioUnitParameterValue value);
    void notifyRender(AudioUnitRenderActionFlags flags, const AudioTimeStamp& inTimeStamp, UInt32 inBusNumber,
                      UInt32 inNumberFrames, AudioBufferList* ioData) const;
    // Keeps the error for the last-render-error property and tells its listeners.
    void recordRenderError(OSStatus result);
    // Connects an input to a source unit's output (or disconnects it, for no
    // source); the input takes the source's stream format first.
    OSStatus setConnection(AudioUnitElement element, const AudioUnitConnection& connection);
    OSStatus setStreamFormat(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             const void* inData, UInt32 inDataSize);

    UInt32 mInitialInputs;
    UInt32 mInitialOutputs;
    bool mElementsCreated = false;
    bool mInitialized = false;
    UInt32 mMaxFramesPerSlice = kAUDefaultMaxFramesPerSlice;
    AUElement* mGlobalElement = nullptr;
    AUParameterEventList mParamEvents;
    std::atomic<OSStatus> mLastRenderError{noErr};
    SInt32 mCurrentPresetNumber = -1;
    CFStringRef mCurrentPresetName;
    AUCallbackTable<AudioUnitPropertyListenerProc, kMaxPropertyListeners> mPropertyListeners;
    AUCallbackTable<AURenderCallback, kMaxRenderNotifications> mRenderNotifications;
};
