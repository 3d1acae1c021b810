/*
 * Reads an instance's registered description, throwing the status on failure, and answers the
 * close and version selectors.
 */
#include "platform/coreaudio/component_base.h"

AudioComponentDescription ComponentBase::GetComponentDescription() const {
    AudioComponentDescription description{};
    const OSStatus result =
        AudioComponentGetDescription(AudioComponentInstanceGetComponent(mComponentInstance), &description);
    if (result != noErr) throw result;
    return description;
}

OSStatus ComponentBase::ComponentEntryDispatch(ComponentParameters* params, ComponentBase* This) {
    switch (params->what) {
        case kComponentCloseSelect:
            // Runs while the object is still whole; during destruction, virtual calls stop
            // reaching derived classes.
            This->PreDestructor();
            delete This;
            return noErr;
        case kComponentVersionSelect:
            return This->Version();
        default:
            return badComponentSelector;
    }
}
