// AUBase's property dispatch: the platform's own properties, each with its
// scope, size and writability; everything else goes to the unit's hooks. A
// property that a call changes has its listeners called before the call returns.
#include <cstring>
#include <vector>

#include "platform/coreaudio/au_base.h"
#include "platform/coreaudio/audio_unit_host.h"

namespace {

// Copies bytes with memcpy, so the host's untyped buffer needs no particular alignment. It must
// have room for sizeof(T) bytes, which put has no means to check.
template <class T>
void put(void* out, const T& value) {
    std::memcpy(out, &value, sizeof value);
}

// The reverse of put, again for a buffer of any alignment. A Core Foundation reference read this
// way is borrowed: nothing here retains it.
template <class T>
T take(const void* in) {
    T value;
    std::memcpy(&value, in, sizeof value);
    return value;
}

// Throws the error instead of returning it, so a dispatch method can check its scope in one
// statement; the code that calls the dispatch methods has to catch it.
void requireGlobal(AudioUnitScope scope) {
    if (scope != kAudioUnitScope_Global) throw kAudioUnitErr_InvalidScope;
}

// The same guard for the render callback and connection properties, which belong to inputs.
void requireInput(AudioUnitScope scope) {
    if (scope != kAudioUnitScope_Input) throw kAudioUnitErr_InvalidScope;
}

// Two names, either of which may be absent.
bool sameName(CFStringRef a, CFStringRef b) { return a == b || (a != nullptr && b != nullptr && CFEqual(a, b)); }

}  // namespace

// Tells whether a property's value is, or contains, a Core Foundation reference, for callers that
// would otherwise handle it as plain bytes. An identifier served by a subclass hook falls to the
// default and gives false, so a new property that carries a reference has to be listed here.
bool AUBase::PropertyHoldsReference(AudioUnitPropertyID id) {
    switch (id) {
        case kAudioUnitProperty_ClassInfo:
        case kAudioUnitProperty_ParameterValueStrings:
        case kAudioUnitProperty_FactoryPresets:
        case kAudioUnitProperty_PresentPreset:
        case kAudioUnitProperty_ElementName:
        case kAudioUnitProperty_ParameterInfo:  // carries a name reference
            return true;
        default:
            return false;
    }
}

