// Stands in for the audio component interface on this platform: the calls a
// host makes to find, name and open audio components by description. On the
// desktop an audio component is a Component Manager component and an Audio
// Unit instance is a Component Manager instance, so every call here is a thin
// form of a Component Manager call (a host may cast between the two kinds of
// handle, as on macOS).
//
// Finding, describing and naming are plain reads of the registry. [any thread]
// Opening and disposing run the component's open and close. [control thread]
#pragma once

#include <cstddef>

#include "platform/coreaudio/components.h"
#include "platform/coreaudio/core_foundation.h"

#pragma pack(push, 4)
struct AudioComponentDescription {
    OSType componentType;
    OSType componentSubType;
    OSType componentManufacturer;
    UInt32 componentFlags;
    UInt32 componentFlagsMask;
};
#pragma pack(pop)

struct OpaqueAudioComponent;
using AudioComponent = OpaqueAudioComponent*;
using AudioComponentInstance = ComponentInstanceRecord*;

extern "C" {

// The next registered component after `inComponent` (NULL: the first) that
// matches the description: a zero type, subtype or manufacturer matches any,
// and the flags are compared where the mask has bits. NULL when there is none.
// [any thread]
AudioComponent AudioComponentFindNext(AudioComponent inComponent, const AudioComponentDescription* inDesc);
// How many registered components match the description. [any thread]
UInt32 AudioComponentCount(const AudioComponentDescription* inDesc);
// kAudio_ParamError for a NULL component or description. [any thread]
OSStatus AudioComponentGetDescription(AudioComponent component, AudioComponentDescription* description);
// The registered name as a new string, which the caller releases; an empty
// string for a component registered without one. [any thread]
OSStatus AudioComponentCopyName(AudioComponent inComponent, CFStringRef* outName);
// The registered version; for a component registered without one, its answer
// to the version selector, asked of an instance opened for the purpose.
// [control thread]
OSStatus AudioComponentGetVersion(AudioComponent inComponent, UInt32* outVersion);

// Opens an instance as OpenAComponent does, with the open's full 32-bit result.
// [control thread]
OSStatus AudioComponentInstanceNew(AudioComponent inComponent, AudioComponentInstance* outInstance);
// Closes the instance as CloseComponent does; the handle is invalid afterwards,
// whatever the close answered. [control thread]
OSStatus AudioComponentInstanceDispose(AudioComponentInstance inInstance);
// [any thread]
AudioComponent AudioComponentInstanceGetComponent(AudioComponentInstance instance);

}  // extern "C"

static_assert(sizeof(AudioComponentDescription) == 20);
static_assert(offsetof(AudioComponentDescription, componentType) == 0);
static_assert(offsetof(AudioComponentDescription, componentSubType) == 4);
static_assert(offsetof(AudioComponentDescription, componentManufacturer) == 8);
static_assert(offsetof(AudioComponentDescription, componentFlags) == 12);
static_assert(offsetof(AudioComponentDescription, componentFlagsMask) == 16);
