// Stands in for the Core Audio SDK's component entry template on this
// platform: the open path (construct the object under the open lock and store
// it as the instance's storage) and the guard that turns every error thrown
// underneath into a result code, so that nothing escapes to the host.
#pragma once

#include <new>

#include "platform/coreaudio/audio_component.h"
#include "platform/coreaudio/component_init_locker.h"

// The result code for the exception being handled: out of memory is
// memFullErr, a thrown OSStatus or OSErr is its own value, anything else -1.
inline OSStatus ComponentResultForCurrentException() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return memFullErr;
    } catch (OSStatus code) {
        return code;
    } catch (OSErr code) {
        return code;
    } catch (...) {
        return -1;
    }
}

template <class Class>
class ComponentEntryPoint {
public:
    // [control thread for every selector but render and schedule-parameters]
    // `obj` is what an earlier open stored for this instance.
    static OSStatus Dispatch(ComponentParameters* params, Class* obj) {
        try {
            if (params->what == kComponentOpenSelect) return Open(params);
            if (obj == nullptr) return kAudio_ParamError;
            return Class::ComponentEntryDispatch(params, obj);
        } catch (...) {
            return ComponentResultForCurrentException();
        }
    }

private:
    static OSStatus Open(ComponentParameters* params) {
        ComponentInitLocker lock;
        const auto instance = ComponentParameterAt<AudioComponentInstance>(params, 0);
        // A constructor that throws has its memory released by the new-expression.
        Class* object = new Class(instance);
        try {
            object->PostConstructor();
            SetComponentInstanceStorage(instance, reinterpret_cast<Handle>(object));
        } catch (...) {
            delete object;
            throw;
        }
        return noErr;
    }
};
