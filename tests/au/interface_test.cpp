// Every header of the Core Audio stand-in compiles on its own with the
// project's warnings (this file includes them all; the record layouts are
// checked by static_asserts in the headers), and the constants a host and a
// unit exchange have their public values.
#include "platform/coreaudio/au_base.h"
#include "platform/coreaudio/au_effect_base.h"
#include "platform/coreaudio/au_element.h"
#include "platform/coreaudio/au_kernel_base.h"
#include "platform/coreaudio/au_parameter_event_list.h"
#include "platform/coreaudio/au_scope.h"
#include "platform/coreaudio/audio_component.h"
#include "platform/coreaudio/audio_unit_component.h"
#include "platform/coreaudio/audio_unit_host.h"
#include "platform/coreaudio/audio_unit_properties.h"
#include "platform/coreaudio/component_base.h"
#include "platform/coreaudio/component_bundle.h"
#include "platform/coreaudio/component_entry_point.h"
#include "platform/coreaudio/component_init_locker.h"
#include "platform/coreaudio/components.h"
#include "platform/coreaudio/core_audio_types.h"
#include "platform/coreaudio/core_foundation.h"
#include "platform/coreaudio/mac_errors.h"
#include "platform/coreaudio/mac_types.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Compares constants from the headers with numbers written out here, using one table and one test
// that walks it. ROW turns a constant into a record of its spelling, its value and the number
// expected, with both numbers widened to 64 bits so that negative error codes and unsigned flags
// share one type. Checking a further constant takes only a new row.
struct Constant {
    // Points at the string literal that ROW makes, so it stays valid for the whole run and nobody
    // has to free it.
    const char* name;
    // Signed and 64 bits wide because it must hold -2147450879 as well as 0x80000000, which is
    // 2147483648 and too large for a signed 32-bit integer.
    std::int64_t value;
    // Written as a plain number in each row, not in terms of another header constant, which could
    // be wrong in the same way and let the comparison pass.
    std::int64_t expected;
};

// The # operator takes the argument as it is spelled, before macro expansion, so a failure names
// the constant even if a header defines it as a macro, while the cast sees its value.
// ROW(paramErr, -50) becomes Constant{"paramErr", static_cast<std::int64_t>(paramErr), -50}.
#define ROW(name, expected) Constant{#name, static_cast<std::int64_t>(name), expected}

