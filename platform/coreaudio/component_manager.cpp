// The Component Manager stand-in: registered components, instance records with
// their storage, and the open, close, version and can-do calls; and the audio
// component calls, which are the same operations under their desktop names.
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/coreaudio/audio_component.h"
#include "platform/coreaudio/component_call.h"
#include "platform/coreaudio/component_registry.h"

// One registered component. A host holds it as a Component or as an
// AudioComponent: the two handles are the same record. The first field tells
// a component from an instance handed in its place.
struct OpaqueAudioComponent {
    UInt32 kind;
    ComponentDescription description;
    ComponentRoutineUPP entry;
    std::string name;
    // Empty when the registration gave none; AudioComponentGetVersion then has to open an instance
    // and ask it.
    std::optional<UInt32> version;
    void* library;   // a bundle's library, owned here
    long instances;  // open instance records; guarded by the registry lock
};

// Adds no fields, so a pointer converts between the two handle types and still names the same
// record.
struct ComponentRecord : OpaqueAudioComponent {};

// The component pointer does not own its target. The component's instances count keeps it
// registered, and so alive, while this record exists. storage stays null until the component's
// entry sets it.
struct ComponentInstanceRecord {
    UInt32 kind;
    ComponentRecord* component;
    Handle storage;
};

namespace {

constexpr UInt32 kComponentKind = FourCharCodeOf("comp");
constexpr UInt32 kInstanceKind = FourCharCodeOf("inst");

// A local static is built on first use, so registration also works from another file's static
// constructor. The mutex is not recursive: code that holds it must not call a function that takes
// it again.
std::mutex& registryLock() {
    static std::mutex lock;
    return lock;
}

// Read or change the list only with registryLock() held. Each record has its own allocation, so
// the handles given to hosts stay valid when the vector grows or another record is erased.
std::vector<std::unique_ptr<ComponentRecord>>& registry() {
    static std::vector<std::unique_ptr<ComponentRecord>> components;
    return components;
}

// Only the mask of the description looked for counts; the registered one's mask is ignored. With
// wanted flags 0b0101 and mask 0b0100, a component with flags 0b0110 matches, since bit 2 is set
// in both and the other bits are masked out. A mask of 0 accepts whatever flags the component has.
bool matches(const ComponentDescription& have, const ComponentDescription& want) {
    const UInt32 mask = want.componentFlagsMask;
    return (want.componentType == 0 || want.componentType == have.componentType) &&
           (want.componentSubType == 0 || want.componentSubType == have.componentSubType) &&
           (want.componentManufacturer == 0 || want.componentManufacturer == have.componentManufacturer) &&
           (have.componentFlags & mask) == (want.componentFlags & mask);
}

// Converted so that the audio component calls search through the same matches() as the older ones.
ComponentDescription componentDescription(const AudioComponentDescription& d) {
    return {d.componentType, d.componentSubType, d.componentManufacturer, d.componentFlags, d.componentFlagsMask};
}

// Both records start with their kind.
UInt32 kindOf(const void* handle) {
    UInt32 kind;
    std::memcpy(&kind, handle, sizeof kind);
    return kind;
}

ComponentRecord* componentOf(void* handle) {
    if (handle == nullptr) return nullptr;
    // The kind is read before the handle is cast, because the type behind it is not yet known. A
    // handle with neither kind gives null, but it must still point at readable memory.
    const UInt32 kind = kindOf(handle);
    if (kind == kComponentKind) return static_cast<ComponentRecord*>(handle);
    // An instance handed in place of its component.
    return kind == kInstanceKind ? static_cast<ComponentInstanceRecord*>(handle)->component : nullptr;
}

// A component itself, not an instance in its place.
ComponentRecord* componentOnly(AudioComponent component) {
    return component != nullptr && kindOf(component) == kComponentKind ? static_cast<ComponentRecord*>(component)
                                                                        : nullptr;
}

bool isInstance(ComponentInstance instance) { return instance != nullptr && kindOf(instance) == kInstanceKind; }

// Skips records up to and including `after`, then returns the first match. With A, B and C
// registered, all matching, and `after` = B, the loop passes over A, sets passed at B and returns
// C. A handle that is not in the list never sets passed, so the search ends with null.
ComponentRecord* findNext(const OpaqueAudioComponent* after, const ComponentDescription& looking) {
    std::lock_guard<std::mutex> lock(registryLock());
    bool passed = after == nullptr;
    for (const auto& c : registry()) {
        if (!passed) {
            passed = c.get() == after;
            continue;
        }
        if (matches(c->description, looking)) return c.get();
    }
    return nullptr;
}

OSStatus openInstance(ComponentRecord* component, ComponentInstance* out) {
    if (out == nullptr) return paramErr;
    *out = nullptr;
    if (component == nullptr) return invalidComponentID;
    // The record has to exist before the entry runs, because the open selector stores the
    // component's object in it.
    ComponentInstance instance = CreateComponentInstanceRecord(component);
    if (instance == nullptr) return memFullErr;
    // The registry lock is not held here, so the component may call back into the registry while
    // it opens.
    const ComponentResult result = CallComponentSelector(instance, kComponentOpenSelect);
    if (result != noErr) {
        // No close selector follows a failed open. The entry must have undone its own work by now,
        // as ComponentEntryPoint does by deleting the object it built.
        DisposeComponentInstanceRecord(instance);
        return result;
    }
    *out = instance;
    return noErr;
}

OSStatus closeInstance(ComponentInstance instance) {
    if (!isInstance(instance)) return badComponentInstance;
    const ComponentResult result = CallComponentSelector(instance, kComponentCloseSelect);
    // The record goes whatever the component answered, so the instance must not be used again even
    // when an error is returned.
    DisposeComponentInstanceRecord(instance);
    return result;
}

}  // namespace

