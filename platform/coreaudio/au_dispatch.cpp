// AUBase's selector dispatch: one case a selector, reading the call's
// arguments from their slots and passing them to the unit.
#include <cstring>
#include <memory>

#include "platform/coreaudio/au_base.h"

namespace {

// Argument `index` of a call with `count` arguments.
template <class T>
T argument(const ComponentParameters* params, int index, int count) {
    // The slot depends on the call's argument count as well as the index, so each read of one call
    // must pass that selector's full count. The type must match what the caller stored there.
    return ComponentParameterAt<T>(params, ComponentArgumentSlot(index, count));
}

// Answers can-do. The list is kept by hand beside the switch in ComponentEntryDispatch, so a
// selector added there needs a case here too, or hosts are told it is absent. Open, close and
// version are listed although that switch has no case of its own for them.
bool implemented(SInt16 selector) {
    switch (selector) {
        case kComponentOpenSelect:
        case kComponentCloseSelect:
        case kComponentCanDoSelect:
        case kComponentVersionSelect:
        case kAudioUnitInitializeSelect:
        case kAudioUnitUninitializeSelect:
        case kAudioUnitGetPropertyInfoSelect:
        case kAudioUnitGetPropertySelect:
        case kAudioUnitSetPropertySelect:
        case kAudioUnitGetParameterSelect:
        case kAudioUnitSetParameterSelect:
        case kAudioUnitResetSelect:
        case kAudioUnitScheduleParametersSelect:
        case kAudioUnitRenderSelect:
        case kAudioUnitAddPropertyListenerSelect:
        case kAudioUnitRemovePropertyListenerWithUserDataSelect:
        case kAudioUnitAddRenderNotifySelect:
        case kAudioUnitRemoveRenderNotifySelect:
            return true;
        default:
            return false;  // the 32-bit listener removal without its data is not offered
    }
}

// Asks for the property's full size first, because DispatchGetProperty takes no buffer size and
// relies on the room being there. What follows depends on how the host's buffer compares with that
// size: a size query, a direct read, a truncated read or an error.
OSStatus getProperty(AUBase* unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                     void* outData, UInt32* ioDataSize) {
    if (ioDataSize == nullptr) return kAudio_ParamError;
    UInt32 size = 0;
    Boolean writable = false;
    OSStatus result = unit->DispatchGetPropertyInfo(id, scope, element, size, writable);
    if (result == noErr && outData == nullptr) {
        *ioDataSize = size;  // a size query
        return noErr;
    }
    // Comes after the size query, where the incoming size does not matter; with a real buffer, a
    // size of zero leaves no room to answer in.
    if (result == noErr && *ioDataSize == 0) result = kAudio_ParamError;
    if (result == noErr && *ioDataSize >= size) {
        // The unit writes straight into the host's buffer, and the size shrinks to what was
        // written: 16 bytes offered for a 4-byte property comes back as 4.
        result = unit->DispatchGetProperty(id, scope, element, outData);
        if (result == noErr) *ioDataSize = size;
    } else if (result == noErr) {
        // A shorter buffer gets the first bytes and keeps its size, unless that
        // would cut a reference in two.
        if (AUBase::PropertyHoldsReference(id)) {
            // Refused before the property is fetched, so no reference is handed out that the host
            // could neither use nor release.
            result = kAudio_ParamError;
        } else {
            // The unit writes the whole value, which would overrun the shorter host buffer, so it
            // goes to a temporary one first. With a 40-byte property and 16 bytes offered, 40 are
            // fetched, 16 are copied and the host's size stays 16.
            auto whole = std::make_unique<unsigned char[]>(size);
            result = unit->DispatchGetProperty(id, scope, element, whole.get());
            if (result == noErr) std::memcpy(outData, whole.get(), *ioDataSize);
        }
    }
    // Any error returned to this point reports zero bytes, so the host does not take its buffer's
    // contents for an answer.
    if (result != noErr) *ioDataSize = 0;
    return result;
}

}  // namespace

