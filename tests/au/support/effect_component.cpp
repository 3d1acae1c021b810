#include "effect_component.h"

#include <string>

#include "au/ferrowind_entry.h"
#include "au_host.h"

namespace ferrowind::testing {

Component effectComponentRecord() {
    static const Component component = [] {
        const AudioComponentPlistEntry& entry = builtBundleInfo().components.at(0);
        const AudioComponentDescription& d = entry.description;
        ComponentDescription description{d.componentType, d.componentSubType, d.componentManufacturer, 0, 0};
        // The name as the Component Manager takes it: a Pascal string in a handle.
        std::string pascal(1, static_cast<char>(entry.name.size()));
        pascal += entry.name;
        char* text = pascal.data();
        return RegisterComponent(&description, reinterpret_cast<ComponentRoutineUPP>(&FerrowindEntry), 0, &text,
                                 nullptr, nullptr);
    }();
    return component;
}

// A desktop host casts between the two handles of one component.
AudioComponent effectComponent() { return reinterpret_cast<AudioComponent>(effectComponentRecord()); }

}  // namespace ferrowind::testing
