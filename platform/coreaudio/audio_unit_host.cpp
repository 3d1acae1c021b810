// The Audio Unit host calls: one call record per call, in the order of the
// call's arguments.
#include "platform/coreaudio/audio_unit_host.h"

#include "platform/coreaudio/component_call.h"

extern "C" {

// Like the other calls here, it hands back the result of the component call unchanged.
// Initialization is where a unit allocates for rendering, so formats and the maximum slice size
// are set before it.
OSStatus AudioUnitInitialize(AudioUnit unit) { return CallComponentSelector(unit, kAudioUnitInitializeSelect); }

OSStatus AudioUnitUninitialize(AudioUnit unit) { return CallComponentSelector(unit, kAudioUnitUninitializeSelect); }

OSStatus AudioUnitGetPropertyInfo(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, UInt32* outDataSize, Boolean* outWritable) {
    return CallComponentSelector(unit, kAudioUnitGetPropertyInfoSelect, id, scope, element, outDataSize, outWritable);
}

OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              void* outData, UInt32* ioDataSize) {
    // The size is passed by pointer because it works both ways: the buffer's capacity in bytes on
    // entry, the bytes written on return. A caller reusing the variable must reset it before the
    // next call.
    return CallComponentSelector(unit, kAudioUnitGetPropertySelect, id, scope, element, outData, ioDataSize);
}

OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              const void* inData, UInt32 inDataSize) {
    // Here the size is passed by value, since nothing comes back through it.
    return CallComponentSelector(unit, kAudioUnitSetPropertySelect, id, scope, element, inData, inDataSize);
}

OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue* outValue) {
    return CallComponentSelector(unit, kAudioUnitGetParameterSelect, id, scope, element, outValue);
}

OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue value, UInt32 inBufferOffsetInFrames) {
    // The offset counts frames from the start of the next render slice, so 0 applies the value
    // from its first frame.
    return CallComponentSelector(unit, kAudioUnitSetParameterSelect, id, scope, element, value,
                                 inBufferOffsetInFrames);
}

OSStatus AudioUnitScheduleParameters(AudioUnit unit, const AudioUnitParameterEvent* events, UInt32 numEvents) {
    // The count is in events, not bytes: two ramps are numEvents 2, though they occupy 64 bytes.
    return CallComponentSelector(unit, kAudioUnitScheduleParametersSelect, events, numEvents);
}

OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* inTimeStamp,
                         UInt32 inOutputBusNumber, UInt32 inNumberFrames, AudioBufferList* ioData) {
    // Each stage of a pull chain uses this same call. The buffer list is both input and output: a
    // null mData in its buffers asks the unit to supply its own memory.
    return CallComponentSelector(unit, kAudioUnitRenderSelect, ioActionFlags, inTimeStamp, inOutputBusNumber,
                                 inNumberFrames, ioData);
}

OSStatus AudioUnitReset(AudioUnit unit, AudioUnitScope scope, AudioUnitElement element) {
    // Clears signal history such as delay lines and filter state, while parameter values stay as
    // they are.
    return CallComponentSelector(unit, kAudioUnitResetSelect, scope, element);
}

OSStatus AudioUnitAddPropertyListener(AudioUnit unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                      void* userData) {
    // The routine and userData together identify the registration, so the caller keeps both for
    // the removal.
    return CallComponentSelector(unit, kAudioUnitAddPropertyListenerSelect, id, proc, userData);
}

OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit unit, AudioUnitPropertyID id,
                                                     AudioUnitPropertyListenerProc proc, void* userData) {
    // Takes the same id, proc and userData as the registration; a different userData names another
    // registration.
    return CallComponentSelector(unit, kAudioUnitRemovePropertyListenerWithUserDataSelect, id, proc, userData);
}

OSStatus AudioUnitAddRenderNotify(AudioUnit unit, AURenderCallback proc, void* userData) {
    return CallComponentSelector(unit, kAudioUnitAddRenderNotifySelect, proc, userData);
}

OSStatus AudioUnitRemoveRenderNotify(AudioUnit unit, AURenderCallback proc, void* userData) {
    // The pair must be the one given to AudioUnitAddRenderNotify. Remove it before freeing what
    // userData points to, because a later render would otherwise still reach it.
    return CallComponentSelector(unit, kAudioUnitRemoveRenderNotifySelect, proc, userData);
}

}  // extern "C"
