#include "effect_component.h"

#include "au/ferrowind_entry.h"
#include "au_host.h"

namespace ferrowind::testing {

Component effectComponent() {
    static const Component component = [] {
        const AudioComponentDescription& d = builtBundleInfo().components.at(0).description;
        ComponentDescription description{d.componentType, d.componentSubType, d.componentManufacturer, 0, 0};
        return RegisterComponent(&description, reinterpret_cast<ComponentRoutineUPP>(&FerrowindEntry), 0, nullptr,
                                 nullptr, nullptr);
    }();
    return component;
}

}  // namespace ferrowind::testing
