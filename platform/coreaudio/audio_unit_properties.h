// Stands in for the Audio Unit property interface on this platform: property
// IDs, the parameter-info record with its flags and units, and the records
// that properties carry, with their public values and layouts.
#pragma once

#include <cstddef>

#include "platform/coreaudio/audio_unit_component.h"
#include "platform/coreaudio/core_foundation.h"

// The unit's saved state, exchanged as a property list. These IDs are matched by value between
// separately built hosts and units, so existing numbers must stay fixed and the gaps are not free
// for new use.
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ClassInfo = 0;
// Set on the destination unit with an AudioUnitConnection; the destination then pulls its input
// straight from the source unit.
inline constexpr AudioUnitPropertyID kAudioUnitProperty_MakeConnection = 1;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_SampleRate = 2;
// An array of parameter IDs. Its length follows from the property size: 40 bytes are 10 IDs of 4
// bytes.
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ParameterList = 3;
// The element argument carries the parameter ID for this property, not a bus number, and the
// answer is an AudioUnitParameterInfo.
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ParameterInfo = 4;
// The element argument carries a selector, and the answer is a function pointer with which a host
// can bypass the component dispatch for frequent calls such as render.
inline constexpr AudioUnitPropertyID kAudioUnitProperty_FastDispatch = 5;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_CPULoad = 6;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_StreamFormat = 8;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ElementCount = 11;
// The same property as kAudioUnitProperty_ElementCount under a second name. As both are 11, a
// switch with a case for each does not compile.
inline constexpr AudioUnitPropertyID kAudioUnitProperty_BusCount = 11;
// In seconds, not frames: 0.01 at 48000 Hz is 480 frames.
inline constexpr AudioUnitPropertyID kAudioUnitProperty_Latency = 12;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_SupportedNumChannels = 13;
// The upper bound for the frames of one render, from which a unit sizes its buffers. It is set
// before initialization.
inline constexpr AudioUnitPropertyID kAudioUnitProperty_MaximumFramesPerSlice = 14;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_SetExternalBuffer = 15;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ParameterValueStrings = 16;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_GetUIComponentList = 18;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_AudioChannelLayout = 19;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_TailTime = 20;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_BypassEffect = 21;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_LastRenderError = 22;
// Carries an AURenderCallbackStruct for one input bus, the alternative to
// kAudioUnitProperty_MakeConnection as the source for that bus.
inline constexpr AudioUnitPropertyID kAudioUnitProperty_SetRenderCallback = 23;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_FactoryPresets = 24;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ContextName = 25;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_RenderQuality = 26;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_HostCallbacks = 27;
// Carries an AUPreset, as kAudioUnitProperty_PresentPreset does, but leaves ownership of the name
// string ambiguous. With PresentPreset the host that reads the preset owns the name and releases
// it.
inline constexpr AudioUnitPropertyID kAudioUnitProperty_CurrentPreset = 28;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_InPlaceProcessing = 29;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ElementName = 30;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_CocoaUI = 31;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_SupportedChannelLayoutTags = 32;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ParameterStringFromValue = 33;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ParameterIDName = 34;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ParameterClumpName = 35;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_PresentPreset = 36;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_OfflineRender = 37;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ParameterValueFromString = 38;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_IconLocation = 39;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_PresentationLatency = 40;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_DependentParameters = 45;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_AUHostIdentifier = 46;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_InputSamplesInOutput = 49;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ClassInfoFromDocument = 50;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ShouldAllocateBuffer = 51;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_FrequencyResponse = 52;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ParameterHistoryInfo = 53;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_NickName = 54;

using AudioUnitParameterUnit = UInt32;
// Units describe how to show and edit a value; they do not scale it. A percent parameter, for
// example, conventionally runs from 0 to 100 and not from 0 to 1.
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_Generic = 0;
// The value is a whole-number choice carried in a float. When
// kAudioUnitParameterFlag_ValuesHaveStrings is set, the names of the choices come from
// kAudioUnitProperty_ParameterValueStrings.
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_Indexed = 1;
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_Boolean = 2;
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_Percent = 3;
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_Seconds = 4;
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_SampleFrames = 5;
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_Phase = 6;
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_Rate = 7;
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_Hertz = 8;
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_Cents = 9;
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_RelativeSemiTones = 10;
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_MIDINoteNumber = 11;
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_MIDIController = 12;
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_Decibels = 13;
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_LinearGain = 14;
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_Degrees = 15;
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_EqualPowerCrossfade = 16;
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_MixerFaderCurve1 = 17;
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_Pan = 18;
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_Meters = 19;
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_AbsoluteCents = 20;
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_Octaves = 21;
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_BPM = 22;
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_Beats = 23;
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_Milliseconds = 24;
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_Ratio = 25;
// The label is then taken from unitName in AudioUnitParameterInfo, which the predefined units do
// not need.
inline constexpr AudioUnitParameterUnit kAudioUnitParameterUnit_CustomUnit = 26;

