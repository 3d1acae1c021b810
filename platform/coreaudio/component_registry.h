// Part of this platform's stand-in Component Manager, inside its library: how
// a component found in a bundle is registered with the name and version its
// Info.plist gives and with the library that holds its entry, which the
// registry then owns. [control thread]
#pragma once

#include <optional>
#include <string>

#include "platform/coreaudio/components.h"

struct ComponentRegistration {
    ComponentDescription description{};
    ComponentRoutineUPP entry = nullptr;
    std::string name;
    std::optional<UInt32> version;  // none: the component's version selector answers
    void* library = nullptr;        // dlclose'd when the component is unregistered
};

// NULL when there is no entry or no memory; the library is then still the caller's.
Component RegisterComponentRecord(const ComponentRegistration& registration);