// Answers whether a property exists for this scope and element, how many bytes its value takes and
// whether it can be set. DispatchGetProperty repeats few of these checks and is given no buffer
// size, so it needs a successful answer from here first and a buffer at least as large as the size
// reported. A scope that fails requireGlobal or requireInput leaves by exception; other refusals
// come back as a status.
OSStatus AUBase::DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                         UInt32& outDataSize, Boolean& outWritable) {
    // Set before the switch, so a read-only case need not mention it.
    outWritable = false;
    switch (id) {
        case kAudioUnitProperty_ClassInfo:
            requireGlobal(scope);
            outDataSize = sizeof(CFPropertyListRef);
            outWritable = true;
            return noErr;
        case kAudioUnitProperty_SampleRate:
        case kAudioUnitProperty_StreamFormat:
            // The result is dropped: the call is made for its check of the scope and element.
            GetIOElement(scope, element);
            outDataSize = id == kAudioUnitProperty_SampleRate ? sizeof(Float64) : sizeof(AudioStreamBasicDescription);
            // The same test that setStreamFormat applies before a change, so the answer given here
            // and the outcome of a set agree.
            outWritable = StreamFormatWritable(scope, element);
            return noErr;
        case kAudioUnitProperty_ParameterList: {
            UInt32 count = 0;
            // A null list asks for the count alone. With three parameters the size below is 3 * 4
            // = 12 bytes.
            if (const OSStatus r = GetParameterList(scope, nullptr, count); r != noErr) return r;
            outDataSize = count * sizeof(AudioUnitParameterID);
            return noErr;
        }
        case kAudioUnitProperty_ParameterInfo:
            GetScope(scope);
            outDataSize = sizeof(AudioUnitParameterInfo);
            return noErr;
        case kAudioUnitProperty_ElementCount:
            GetScope(scope);
            outDataSize = sizeof(UInt32);
            return noErr;
        case kAudioUnitProperty_Latency:
            requireGlobal(scope);
            outDataSize = sizeof(Float64);
            return noErr;
        case kAudioUnitProperty_TailTime:
            // Asked before the scope is looked at: on a unit without a tail the property is absent
            // in every scope.
            if (!SupportsTail()) return kAudioUnitErr_InvalidProperty;
            requireGlobal(scope);
            outDataSize = sizeof(Float64);
            return noErr;
        case kAudioUnitProperty_SupportedNumChannels: {
            requireGlobal(scope);
            // A null table pointer asks for the count alone. Zero entries means the unit publishes
            // no channel table, which is reported as a missing property, not as an empty value.
            const UInt32 count = SupportedNumChannels(nullptr);
            if (count == 0) return kAudioUnitErr_InvalidProperty;
            outDataSize = count * sizeof(AUChannelInfo);
            return noErr;
        }
        case kAudioUnitProperty_MaximumFramesPerSlice:
            requireGlobal(scope);
            outDataSize = sizeof(UInt32);
            outWritable = true;
            return noErr;
        case kAudioUnitProperty_ParameterValueStrings:
            // A null output tests for strings without fetching an array. In this property, as in
            // ParameterInfo, the element argument carries the parameter's ID.
            if (const OSStatus r = GetParameterValueStrings(scope, element, nullptr); r != noErr) return r;
            outDataSize = sizeof(CFArrayRef);
            return noErr;
        case kAudioUnitProperty_LastRenderError:
            requireGlobal(scope);
            outDataSize = sizeof(OSStatus);
            return noErr;
        case kAudioUnitProperty_SetRenderCallback:
            requireInput(scope);
            GetInput(element);
            outDataSize = sizeof(AURenderCallbackStruct);
            outWritable = true;
            return noErr;
        case kAudioUnitProperty_MakeConnection:
            requireInput(scope);
            GetInput(element);
            outDataSize = sizeof(AudioUnitConnection);
            outWritable = true;
            return noErr;
        case kAudioUnitProperty_FactoryPresets:
            requireGlobal(scope);
            // Also a mere test: with a null output no array is handed back that would need
            // releasing.
            if (const OSStatus r = GetPresets(nullptr); r != noErr) return r;
            outDataSize = sizeof(CFArrayRef);
            return noErr;
        case kAudioUnitProperty_PresentPreset:
            requireGlobal(scope);
            outDataSize = sizeof(AUPreset);
            outWritable = true;
            return noErr;
        case kAudioUnitProperty_ElementName:
            GetElement(scope, element);
            outDataSize = sizeof(CFStringRef);
            outWritable = true;
            return noErr;
        case kAudioUnitProperty_GetUIComponentList:
            // The unit's hook is consulted once the unit says it has a custom view; otherwise the
            // property does not exist.
            if (GetNumCustomUIComponents() == 0) return kAudioUnitErr_InvalidProperty;
            return GetPropertyInfo(id, scope, element, outDataSize, outWritable);
        default:
            return GetPropertyInfo(id, scope, element, outDataSize, outWritable);
    }
}