// Runs one selector on the unit and hands back its result. Nothing is caught here, so an OSStatus
// thrown by the unit passes on to the caller.
OSStatus AUBase::ComponentEntryDispatch(ComponentParameters* params, AUBase* This) {
    switch (params->what) {
        case kAudioUnitInitializeSelect:
            return This->DoInitialize();
        case kAudioUnitUninitializeSelect:
            // DoCleanup reports nothing and does nothing on a unit that is not initialized, so a
            // repeated uninitialize also succeeds.
            This->DoCleanup();
            return noErr;
        case kAudioUnitGetPropertyInfoSelect: {
            UInt32 size = 0;
            Boolean writable = false;
            const OSStatus result =
                This->DispatchGetPropertyInfo(argument<AudioUnitPropertyID>(params, 0, 5),
                                              argument<AudioUnitScope>(params, 1, 5),
                                              argument<AudioUnitElement>(params, 2, 5), size, writable);
            // The host may pass NULL for either output it does not want. On an error both are
            // cleared, whatever the unit left in the locals.
            if (auto* outSize = argument<UInt32*>(params, 3, 5)) *outSize = result == noErr ? size : 0;
            if (auto* outWritable = argument<Boolean*>(params, 4, 5)) *outWritable = result == noErr && writable;
            return result;
        }
        case kAudioUnitGetPropertySelect:
            return getProperty(This, argument<AudioUnitPropertyID>(params, 0, 5), argument<AudioUnitScope>(params, 1, 5),
                               argument<AudioUnitElement>(params, 2, 5), argument<void*>(params, 3, 5),
                               argument<UInt32*>(params, 4, 5));
        case kAudioUnitSetPropertySelect: {
            const auto id = argument<AudioUnitPropertyID>(params, 0, 5);
            const auto scope = argument<AudioUnitScope>(params, 1, 5);
            const auto element = argument<AudioUnitElement>(params, 2, 5);
            const auto* data = argument<const void*>(params, 3, 5);
            const auto size = argument<UInt32>(params, 4, 5);
            // Data with a size sets the property; neither one removes its value. A pointer with
            // size 0, or a size with no pointer, is ambiguous and is refused before the unit sees
            // it.
            if (data != nullptr && size != 0) return This->DispatchSetProperty(id, scope, element, data, size);
            if (data == nullptr && size == 0) return This->DispatchRemovePropertyValue(id, scope, element);
            return kAudio_ParamError;
        }
        case kAudioUnitGetParameterSelect: {
            auto* out = argument<AudioUnitParameterValue*>(params, 3, 4);
            if (out == nullptr) return kAudio_ParamError;
            AudioUnitParameterValue value = 0.0f;
            const OSStatus result =
                This->GetParameter(argument<AudioUnitParameterID>(params, 0, 4), argument<AudioUnitScope>(params, 1, 4),
                                   argument<AudioUnitElement>(params, 2, 4), value);
            // On an error the host's variable keeps its old value.
            if (result == noErr) *out = value;
            return result;
        }
        case kAudioUnitSetParameterSelect:
            return This->SetParameter(argument<AudioUnitParameterID>(params, 0, 5), argument<AudioUnitScope>(params, 1, 5),
                                      argument<AudioUnitElement>(params, 2, 5),
                                      argument<AudioUnitParameterValue>(params, 3, 5), argument<UInt32>(params, 4, 5));
        case kAudioUnitScheduleParametersSelect:
            return This->ScheduleParameter(argument<const AudioUnitParameterEvent*>(params, 0, 2),
                                           argument<UInt32>(params, 1, 2));
        case kAudioUnitResetSelect:
            return This->Reset(argument<AudioUnitScope>(params, 0, 2), argument<AudioUnitElement>(params, 1, 2));
        case kAudioUnitAddPropertyListenerSelect:
            return This->AddPropertyListener(argument<AudioUnitPropertyID>(params, 0, 3),
                                             argument<AudioUnitPropertyListenerProc>(params, 1, 3),
                                             argument<void*>(params, 2, 3));
        case kAudioUnitRemovePropertyListenerWithUserDataSelect:
            // Entries match on property ID, routine and data together, so one routine registered
            // with two data pointers is two entries, and this names just one of them.
            return This->RemovePropertyListenerWithUserData(argument<AudioUnitPropertyID>(params, 0, 3),
                                                            argument<AudioUnitPropertyListenerProc>(params, 1, 3),
                                                            argument<void*>(params, 2, 3));
        case kAudioUnitAddRenderNotifySelect:
            return This->AddRenderNotify(argument<AURenderCallback>(params, 0, 2), argument<void*>(params, 1, 2));
        case kAudioUnitRemoveRenderNotifySelect:
            return This->RemoveRenderNotify(argument<AURenderCallback>(params, 0, 2), argument<void*>(params, 1, 2));
        case kAudioUnitRenderSelect:
            // The pointers go on unchecked, since DoRender checks the call and accepts NULL flags.
            // This path runs on the render thread, so nothing that locks or allocates belongs
            // here.
            return This->DoRender(argument<AudioUnitRenderActionFlags*>(params, 0, 5),
                                  argument<const AudioTimeStamp*>(params, 1, 5), argument<UInt32>(params, 2, 5),
                                  argument<UInt32>(params, 3, 5), argument<AudioBufferList*>(params, 4, 5));
        case kComponentCanDoSelect:
            // The result is a yes or no, not an error code: 1 for the render selector, 0 for one
            // that is not in the list.
            return implemented(argument<SInt16>(params, 0, 1)) ? 1 : 0;
        default:
            // Close and version end up here, along with any selector this switch does not know.
            return ComponentBase::ComponentEntryDispatch(params, This);
    }
}
