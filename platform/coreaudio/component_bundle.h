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

// Reads the Info.plist, loads the bundle's library and registers its first
// component with the entry the plist names. The library stays loaded; its
// handle is returned for the host to unload after closing every instance.
OSStatus RegisterComponentBundle(const std::string& bundlePath, Component& component, void*& library);
