// Part of this platform's stand-in Component Manager: how the host side builds
// a call record (the selector, the instance and the arguments in their slots,
// each slot zeroed first) for the Component Manager and the Audio Unit host
// calls. [the thread of the call it makes]
#pragma once

#include <cstddef>

#include "platform/coreaudio/components.h"

template <class... Args>
ComponentResult CallComponentSelector(ComponentInstance instance, SInt16 selector, Args... args) {
    constexpr int count = static_cast<int>(sizeof...(Args));
    constexpr int slots = count + 1;
    alignas(8) unsigned char storage[ComponentParametersSize(slots)] = {};
    auto* record = reinterpret_cast<ComponentParameters*>(storage);
    record->flags = 0;
    record->paramSize = static_cast<UInt8>(count * sizeof(long));  // read by no dispatcher
    record->what = selector;
    SetComponentParameterAt(record, ComponentInstanceSlot(count), instance);
    int index = 0;
    (SetComponentParameterAt(record, ComponentArgumentSlot(index++, count), args), ...);
    return CallComponentWithRecord(instance, record);
}