// Writes the value to outData, with the size and most scope checks left to
// DispatchGetPropertyInfo. The caller owns the references handed out for ClassInfo, PresentPreset
// and ElementName and must release them.
OSStatus AUBase::DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     void* outData) {
    switch (id) {
        case kAudioUnitProperty_ClassInfo: {
            CFPropertyListRef state = nullptr;
            // SaveState builds a new dictionary for this call, and its one reference passes to the
            // host.
            if (const OSStatus r = SaveState(&state); r != noErr) return r;
            put(outData, state);
            return noErr;
        }
        case kAudioUnitProperty_SampleRate:
            put(outData, GetIOElement(scope, element)->GetStreamFormat().mSampleRate);
            return noErr;
        case kAudioUnitProperty_StreamFormat:
            put(outData, GetIOElement(scope, element)->GetStreamFormat());
            return noErr;
        case kAudioUnitProperty_ParameterList: {
            UInt32 count = 0;
            // The first call finds the count and the second fills a list of that length. The list
            // is a properly aligned temporary, since outData may not be aligned for direct
            // writing.
            GetParameterList(scope, nullptr, count);
            std::vector<AudioUnitParameterID> ids(count);
            GetParameterList(scope, ids.data(), count);
            std::memcpy(outData, ids.data(), count * sizeof(AudioUnitParameterID));
            return noErr;
        }
        case kAudioUnitProperty_ParameterInfo: {
            // The record is filled in place, as the host passed it in.
            AudioUnitParameterInfo info = take<AudioUnitParameterInfo>(outData);
            // The record goes back to the host even when this fails, so the status tells whether
            // its contents count.
            const OSStatus r = GetParameterInfo(scope, element, info);
            put(outData, info);
            return r;
        }
        case kAudioUnitProperty_ElementCount:
            put(outData, GetScope(scope).GetNumberOfElements());
            return noErr;
        case kAudioUnitProperty_Latency:
            put(outData, GetLatency());
            return noErr;
        case kAudioUnitProperty_TailTime:
            put(outData, GetTailTime());
            return noErr;
        case kAudioUnitProperty_SupportedNumChannels: {
            const AUChannelInfo* table = nullptr;
            const UInt32 count = SupportedNumChannels(&table);
            // Relies on the count being above zero and the table being set, which
            // DispatchGetPropertyInfo establishes by refusing a zero count.
            std::memcpy(outData, table, count * sizeof(AUChannelInfo));
            return noErr;
        }
        case kAudioUnitProperty_MaximumFramesPerSlice:
            put(outData, mMaxFramesPerSlice);
            return noErr;
        case kAudioUnitProperty_ParameterValueStrings: {
            CFArrayRef strings = nullptr;
            if (const OSStatus r = GetParameterValueStrings(scope, element, &strings); r != noErr) return r;
            put(outData, strings);
            return noErr;
        }
        case kAudioUnitProperty_LastRenderError:
            // Reading also clears the error: a second read gives noErr unless another failure came
            // between. One atomic exchange does both, because an error stored by another thread
            // between a separate load and store would be lost. Relaxed order is enough, as no
            // other data is published through this value.
            put(outData, mLastRenderError.exchange(noErr, std::memory_order_relaxed));
            return noErr;
        case kAudioUnitProperty_SetRenderCallback:
        case kAudioUnitProperty_MakeConnection:
            return kAudioUnitErr_InvalidProperty;  // write-only
        case kAudioUnitProperty_FactoryPresets: {
            CFArrayRef presets = nullptr;
            if (const OSStatus r = GetPresets(&presets); r != noErr) return r;
            put(outData, presets);
            return noErr;
        }
        case kAudioUnitProperty_PresentPreset:
            // Retained for the host, whose copy of the name must outlive a later preset change.
            // CFRetain needs a real object, so mCurrentPresetName has to be set by now.
            put(outData, AUPreset{mCurrentPresetNumber, static_cast<CFStringRef>(CFRetain(mCurrentPresetName))});
            return noErr;
        case kAudioUnitProperty_ElementName: {
            CFStringRef name = GetElement(scope, element)->GetName();
            // The element exists but has no name, which gets a different error from an unknown
            // property. It also keeps null away from CFRetain.
            if (name == nullptr) return kAudioUnitErr_PropertyNotInUse;
            put(outData, static_cast<CFStringRef>(CFRetain(name)));
            return noErr;
        }
        default:
            return GetProperty(id, scope, element, outData);
    }
}