// Does not look for duplicates: registering the same description twice makes two records, found
// one after the other. If allocation fails the half-built record is freed, but its library is only
// a raw pointer there and is not closed.
Component RegisterComponentRecord(const ComponentRegistration& registration) {
    if (registration.entry == nullptr) return nullptr;
    try {
        auto record = std::make_unique<ComponentRecord>();
        record->kind = kComponentKind;
        record->description = registration.description;
        record->entry = registration.entry;
        record->name = registration.name;
        record->version = registration.version;
        record->library = registration.library;
        record->instances = 0;
        std::lock_guard<std::mutex> lock(registryLock());
        registry().push_back(std::move(record));
        return registry().back().get();
    } catch (...) {
        return nullptr;
    }
}

extern "C" {

void SetComponentInstanceStorage(ComponentInstance instance, Handle storage) {
    if (instance != nullptr) instance->storage = storage;
}

Handle GetComponentInstanceStorage(ComponentInstance instance) { return instance ? instance->storage : nullptr; }

// The name, info and icon handles are accepted but not filled in; only the description is
// answered, and a null one merely tests the component.
OSErr GetComponentInfo(Component component, ComponentDescription* description, Handle, Handle, Handle) {
    ComponentRecord* record = componentOf(component);
    if (record == nullptr) return static_cast<OSErr>(invalidComponentID);
    if (description != nullptr) *description = record->description;
    return noErr;
}

Component RegisterComponent(ComponentDescription* description, ComponentRoutineUPP entry, SInt16, Handle name, Handle,
                            Handle) {
    if (description == nullptr || entry == nullptr) return nullptr;
    try {
        ComponentRegistration registration;
        registration.description = *description;
        registration.entry = entry;
        // The first byte is the length: 3, 'A', 'B', 'C' gives "ABC". Reading it as unsigned char
        // lets lengths from 128 to 255 through without turning negative. Both the handle and the
        // pointer it holds may be null, which leaves the name empty.
        if (name != nullptr && *name != nullptr)
            registration.name.assign(*name + 1, static_cast<unsigned char>((*name)[0]));
        return RegisterComponentRecord(registration);
    } catch (...) {
        return nullptr;
    }
}

// Finds the record by comparing addresses and does not read through the handle, so one already
// unregistered is answered with invalidComponentID. An instance is not accepted in the component's
// place here.
OSErr UnregisterComponent(Component component) {
    void* library = nullptr;
    {
        std::lock_guard<std::mutex> lock(registryLock());
        auto& components = registry();
        auto it =
            std::find_if(components.begin(), components.end(), [&](const auto& c) { return c.get() == component; });
        if (it == components.end()) return static_cast<OSErr>(invalidComponentID);
        if ((*it)->instances > 0) return static_cast<OSErr>(validInstancesExist);
        library = (*it)->library;
        components.erase(it);
    }
    // Closed after the lock is released: unloading can run the library's destructors, and one that
    // called into the registry would otherwise deadlock. The record is already gone, so no search
    // can find an entry in unloaded code.
    if (library != nullptr) dlclose(library);
    return noErr;
}

Component FindNextComponent(Component after, ComponentDescription* looking) {
    if (looking == nullptr) return nullptr;
    return findNext(after, *looking);
}

// Given an instance, makes another one of the same component. The count rises only once the record
// is allocated, so a failure leaves nothing to undo.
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

// Frees the record without calling the component, so a host that builds its own call records must
// send the close selector first. Apart from null the handle is not checked: it must be a live
// instance, passed once, or the count goes wrong.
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
    // The entry runs on the caller's thread with no registry lock held, so calls into different
    // instances do not wait for each other here.
    if (!isInstance(instance)) return badComponentInstance;
    return instance->component->entry(record, instance->storage);
}

