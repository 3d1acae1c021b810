// Stands in for the Audio Unit component interface on this platform: the unit
// and its addressing types, scopes, result codes, selectors, render flags,
// parameter events and the render callback, with their public values.
#pragma once

#include <cstddef>

#include "platform/coreaudio/audio_component.h"
#include "platform/coreaudio/core_audio_types.h"

using AudioUnit = AudioComponentInstance;
using AudioUnitPropertyID = UInt32;
using AudioUnitScope = UInt32;
using AudioUnitElement = UInt32;
using AudioUnitParameterID = UInt32;
using AudioUnitParameterValue = Float32;
using AudioUnitRenderActionFlags = UInt32;
using AUParameterEventType = UInt32;

// Scope and element together address a property, parameter or bus: in the input and output scopes
// the element is the bus index, so the second output bus is scope 2, element 1. The global scope
// has the single element 0.
inline constexpr AudioUnitScope kAudioUnitScope_Global = 0;
inline constexpr AudioUnitScope kAudioUnitScope_Input = 1;
inline constexpr AudioUnitScope kAudioUnitScope_Output = 2;
inline constexpr AudioUnitScope kAudioUnitScope_Group = 3;
inline constexpr AudioUnitScope kAudioUnitScope_Part = 4;
inline constexpr AudioUnitScope kAudioUnitScope_Note = 5;
inline constexpr AudioUnitScope kAudioUnitScope_Layer = 6;
inline constexpr AudioUnitScope kAudioUnitScope_LayerItem = 7;

// These numbers cross the boundary between host and unit as plain 32-bit results, so a changed
// value would be misread by a caller built against the public ones. The gaps in the run are part
// of that numbering.
inline constexpr OSStatus kAudioUnitErr_InvalidProperty = -10879;
inline constexpr OSStatus kAudioUnitErr_InvalidParameter = -10878;
inline constexpr OSStatus kAudioUnitErr_InvalidElement = -10877;
inline constexpr OSStatus kAudioUnitErr_NoConnection = -10876;
inline constexpr OSStatus kAudioUnitErr_FailedInitialization = -10875;
// The answer to a render of more frames than kAudioUnitProperty_MaximumFramesPerSlice allows: with
// a maximum of 512, a request for 1024 fails rather than overrunning buffers sized for 512.
inline constexpr OSStatus kAudioUnitErr_TooManyFramesToProcess = -10874;
inline constexpr OSStatus kAudioUnitErr_InvalidFile = -10871;
inline constexpr OSStatus kAudioUnitErr_UnknownFileType = -10870;
inline constexpr OSStatus kAudioUnitErr_FileNotSpecified = -10869;
inline constexpr OSStatus kAudioUnitErr_FormatNotSupported = -10868;
inline constexpr OSStatus kAudioUnitErr_Uninitialized = -10867;
inline constexpr OSStatus kAudioUnitErr_InvalidScope = -10866;
inline constexpr OSStatus kAudioUnitErr_PropertyNotWritable = -10865;
inline constexpr OSStatus kAudioUnitErr_CannotDoInCurrentContext = -10863;
inline constexpr OSStatus kAudioUnitErr_InvalidPropertyValue = -10851;
inline constexpr OSStatus kAudioUnitErr_PropertyNotInUse = -10850;
// For changes that need an uninitialized unit, such as a new stream format on many units. The host
// uninitializes, sets the property and initializes again.
inline constexpr OSStatus kAudioUnitErr_Initialized = -10849;
inline constexpr OSStatus kAudioUnitErr_InvalidOfflineRender = -10848;
inline constexpr OSStatus kAudioUnitErr_Unauthorized = -10847;

// The type codes go in componentType of an AudioComponentDescription, where a search compares them
// whole. They are case-sensitive, so a different letter case is a different type.
inline constexpr OSType kAudioUnitType_Output = FourCharCodeOf("auou");
inline constexpr OSType kAudioUnitType_MusicDevice = FourCharCodeOf("aumu");
inline constexpr OSType kAudioUnitType_MusicEffect = FourCharCodeOf("aumf");
inline constexpr OSType kAudioUnitType_FormatConverter = FourCharCodeOf("aufc");
inline constexpr OSType kAudioUnitType_Effect = FourCharCodeOf("aufx");
inline constexpr OSType kAudioUnitType_Mixer = FourCharCodeOf("aumx");
inline constexpr OSType kAudioUnitType_Panner = FourCharCodeOf("aupn");
inline constexpr OSType kAudioUnitType_Generator = FourCharCodeOf("augn");
inline constexpr OSType kAudioUnitType_OfflineEffect = FourCharCodeOf("auol");
inline constexpr OSType kAudioUnitManufacturer_Apple = FourCharCodeOf("appl");

