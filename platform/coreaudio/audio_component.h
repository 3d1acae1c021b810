// Stands in for the audio component interface on this platform: the
// description of a registered audio component and how an instance finds it.
// On the desktop an Audio Unit instance is a Component Manager instance.
// [any thread]
#pragma once

#include <cstddef>

#include "platform/coreaudio/components.h"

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
AudioComponent AudioComponentInstanceGetComponent(AudioComponentInstance instance);
// kAudio_ParamError for a NULL component or description.
OSStatus AudioComponentGetDescription(AudioComponent component, AudioComponentDescription* description);
}

static_assert(sizeof(AudioComponentDescription) == 20);
static_assert(offsetof(AudioComponentDescription, componentType) == 0);
static_assert(offsetof(AudioComponentDescription, componentSubType) == 4);
static_assert(offsetof(AudioComponentDescription, componentManufacturer) == 8);
static_assert(offsetof(AudioComponentDescription, componentFlags) == 12);
static_assert(offsetof(AudioComponentDescription, componentFlagsMask) == 16);