// Also accepts an instance in the component's place, which AudioComponentInstanceNew refuses.
OSErr OpenAComponent(Component component, ComponentInstance* out) {
    return static_cast<OSErr>(openInstance(componentOf(component), out));
}

OSErr CloseComponent(ComponentInstance instance) { return static_cast<OSErr>(closeInstance(instance)); }

// A bad instance yields badComponentInstance through the same return value as a version, so check
// the instance beforehand.
SInt32 GetComponentVersion(ComponentInstance instance) {
    return CallComponentSelector(instance, kComponentVersionSelect);
}

ComponentResult ComponentFunctionImplemented(ComponentInstance instance, SInt16 selector) {
    // The selector asked about travels as the single argument: on x86-64 it sits in slot 1 after
    // the instance, on i386 in slot 0 before it.
    return CallComponentSelector(instance, kComponentCanDoSelect, selector);
}

AudioComponent AudioComponentFindNext(AudioComponent inComponent, const AudioComponentDescription* inDesc) {
    if (inDesc == nullptr) return nullptr;
    return findNext(inComponent, componentDescription(*inDesc));
}

// Counts under one hold of the lock; the number can be out of date as soon as another thread
// registers or unregisters.
UInt32 AudioComponentCount(const AudioComponentDescription* inDesc) {
    if (inDesc == nullptr) return 0;
    const ComponentDescription looking = componentDescription(*inDesc);
    std::lock_guard<std::mutex> lock(registryLock());
    return static_cast<UInt32>(std::count_if(registry().begin(), registry().end(),
                                             [&](const auto& c) { return matches(c->description, looking); }));
}

// Takes a component only; an instance is refused here, while GetComponentInfo accepts one.
OSStatus AudioComponentGetDescription(AudioComponent component, AudioComponentDescription* description) {
    const ComponentRecord* record = componentOnly(component);
    if (record == nullptr || description == nullptr) return kAudio_ParamError;
    const ComponentDescription& d = record->description;
    *description = AudioComponentDescription{d.componentType, d.componentSubType, d.componentManufacturer,
                                             d.componentFlags, d.componentFlagsMask};
    return noErr;
}

// On success the caller owns the string and has to CFRelease it; on a failed conversion *outName
// is null.
OSStatus AudioComponentCopyName(AudioComponent inComponent, CFStringRef* outName) {
    const ComponentRecord* record = componentOnly(inComponent);
    if (record == nullptr || outName == nullptr) return kAudio_ParamError;
    *outName = CFStringCreateWithCString(kCFAllocatorDefault, record->name.c_str(), kCFStringEncodingUTF8);
    // The registry keeps any bytes it is given; only UTF-8 makes a string.
    return *outName != nullptr ? noErr : kAudio_ParamError;
}

OSStatus AudioComponentGetVersion(AudioComponent inComponent, UInt32* outVersion) {
    ComponentRecord* record = componentOnly(inComponent);
    if (record == nullptr || outVersion == nullptr) return kAudio_ParamError;
    // A registered version is answered without running any component code.
    if (record->version) {
        *outVersion = *record->version;
        return noErr;
    }
    // Otherwise a temporary instance is opened just to ask. If it does not open, its error is
    // returned and *outVersion is left alone.
    ComponentInstance instance = nullptr;
    if (const OSStatus r = openInstance(record, &instance); r != noErr) return r;
    *outVersion = static_cast<UInt32>(GetComponentVersion(instance));
    // The close result is dropped, since the version has already been read.
    closeInstance(instance);
    return noErr;
}

OSStatus AudioComponentInstanceNew(AudioComponent inComponent, AudioComponentInstance* outInstance) {
    if (outInstance == nullptr) return kAudio_ParamError;
    // Anything but a component becomes null here and comes back as invalidComponentID, with
    // *outInstance set to null.
    return openInstance(componentOnly(inComponent), outInstance);
}

OSStatus AudioComponentInstanceDispose(AudioComponentInstance inInstance) { return closeInstance(inInstance); }

AudioComponent AudioComponentInstanceGetComponent(AudioComponentInstance instance) {
    return isInstance(instance) ? instance->component : nullptr;
}

}  // extern "C"