// Checks scope, size and value before changing state, and then notifies listeners. Setting a value
// equal to the current one mostly succeeds without a notification. Single values such as the frame
// count need their exact size, while structures may arrive in a larger buffer whose extra bytes
// are ignored.
OSStatus AUBase::DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     const void* inData, UInt32 inDataSize) {
    switch (id) {
        case kAudioUnitProperty_ClassInfo:
            requireGlobal(scope);
            if (inDataSize != sizeof(CFPropertyListRef)) return kAudioUnitErr_InvalidPropertyValue;
            return RestoreState(take<CFPropertyListRef>(inData));
        case kAudioUnitProperty_SampleRate:
        case kAudioUnitProperty_StreamFormat:
            return setStreamFormat(id, scope, element, inData, inDataSize);
        case kAudioUnitProperty_MaximumFramesPerSlice: {
            requireGlobal(scope);
            if (inDataSize != sizeof(UInt32)) return kAudioUnitErr_InvalidPropertyValue;
            // Comes before the comparison with the current value, so an initialized unit refuses
            // even the frame count it already has.
            if (mInitialized) return kAudioUnitErr_Initialized;
            const auto frames = take<UInt32>(inData);
            if (frames == mMaxFramesPerSlice) return noErr;
            mMaxFramesPerSlice = frames;
            PropertyChanged(id, scope, element);
            return noErr;
        }
        case kAudioUnitProperty_SetRenderCallback: {
            requireInput(scope);
            if (inDataSize < sizeof(AURenderCallbackStruct)) return kAudioUnitErr_InvalidPropertyValue;
            const auto callback = take<AURenderCallbackStruct>(inData);
            // SetInputCallback reports whether anything changed, and listeners hear of it just in
            // that case.
            if (GetInput(element)->SetInputCallback(callback.inputProc, callback.inputProcRefCon))
                PropertyChanged(id, scope, element);
            return noErr;
        }
        case kAudioUnitProperty_MakeConnection: {
            requireInput(scope);
            // Called for its check, so that a missing input is reported ahead of a bad size or
            // value.
            GetInput(element);
            if (inDataSize < sizeof(AudioUnitConnection)) return kAudioUnitErr_InvalidPropertyValue;
            const auto connection = take<AudioUnitConnection>(inData);
            // The input is named twice, in the call and in the structure. For element 1 a
            // structure that says 0 is refused, not redirected.
            if (connection.destInputNumber != element) return kAudioUnitErr_InvalidPropertyValue;
            return setConnection(element, connection);
        }
        case kAudioUnitProperty_PresentPreset: {
            requireGlobal(scope);
            if (inDataSize < sizeof(AUPreset)) return kAudioUnitErr_InvalidPropertyValue;
            const auto preset = take<AUPreset>(inData);
            // Numbers from zero up are factory presets, which the unit loads itself. A negative
            // number marks a user preset: this call records its number and name and sets no
            // parameter, as the values arrive through ClassInfo.
            if (preset.presetNumber >= 0) return NewFactoryPresetSet(preset);
            if (preset.presetName == nullptr || CFGetTypeID(preset.presetName) != CFStringGetTypeID())
                return kAudioUnitErr_InvalidPropertyValue;
            SetPresetName(preset.presetNumber, preset.presetName);
            return noErr;
        }
        case kAudioUnitProperty_ElementName: {
            AUElement* target = GetElement(scope, element);
            if (inDataSize < sizeof(CFStringRef)) return kAudioUnitErr_InvalidPropertyValue;
            const auto name = take<CFStringRef>(inData);
            // Null is allowed and clears the name; anything else must be a string, because it is
            // later compared and stored as one.
            if (name != nullptr && CFGetTypeID(name) != CFStringGetTypeID()) return kAudioUnitErr_InvalidPropertyValue;
            if (sameName(name, target->GetName())) return noErr;
            target->SetName(name);
            PropertyChanged(id, scope, element);
            return noErr;
        }
        case kAudioUnitProperty_ParameterList:
        case kAudioUnitProperty_ParameterInfo:
        case kAudioUnitProperty_ElementCount:
        case kAudioUnitProperty_Latency:
        case kAudioUnitProperty_TailTime:
        case kAudioUnitProperty_SupportedNumChannels:
        case kAudioUnitProperty_ParameterValueStrings:
        case kAudioUnitProperty_LastRenderError:
        case kAudioUnitProperty_FactoryPresets: {
            // Read-only where it exists at all.
            UInt32 size = 0;
            Boolean writable = false;
            // Asking for the info first gives the more exact error. Setting TailTime on a unit
            // without a tail yields InvalidProperty, and with one PropertyNotWritable.
            if (const OSStatus r = DispatchGetPropertyInfo(id, scope, element, size, writable); r != noErr) return r;
            return kAudioUnitErr_PropertyNotWritable;
        }
        default:
            return SetProperty(id, scope, element, inData, inDataSize);
    }
}