using AudioUnitParameterOptions = UInt32;
// Tells the host that it must release cfNameString after use. Without the bit the string still
// belongs to the unit, and releasing it would be one release too many.
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_CFNameRelease = 1u << 4;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_OmitFromPresets = 1u << 13;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_PlotHistory = 1u << 14;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_MeterReadOnly = 1u << 15;
// Equals 0x470000: a three-bit number in bits 16 to 18 plus the separate logarithmic bit 22. Mask
// the flags with it first, then compare for equality with one of the display values.
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_DisplayMask = (7u << 16) | (1u << 22);
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_DisplaySquareRoot = 1u << 16;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_DisplaySquared = 2u << 16;
// The value 3 in the three-bit field has the bits of both square root (1) and squared (2), so
// testing flags 0x30000 against DisplaySquareRoot with a plain AND would wrongly succeed.
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_DisplayCubed = 3u << 16;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_DisplayCubeRoot = 4u << 16;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_DisplayExponential = 5u << 16;
// clumpID has meaning only with this bit set; otherwise the parameter belongs to no group.
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_HasClump = 1u << 20;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_ValuesHaveStrings = 1u << 21;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_DisplayLogarithmic = 1u << 22;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_IsHighResolution = 1u << 23;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_NonRealTime = 1u << 24;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_CanRamp = 1u << 25;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_ExpertMode = 1u << 26;
// Chooses between the two names in AudioUnitParameterInfo: with the bit, cfNameString is valid and
// preferred; without it, only the fixed name array can be used.
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_HasCFNameString = 1u << 27;
// Setting such a parameter may change others, so a host has to reread them after a change. Global
// meta reaches across the whole unit, element meta only within the same element.
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_IsGlobalMeta = 1u << 28;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_IsElementMeta = 1u << 29;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_IsReadable = 1u << 30;
// The top bit, 0x80000000. The unsigned literal keeps it out of the sign bit of an int.
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_IsWritable = 1u << 31;

// Reserved for the system, so a unit numbers its own groups from 1.
inline constexpr UInt32 kAudioUnitClumpID_System = 0;

// Filled in by the unit for one parameter. The flags decide which of the optional fields may be
// read, so they are looked at before clumpID and cfNameString.
struct AudioUnitParameterInfo {
    // Holds at most 51 bytes of UTF-8 and the terminator, so a long name has to be cut, preferably
    // not inside a multibyte character.
    char name[52];
    CFStringRef unitName;
    UInt32 clumpID;
    CFStringRef cfNameString;
    AudioUnitParameterUnit unit;
    AudioUnitParameterValue minValue;
    AudioUnitParameterValue maxValue;
    AudioUnitParameterValue defaultValue;
    AudioUnitParameterOptions flags;
};

// The reference constant is handed back as inRefCon on each call of inputProc, so what it points
// to must outlive the registration.
struct AURenderCallbackStruct {
    AURenderCallback inputProc;
    void* inputProcRefCon;
};

// The element that this is set on and destInputNumber name the same input bus. A null
// sourceAudioUnit breaks an existing connection.
struct AudioUnitConnection {
    AudioUnit sourceAudioUnit;
    UInt32 sourceOutputNumber;
    UInt32 destInputNumber;
};

// -1 on a side: any count there; {-1, -1}: any count equal on both sides.
struct AUChannelInfo {
    // {1, 2} is mono in and stereo out, and {0, 2} is a stereo source without input. The pair {-1,
    // -2} allows any count on either side with no need for them to match, unlike {-1, -1}.
    SInt16 inChannels;
    SInt16 outChannels;
};

struct AudioUnitExternalBuffer {
    Byte* buffer;
    UInt32 size;
};

// A negative number names a user preset, zero and above a factory preset.
struct AUPreset {
    // The number, not the name, tells the kinds apart: -1 is a user preset even when its name
    // equals that of factory preset 0.
    SInt32 presetNumber;
    CFStringRef presetName;
};

#if defined(__x86_64__)
// The gaps come from 8-byte pointer alignment: name ends at 52, so unitName starts at 56, and
// clumpID ends at 68, so cfNameString starts at 72. The flags end at 100, which rounds up to 104.
static_assert(sizeof(AudioUnitParameterInfo) == 104);
static_assert(offsetof(AudioUnitParameterInfo, name) == 0);
static_assert(offsetof(AudioUnitParameterInfo, unitName) == 56);
static_assert(offsetof(AudioUnitParameterInfo, clumpID) == 64);
static_assert(offsetof(AudioUnitParameterInfo, cfNameString) == 72);
static_assert(offsetof(AudioUnitParameterInfo, unit) == 80);
static_assert(offsetof(AudioUnitParameterInfo, minValue) == 84);
static_assert(offsetof(AudioUnitParameterInfo, maxValue) == 88);
static_assert(offsetof(AudioUnitParameterInfo, defaultValue) == 92);
static_assert(offsetof(AudioUnitParameterInfo, flags) == 96);

static_assert(sizeof(AURenderCallbackStruct) == 16);
static_assert(offsetof(AURenderCallbackStruct, inputProc) == 0);
static_assert(offsetof(AURenderCallbackStruct, inputProcRefCon) == 8);

static_assert(sizeof(AudioUnitConnection) == 16);
static_assert(offsetof(AudioUnitConnection, sourceAudioUnit) == 0);
static_assert(offsetof(AudioUnitConnection, sourceOutputNumber) == 8);
static_assert(offsetof(AudioUnitConnection, destInputNumber) == 12);

// Two 16-bit fields without padding, so a property size divided by 4 gives the number of
// configurations.
static_assert(sizeof(AUChannelInfo) == 4);
static_assert(offsetof(AUChannelInfo, inChannels) == 0);
static_assert(offsetof(AUChannelInfo, outChannels) == 2);

static_assert(sizeof(AudioUnitExternalBuffer) == 16);
static_assert(offsetof(AudioUnitExternalBuffer, buffer) == 0);
static_assert(offsetof(AudioUnitExternalBuffer, size) == 8);

// The 4-byte number is followed by four bytes of padding before the pointer at 8.
static_assert(sizeof(AUPreset) == 16);
static_assert(offsetof(AUPreset, presetNumber) == 0);
static_assert(offsetof(AUPreset, presetName) == 8);
#endif