// Some rows follow from others: the native packed float flags are 0x1 | 0x8 = 0x9, and the
// canonical ones add 0x20 for non-interleaved, giving 0x29. The large negative codes are 32-bit
// patterns read as signed: badComponentInstance is 0x80008001, so 2147516417 - 4294967296 =
// -2147450879.
const Constant kConstants[] = {
    ROW(noErr, 0),
    ROW(paramErr, -50),
    ROW(memFullErr, -108),
    ROW(badComponentInstance, -2147450879),
    ROW(badComponentSelector, -2147450878),
    ROW(kAudioUnitErr_InvalidProperty, -10879),
    ROW(kAudioUnitErr_InvalidParameter, -10878),
    ROW(kAudioUnitErr_InvalidElement, -10877),
    ROW(kAudioUnitErr_NoConnection, -10876),
    ROW(kAudioUnitErr_FailedInitialization, -10875),
    ROW(kAudioUnitErr_TooManyFramesToProcess, -10874),
    ROW(kAudioUnitErr_InvalidFile, -10871),
    ROW(kAudioUnitErr_FormatNotSupported, -10868),
    ROW(kAudioUnitErr_Uninitialized, -10867),
    ROW(kAudioUnitErr_InvalidScope, -10866),
    ROW(kAudioUnitErr_PropertyNotWritable, -10865),
    ROW(kAudioUnitErr_CannotDoInCurrentContext, -10863),
    ROW(kAudioUnitErr_InvalidPropertyValue, -10851),
    ROW(kAudioUnitErr_PropertyNotInUse, -10850),
    ROW(kAudioUnitErr_Initialized, -10849),
    ROW(kAudioUnitScope_Global, 0),
    ROW(kAudioUnitScope_Input, 1),
    ROW(kAudioUnitScope_Output, 2),
    ROW(kComponentOpenSelect, -1),
    ROW(kComponentCloseSelect, -2),
    ROW(kComponentCanDoSelect, -3),
    ROW(kComponentVersionSelect, -4),
    ROW(kAudioUnitInitializeSelect, 0x1),
    ROW(kAudioUnitUninitializeSelect, 0x2),
    ROW(kAudioUnitGetPropertyInfoSelect, 0x3),
    ROW(kAudioUnitGetPropertySelect, 0x4),
    ROW(kAudioUnitSetPropertySelect, 0x5),
    ROW(kAudioUnitGetParameterSelect, 0x6),
    ROW(kAudioUnitSetParameterSelect, 0x7),
    ROW(kAudioUnitResetSelect, 0x9),
    ROW(kAudioUnitRenderSelect, 0xE),
    ROW(kAudioUnitScheduleParametersSelect, 0x11),
    ROW(kAudioUnitProcessSelect, 0x14),
    ROW(kAudioUnitProperty_ClassInfo, 0),
    ROW(kAudioUnitProperty_SampleRate, 2),
    ROW(kAudioUnitProperty_ParameterList, 3),
    ROW(kAudioUnitProperty_ParameterInfo, 4),
    ROW(kAudioUnitProperty_StreamFormat, 8),
    ROW(kAudioUnitProperty_ElementCount, 11),
    ROW(kAudioUnitProperty_Latency, 12),
    ROW(kAudioUnitProperty_SupportedNumChannels, 13),
    ROW(kAudioUnitProperty_MaximumFramesPerSlice, 14),
    ROW(kAudioUnitProperty_ParameterValueStrings, 16),
    ROW(kAudioUnitProperty_TailTime, 20),
    ROW(kAudioUnitProperty_BypassEffect, 21),
    ROW(kAudioUnitProperty_LastRenderError, 22),
    ROW(kAudioUnitProperty_SetRenderCallback, 23),
    ROW(kAudioUnitProperty_FactoryPresets, 24),
    ROW(kAudioUnitProperty_InPlaceProcessing, 29),
    ROW(kAudioUnitProperty_ElementName, 30),
    ROW(kAudioUnitProperty_PresentPreset, 36),
    ROW(kAudioUnitParameterFlag_CFNameRelease, 0x10),
    ROW(kAudioUnitParameterFlag_HasCFNameString, 0x08000000),
    ROW(kAudioUnitParameterFlag_IsReadable, 0x40000000),
    ROW(kAudioUnitParameterFlag_IsWritable, 0x80000000),
    ROW(kAudioUnitParameterUnit_Generic, 0),
    ROW(kAudioUnitRenderAction_PreRender, 0x4),
    ROW(kAudioUnitRenderAction_PostRender, 0x8),
    ROW(kAudioUnitRenderAction_OutputIsSilence, 0x10),
    ROW(kAudioFormatLinearPCM, 0x6C70636D),
    ROW(kAudioFormatFlagIsFloat, 0x1),
    ROW(kAudioFormatFlagIsPacked, 0x8),
    ROW(kAudioFormatFlagIsNonInterleaved, 0x20),
    ROW(kAudioFormatFlagsNativeFloatPacked, 0x9),
    ROW(kAudioFormatFlagsAudioUnitCanonical, 0x29),
    ROW(kAudioUnitType_Effect, 1635083896),
    ROW(kParameterEvent_Immediate, 1),
    ROW(kParameterEvent_Ramped, 2),
    ROW(kCFStringEncodingUTF8, 0x08000100),
    ROW(kCFNumberSInt32Type, 3),
    ROW(AUBase::kAUDefaultMaxFramesPerSlice, 1156),
};

TEST(CoreAudioInterface, ConstantsHaveTheirPublicValues) {
    // EXPECT lets the loop go on, so one wrong constant does not hide another further down. The
    // name is added because the two numbers alone would not tell which row failed.
    for (const Constant& c : kConstants) EXPECT_EQ(c.value, c.expected) << c.name;
}

}  // namespace
