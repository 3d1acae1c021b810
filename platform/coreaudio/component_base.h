// Stands in for the Core Audio SDK's component base class on this platform:
// the object a component instance's storage points at, with the component
// selectors every component serves (close, version).
#pragma once

#include "platform/coreaudio/audio_component.h"

class ComponentBase {
public:
    // [control thread] Called only from the open path of the entry, under the open lock.
    explicit ComponentBase(AudioComponentInstance inInstance) : mComponentInstance(inInstance) {}
    virtual ~ComponentBase() = default;
    ComponentBase(const ComponentBase&) = delete;
    ComponentBase& operator=(const ComponentBase&) = delete;

    // [control thread] Right after construction, still under the open lock.
    virtual void PostConstructor() {}
    // [control thread] Right before the close deletes the object.
    virtual void PreDestructor() {}
    // [control thread] The answer to the version selector.
    virtual ComponentResult Version() { return 0x00000001; }

    AudioComponentInstance GetComponentInstance() const { return mComponentInstance; }
    // [any thread] The description the component was registered with, read
    // from the Component Manager; throws its result code if it has none.
    AudioComponentDescription GetComponentDescription() const;

    // Serves close and version; badComponentSelector for anything else.
    static OSStatus ComponentEntryDispatch(ComponentParameters* params, ComponentBase* This);

protected:
    AudioComponentInstance mComponentInstance;
};
