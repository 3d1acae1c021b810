// Stands in for the Core Audio SDK's scope class on this platform: the
// elements of one scope (global, input or output), made once when the unit
// creates its elements and kept until it is destroyed.
#pragma once

#include <memory>
#include <vector>

#include "platform/coreaudio/au_element.h"

// What makes the elements of a scope; the unit decides their kind.
class AUElementCreator {
public:
    virtual ~AUElementCreator() = default;
    // [control thread]
    virtual AUElement* CreateElement(AudioUnitScope scope, AudioUnitElement element) = 0;
};

class AUScope {
public:
    explicit AUScope(AudioUnitScope scope) : mScope(scope) {}

    AudioUnitScope GetScope() const { return mScope; }

    // [control thread] Creates `count` elements through the creator.
    void Initialize(AUElementCreator* creator, UInt32 count);

    UInt32 GetNumberOfElements() const { return static_cast<UInt32>(mElements.size()); }
    // [any thread] NULL when there is no such element.
    AUElement* GetElement(AudioUnitElement element) const {
        return element < mElements.size() ? mElements[element].get() : nullptr;
    }
    // [any thread] Throws kAudioUnitErr_InvalidElement when there is no such element.
    AUElement* SafeGetElement(AudioUnitElement element) const {
        AUElement* e = GetElement(element);
        if (e == nullptr) throw kAudioUnitErr_InvalidElement;
        return e;
    }
    AUIOElement* GetIOElement(AudioUnitElement element) const {
        return static_cast<AUIOElement*>(SafeGetElement(element));
    }

private:
    AudioUnitScope mScope;
    std::vector<std::unique_ptr<AUElement>> mElements;
};
