// The bundle's only export: the Component Manager entry of the effect.
#include "au/ferrowind_entry.h"

#include "au/ferrowind.h"
#include "platform/coreaudio/component_entry_point.h"

extern "C" __attribute__((visibility("default"))) OSStatus FerrowindEntry(ComponentParameters* params,
                                                                         ferrowind::au::Ferrowind* obj) {
    return ComponentEntryPoint<ferrowind::au::Ferrowind>::Dispatch(params, obj);
}