// Puts a property back to unset. Removing what is not set succeeds quietly, without a
// notification.
OSStatus AUBase::DispatchRemovePropertyValue(AudioUnitPropertyID id, AudioUnitScope scope,
                                             AudioUnitElement element) {
    switch (id) {
        case kAudioUnitProperty_SetRenderCallback:
            requireInput(scope);
            // A null procedure is how a callback is taken away.
            if (GetInput(element)->SetInputCallback(nullptr, nullptr)) PropertyChanged(id, scope, element);
            return noErr;
        case kAudioUnitProperty_ElementName: {
            AUElement* target = GetElement(scope, element);
            if (target->GetName() == nullptr) return noErr;
            target->SetName(nullptr);
            PropertyChanged(id, scope, element);
            return noErr;
        }
        default:
            return RemovePropertyValue(id, scope, element);
    }
}

// Serves both format properties, and setConnection as well. A rate is merged into the current
// format, so both kinds of request take the same path of validation, comparison and change.
OSStatus AUBase::setStreamFormat(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* inData, UInt32 inDataSize) {
    AUIOElement* io = GetIOElement(scope, element);
    AudioStreamBasicDescription format = io->GetStreamFormat();
    if (id == kAudioUnitProperty_SampleRate) {
        if (inDataSize < sizeof(Float64)) return kAudioUnitErr_InvalidPropertyValue;
        format.mSampleRate = take<Float64>(inData);
    } else {
        // mReserved, the last field, may be left off.
        if (inDataSize < offsetof(AudioStreamBasicDescription, mReserved)) return kAudioUnitErr_InvalidPropertyValue;
        // Starts from zero so that the reserved field is always zero, whatever the host sent. The
        // first 36 of the structure's 40 bytes are copied; stray bytes in the rest would make
        // equal formats compare as different below.
        format = AudioStreamBasicDescription{};
        std::memcpy(&format, inData, offsetof(AudioStreamBasicDescription, mReserved));
    }
    if (!ValidFormat(scope, element, format)) return kAudioUnitErr_FormatNotSupported;
    // A copy, because the old rate is still needed after ChangeStreamFormat has run.
    const AudioStreamBasicDescription current = io->GetStreamFormat();
    // Comes before the writable test, so repeating the present format succeeds even while changes
    // are refused. A connection whose format already matches depends on this.
    if (std::memcmp(&format, &current, sizeof format) == 0) return noErr;
    if (!StreamFormatWritable(scope, element)) return kAudioUnitErr_PropertyNotWritable;
    if (const OSStatus r = ChangeStreamFormat(scope, element, current, format); r != noErr) return r;
    // Both properties show the rate; listeners of either hear of a new one.
    PropertyChanged(kAudioUnitProperty_StreamFormat, scope, element);
    // Going from 44100 to 48000 notifies both properties; changing just the channel count notifies
    // StreamFormat alone.
    if (format.mSampleRate != current.mSampleRate) PropertyChanged(kAudioUnitProperty_SampleRate, scope, element);
    return noErr;
}

// Connects an input to another unit's output, or with a null source skips the format steps and
// passes the structure straight on. The input takes on the source's format first, so a failure to
// read or adopt it leaves the old connection in place. A later failure cannot undo the format,
// which is already changed.
OSStatus AUBase::setConnection(AudioUnitElement element, const AudioUnitConnection& connection) {
    AUInputElement* input = GetInput(element);
    if (connection.sourceAudioUnit != nullptr) {
        // A unit rendering its own input would never return.
        if (connection.sourceAudioUnit == GetComponentInstance()) return kAudioUnitErr_InvalidPropertyValue;
        AudioStreamBasicDescription format{};
        UInt32 size = sizeof format;
        // The source's output sets the format, as this unit pulls its samples from there.
        if (const OSStatus r = AudioUnitGetProperty(connection.sourceAudioUnit, kAudioUnitProperty_StreamFormat,
                                                    kAudioUnitScope_Output, connection.sourceOutputNumber, &format,
                                                    &size);
            r != noErr)
            return r;
        if (const OSStatus r = setStreamFormat(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, element,
                                               &format, sizeof format);
            r != noErr)
            return r;
    }
    if (input->SetConnection(connection))
        PropertyChanged(kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, element);
    return noErr;
}

// Defaults for the four hooks: a unit that overrides none of them has no properties beyond those
// in the switches above. An override should pass identifiers it does not know on to its base.
OSStatus AUBase::GetPropertyInfo(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, UInt32&, Boolean&) {
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::GetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, void*) {
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::SetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, const void*, UInt32) {
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::RemovePropertyValue(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) {
    return kAudioUnitErr_InvalidPropertyValue;
}
