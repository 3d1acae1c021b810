// The Component Manager stand-in: registered components, instance records with
// their storage, and the open, close, version and can-do calls.
#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/coreaudio/audio_component.h"
#include "platform/coreaudio/component_call.h"

// The first field tells a component from an instance handed in its place.
struct OpaqueAudioComponent {
    UInt32 kind;
};

struct ComponentRecord : OpaqueAudioComponent {
    ComponentDescription description;
    ComponentRoutineUPP entry;
    long instances;  // open instance records; guarded by the registry lock
};

struct ComponentInstanceRecord {
    UInt32 kind;
    ComponentRecord* component;
    Handle storage;
};

namespace {

constexpr UInt32 kComponentKind = FourCharCodeOf("comp");
constexpr UInt32 kInstanceKind = FourCharCodeOf("inst");

std::mutex& registryLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::unique_ptr<ComponentRecord>>& registry() {
    static std::vector<std::unique_ptr<ComponentRecord>> components;
    return components;
}

bool matches(const ComponentDescription& have, const ComponentDescription& want) {
    return (want.componentType == 0 || want.componentType == have.componentType) &&
           (want.componentSubType == 0 || want.componentSubType == have.componentSubType) &&
           (want.componentManufacturer == 0 || want.componentManufacturer == have.componentManufacturer);
}

ComponentRecord* componentOf(Component component) {
    if (component == nullptr) return nullptr;
    if (component->kind == kComponentKind) return component;
    // An instance handed in place of its component.
    auto* instance = reinterpret_cast<ComponentInstanceRecord*>(component);
    return instance->kind == kInstanceKind ? instance->component : nullptr;
}

}  // namespace

extern "C" {

void SetComponentInstanceStorage(ComponentInstance instance, Handle storage) {
    if (instance != nullptr) instance->storage = storage;
}

Handle GetComponentInstanceStorage(ComponentInstance instance) { return instance ? instance->storage : nullptr; }

OSErr GetComponentInfo(Component component, ComponentDescription* description, Handle, Handle, Handle) {
    ComponentRecord* record = componentOf(component);
    if (record == nullptr) return static_cast<OSErr>(invalidComponentID);
    if (description != nullptr) *description = record->description;
    return noErr;
}

AudioComponent AudioComponentInstanceGetComponent(AudioComponentInstance instance) {
    return instance ? instance->component : nullptr;
}

OSStatus AudioComponentGetDescription(AudioComponent component, AudioComponentDescription* description) {
    if (component == nullptr || description == nullptr || component->kind != kComponentKind) return kAudio_ParamError;
    const ComponentDescription& d = static_cast<ComponentRecord*>(component)->description;
    *description = AudioComponentDescription{d.componentType, d.componentSubType, d.componentManufacturer,
                                             d.componentFlags, d.componentFlagsMask};
    return noErr;
}

Component RegisterComponent(ComponentDescription* description, ComponentRoutineUPP entry, SInt16, Handle, Handle,
                            Handle) {
    if (description == nullptr || entry == nullptr) return nullptr;
    try {
        auto record = std::make_unique<ComponentRecord>();
        record->kind = kComponentKind;
        record->description = *description;
        record->entry = entry;
        record->instances = 0;
        std::lock_guard<std::mutex> lock(registryLock());
        registry().push_back(std::move(record));
        return registry().back().get();
    } catch (...) {
        return nullptr;
    }
}

OSErr UnregisterComponent(Component component) {
    std::lock_guard<std::mutex> lock(registryLock());
    auto& components = registry();
    auto it = std::find_if(components.begin(), components.end(), [&](const auto& c) { return c.get() == component; });
    if (it == components.end()) return static_cast<OSErr>(invalidComponentID);
    if ((*it)->instances > 0) return static_cast<OSErr>(validInstancesExist);
    components.erase(it);
    return noErr;
}

Component FindNextComponent(Component after, ComponentDescription* looking) {
    if (looking == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(registryLock());
    bool passed = after == nullptr;
    for (const auto& c : registry()) {
        if (!passed) {
            passed = c.get() == after;
            continue;
        }
        if (matches(c->description, *looking)) return c.get();
    }
    return nullptr;
}

ComponentInstance CreateComponentInstanceRecord(Component component) {
    ComponentRecord* record = componentOf(component);
    if (record == nullptr) return nullptr;
    auto* instance = new (std::nothrow) ComponentInstanceRecord{kInstanceKind, record, nullptr};
    if (instance != nullptr) {
        std::lock_guard<std::mutex> lock(registryLock());
        ++record->instances;
    }
    return instance;
}

void DisposeComponentInstanceRecord(ComponentInstance instance) {
    if (instance == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(registryLock());
        --instance->component->instances;
    }
    instance->kind = 0;
    delete instance;
}

ComponentRoutineUPP GetComponentEntry(Component component) {
    ComponentRecord* record = componentOf(component);
    return record ? record->entry : nullptr;
}

// A component's entry takes the instance storage as whatever the component
// stored there (the effect takes its own object's type), while the Component
// Manager holds every entry as one routine type: the two agree at the binary
// level, not in C++ types, so clang's function-type check is off for this call.
#if defined(__clang__)
__attribute__((no_sanitize("function")))
#endif
ComponentResult CallComponentWithRecord(ComponentInstance instance, ComponentParameters* record) {
    if (instance == nullptr || instance->kind != kInstanceKind) return badComponentInstance;
    return instance->component->entry(record, instance->storage);
}

OSErr OpenAComponent(Component component, ComponentInstance* out) {
    if (out == nullptr) return static_cast<OSErr>(paramErr);
    *out = nullptr;
    if (componentOf(component) == nullptr) return static_cast<OSErr>(invalidComponentID);
    ComponentInstance instance = CreateComponentInstanceRecord(component);
    if (instance == nullptr) return static_cast<OSErr>(memFullErr);
    const ComponentResult result = CallComponentSelector(instance, kComponentOpenSelect);
    if (result != noErr) {
        DisposeComponentInstanceRecord(instance);
        return static_cast<OSErr>(result);
    }
    *out = instance;
    return noErr;
}

OSErr CloseComponent(ComponentInstance instance) {
    if (instance == nullptr || instance->kind != kInstanceKind) return static_cast<OSErr>(badComponentInstance);
    const ComponentResult result = CallComponentSelector(instance, kComponentCloseSelect);
    DisposeComponentInstanceRecord(instance);
    return static_cast<OSErr>(result);
}

SInt32 GetComponentVersion(ComponentInstance instance) {
    return CallComponentSelector(instance, kComponentVersionSelect);
}

ComponentResult ComponentFunctionImplemented(ComponentInstance instance, SInt16 selector) {
    return CallComponentSelector(instance, kComponentCanDoSelect, selector);
}

}  // extern "C"