// Component selectors of the Audio Unit calls.
inline constexpr SInt16 kAudioUnitRange = 0x0000;
// Audio Unit selectors are positive because the Component Manager keeps the negative ones for its
// standard calls, such as open, close and version. One entry point can therefore tell both groups
// apart by the selector alone.
inline constexpr SInt16 kAudioUnitInitializeSelect = 0x0001;
inline constexpr SInt16 kAudioUnitUninitializeSelect = 0x0002;
inline constexpr SInt16 kAudioUnitGetPropertyInfoSelect = 0x0003;
inline constexpr SInt16 kAudioUnitGetPropertySelect = 0x0004;
inline constexpr SInt16 kAudioUnitSetPropertySelect = 0x0005;
inline constexpr SInt16 kAudioUnitGetParameterSelect = 0x0006;
inline constexpr SInt16 kAudioUnitSetParameterSelect = 0x0007;
// The numbering jumps from 7 to 9 here and from 0x000B to 0x000E below. Selectors are matched by
// value in the unit's entry, so closing a gap would send calls to the wrong routine.
inline constexpr SInt16 kAudioUnitResetSelect = 0x0009;
inline constexpr SInt16 kAudioUnitAddPropertyListenerSelect = 0x000A;
inline constexpr SInt16 kAudioUnitRemovePropertyListenerSelect = 0x000B;
inline constexpr SInt16 kAudioUnitRenderSelect = 0x000E;
inline constexpr SInt16 kAudioUnitAddRenderNotifySelect = 0x000F;
inline constexpr SInt16 kAudioUnitRemoveRenderNotifySelect = 0x0010;
inline constexpr SInt16 kAudioUnitScheduleParametersSelect = 0x0011;
// Names a registration by routine and user data together, where the older selector 0x000B has only
// the routine to go by. The host call in audio_unit_host.cpp uses this one, so two registrations
// of one routine can be removed separately.
inline constexpr SInt16 kAudioUnitRemovePropertyListenerWithUserDataSelect = 0x0012;
inline constexpr SInt16 kAudioUnitComplexRenderSelect = 0x0013;
inline constexpr SInt16 kAudioUnitProcessSelect = 0x0014;
inline constexpr SInt16 kAudioUnitProcessMultipleSelect = 0x0015;

// Render flags are single bits that may be combined, so test them with a mask. A render
// notification uses this bit (value 4) and the next (value 8) to tell the call before a render
// from the call after it.
inline constexpr AudioUnitRenderActionFlags kAudioUnitRenderAction_PreRender = 1u << 2;
inline constexpr AudioUnitRenderActionFlags kAudioUnitRenderAction_PostRender = 1u << 3;
// A hint that travels with the audio: whoever sets it must still leave zeros in the buffers,
// because a reader may ignore the flag and use the samples.
inline constexpr AudioUnitRenderActionFlags kAudioUnitRenderAction_OutputIsSilence = 1u << 4;
inline constexpr AudioUnitRenderActionFlags kAudioOfflineUnitRenderAction_Preflight = 1u << 5;
inline constexpr AudioUnitRenderActionFlags kAudioOfflineUnitRenderAction_Render = 1u << 6;
inline constexpr AudioUnitRenderActionFlags kAudioOfflineUnitRenderAction_Complete = 1u << 7;
// Accompanies the post-render bit when the render failed, so a notification can see the flags
// 0x108 and know that the buffers hold no valid output.
inline constexpr AudioUnitRenderActionFlags kAudioUnitRenderAction_PostRenderError = 1u << 8;
inline constexpr AudioUnitRenderActionFlags kAudioUnitRenderAction_DoNotCheckRenderArgs = 1u << 9;

// Selects the union member in AudioUnitParameterEvent: 1 means immediate is filled in, 2 means
// ramp. Zero is neither, so a zeroed event is not a valid one.
inline constexpr AUParameterEventType kParameterEvent_Immediate = 1;
inline constexpr AUParameterEventType kParameterEvent_Ramped = 2;

