// Particular to this platform: how its Component Manager finds the audio
// components of a bundle directory (NAME.component/Contents/Info.plist and the
// library Contents/MacOS/<CFBundleExecutable>), as macOS does when it scans
// the plug-in folders. [control thread]
#pragma once

#include <string>
#include <vector>

#include "platform/coreaudio/audio_component.h"

// One entry of the Info.plist's AudioComponents array.
struct AudioComponentPlistEntry {
    AudioComponentDescription description{};
    std::string name;
    std::string factoryFunction;  // the exported entry's name
    UInt32 version = 0;
};

struct ComponentBundleInfo {
    std::string executable;  // CFBundleExecutable
    std::vector<AudioComponentPlistEntry> components;
};

// Reads the bundle's Info.plist. kAudio_FileNotFoundError when it cannot be
// read, kAudioUnitErr_InvalidFile (-10871) when it is not a usable component list.
OSStatus ReadComponentBundleInfo(const std::string& bundlePath, ComponentBundleInfo& info);

extern "C" {

// Reads the bundle's Info.plist, loads its library and registers its first
// component with the entry, name and version the plist gives; hosts then find
// it with AudioComponentFindNext. The Component Manager keeps the library
// loaded until the component is unregistered (UnregisterComponent, given the
// component as a Component). Errors: kAudio_ParamError for a NULL argument,
// those of ReadComponentBundleInfo, unresolvedComponentDLLErr when the library
// or its entry cannot be loaded, memFullErr; nothing is registered then.
// [control thread]
OSStatus RegisterComponentBundle(const char* bundlePath, AudioComponent* outComponent);

}  // extern "C"