// A change of one parameter at a frame offset of the next render.
struct AudioUnitParameterEvent {
    AudioUnitScope scope;
    AudioUnitElement element;
    AudioUnitParameterID parameter;
    AUParameterEventType eventType;
    // The members share storage from offset 16, so eventType has to be checked before either is
    // read. The frame offset of both is at 16, but offset 20 is a frame count in a ramp and a
    // float value in an immediate change.
    union {
        struct {
            // Signed, unlike the immediate offset, so that a ramp begun in an earlier slice can be
            // described: a 1024-frame ramp started at frame 0 has offset -512 in the second slice
            // of 512.
            SInt32 startBufferOffset;
            UInt32 durationInFrames;
            AudioUnitParameterValue startValue;
            AudioUnitParameterValue endValue;
        } ramp;
        struct {
            UInt32 bufferOffset;
            AudioUnitParameterValue value;
        } immediate;
    } eventValues;
};

// A complete address of one parameter, usable as a key for listeners. Compare the fields rather
// than the raw bytes, since four bytes of tail padding have no defined content.
struct AudioUnitParameter {
    AudioUnit mAudioUnit;
    AudioUnitParameterID mParameterID;
    AudioUnitScope mScope;
    AudioUnitElement mElement;
};

struct AudioUnitProperty {
    AudioUnit mAudioUnit;
    AudioUnitPropertyID mPropertyID;
    AudioUnitScope mScope;
    AudioUnitElement mElement;
};

// A host's input (or render-notify) callback.
using AURenderCallback = OSStatus (*)(void* inRefCon, AudioUnitRenderActionFlags* ioActionFlags,
                                      const AudioTimeStamp* inTimeStamp, UInt32 inBusNumber,
                                      UInt32 inNumberFrames, AudioBufferList* ioData);
using AudioUnitPropertyListenerProc = void (*)(void* inRefCon, AudioUnit inUnit, AudioUnitPropertyID inID,
                                               AudioUnitScope inScope, AudioUnitElement inElement);

#if defined(__x86_64__)
// Four 32-bit fields make 16 bytes, and the union adds the larger of ramp (16) and immediate (8),
// giving 32. Arrays of events are stepped by this size on both sides of the call.
static_assert(sizeof(AudioUnitParameterEvent) == 32);
static_assert(offsetof(AudioUnitParameterEvent, scope) == 0);
static_assert(offsetof(AudioUnitParameterEvent, element) == 4);
static_assert(offsetof(AudioUnitParameterEvent, parameter) == 8);
static_assert(offsetof(AudioUnitParameterEvent, eventType) == 12);
static_assert(offsetof(AudioUnitParameterEvent, eventValues.ramp.startBufferOffset) == 16);
static_assert(offsetof(AudioUnitParameterEvent, eventValues.ramp.durationInFrames) == 20);
static_assert(offsetof(AudioUnitParameterEvent, eventValues.ramp.startValue) == 24);
static_assert(offsetof(AudioUnitParameterEvent, eventValues.ramp.endValue) == 28);
static_assert(offsetof(AudioUnitParameterEvent, eventValues.immediate.bufferOffset) == 16);
static_assert(offsetof(AudioUnitParameterEvent, eventValues.immediate.value) == 20);

// The fields end at byte 20, and the 8-byte pointer alignment rounds the size up to 24. These
// checks are limited to x86-64 because they depend on pointer size.
static_assert(sizeof(AudioUnitParameter) == 24);
static_assert(offsetof(AudioUnitParameter, mAudioUnit) == 0);
static_assert(offsetof(AudioUnitParameter, mParameterID) == 8);
static_assert(offsetof(AudioUnitParameter, mScope) == 12);
static_assert(offsetof(AudioUnitParameter, mElement) == 16);

static_assert(sizeof(AudioUnitProperty) == 24);
static_assert(offsetof(AudioUnitProperty, mAudioUnit) == 0);
static_assert(offsetof(AudioUnitProperty, mPropertyID) == 8);
static_assert(offsetof(AudioUnitProperty, mScope) == 12);
static_assert(offsetof(AudioUnitProperty, mElement) == 16);
#endif
