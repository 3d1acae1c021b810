// Stands in for the Component Manager (CoreServices) on this platform: how a
// host reaches a component's entry with a call record, the component selectors,
// instance storage, and registering and opening components.
//
// Registration, opening and closing run on a host's control threads; the
// Component Manager serializes them with its own lock. The storage calls are
// plain reads and writes of the instance record. [any thread]
#pragma once

#include <cstddef>
#include <cstring>

#include "platform/coreaudio/mac_errors.h"
#include "platform/coreaudio/mac_types.h"

struct ComponentRecord;
struct ComponentInstanceRecord;
using Component = ComponentRecord*;
using ComponentInstance = ComponentInstanceRecord*;
using ComponentResult = SInt32;

#pragma pack(push, 2)

struct ComponentDescription {
    OSType componentType;
    OSType componentSubType;
    OSType componentManufacturer;
    UInt32 componentFlags;
    UInt32 componentFlagsMask;
};

// One call into a component: the selector, then one pointer-sized slot per
// argument. Declared with one slot; callers allocate room for all of theirs.
struct ComponentParameters {
    UInt8 flags;
    UInt8 paramSize;
    SInt16 what;
#if defined(__LP64__)
    UInt32 padding;
#endif
    long params[1];
};

#pragma pack(pop)

// Where the slots are. On x86-64 slot 0 holds the instance and argument i sits
// in slot i + 1; on i386 the arguments come in reverse order with the instance
// last. The open call has the instance alone, in slot 0, on both.
constexpr int ComponentArgumentSlot(int index, int count) {
#if defined(__LP64__)
    (void)count;
    return index + 1;
#else
    return count - 1 - index;
#endif
}
constexpr int ComponentInstanceSlot(int count) {
#if defined(__LP64__)
    (void)count;
    return 0;
#else
    return count;
#endif
}

// Bytes of a record with `slots` slots.
constexpr std::size_t ComponentParametersSize(int slots) {
    return offsetof(ComponentParameters, params) + sizeof(long) * static_cast<std::size_t>(slots < 1 ? 1 : slots);
}

// Reads slot `slot` as a T: a 32-bit value sits in the slot's first four bytes.
template <class T>
T ComponentParameterAt(const ComponentParameters* record, int slot) {
    static_assert(sizeof(T) <= sizeof(long));
    T value;
    std::memcpy(&value,
                reinterpret_cast<const char*>(record) + offsetof(ComponentParameters, params) +
                    sizeof(long) * static_cast<std::size_t>(slot),
                sizeof(T));
    return value;
}

// Writes a T into slot `slot`, zeroing the rest of the slot.
template <class T>
void SetComponentParameterAt(ComponentParameters* record, int slot, T value) {
    static_assert(sizeof(T) <= sizeof(long));
    char* at = reinterpret_cast<char*>(record) + offsetof(ComponentParameters, params) +
               sizeof(long) * static_cast<std::size_t>(slot);
    std::memset(at, 0, sizeof(long));
    std::memcpy(at, &value, sizeof(T));
}

using ComponentRoutineProcPtr = ComponentResult (*)(ComponentParameters* params, Handle componentStorage);
using ComponentRoutineUPP = ComponentRoutineProcPtr;

inline constexpr SInt16 kComponentOpenSelect = -1;
inline constexpr SInt16 kComponentCloseSelect = -2;
inline constexpr SInt16 kComponentCanDoSelect = -3;
inline constexpr SInt16 kComponentVersionSelect = -4;
inline constexpr SInt16 kComponentRegisterSelect = -5;
inline constexpr SInt16 kComponentTargetSelect = -6;
inline constexpr SInt16 kComponentUnregisterSelect = -7;
inline constexpr SInt16 kComponentGetMPWorkFunctionSelect = -8;
inline constexpr SInt16 kComponentExecuteWiredActionSelect = -9;
inline constexpr SInt16 kComponentGetPublicResourceSelect = -10;

inline constexpr OSType kAppleManufacturer = FourCharCodeOf("appl");
inline constexpr OSType kAnyComponentType = 0;
inline constexpr OSType kAnyComponentSubType = 0;
inline constexpr OSType kAnyComponentManufacturer = 0;
inline constexpr UInt32 cmpThreadSafe = 1u << 28;
inline constexpr UInt32 cmpIsMissing = 1u << 29;
inline constexpr UInt32 cmpWantsRegisterMessage = 1u << 31;
inline constexpr SInt16 platformIA32NativeEntryPoint = 6;
inline constexpr SInt16 platformX86_64NativeEntryPoint = 8;

extern "C" {

// Component side.
void SetComponentInstanceStorage(ComponentInstance instance, Handle storage);
Handle GetComponentInstanceStorage(ComponentInstance instance);
// Accepts a component, or an instance given in its place.
OSErr GetComponentInfo(Component component, ComponentDescription* description, Handle name, Handle info,
                       Handle icon);

// Host side. A component is registered with its description and entry; opening
// makes an instance record and calls the entry with the open selector.
// `name`, when not NULL, holds a Pascal string (a length byte, then the text).
Component RegisterComponent(ComponentDescription* description, ComponentRoutineUPP entry, SInt16 global,
                            Handle name, Handle info, Handle icon);
// validInstancesExist while instances are open; a component registered from a
// bundle has its library unloaded.
OSErr UnregisterComponent(Component component);
// The next registered component after `after` (NULL: the first) matching the
// description: zero type, subtype or manufacturer fields match anything, and
// the flags are compared where the mask has bits.
Component FindNextComponent(Component after, ComponentDescription* looking);
OSErr OpenAComponent(Component component, ComponentInstance* instance);
OSErr CloseComponent(ComponentInstance instance);
// The component's answer to the version selector.
SInt32 GetComponentVersion(ComponentInstance instance);
// The component's answer to the can-do selector for `selector`.
ComponentResult ComponentFunctionImplemented(ComponentInstance instance, SInt16 selector);

// Particular to this platform: calls the instance's entry with `record` and the
// instance's storage, and the bookkeeping behind OpenAComponent, for a host
// that builds the open record itself (a new instance record has no storage).
ComponentResult CallComponentWithRecord(ComponentInstance instance, ComponentParameters* record);
ComponentInstance CreateComponentInstanceRecord(Component component);
void DisposeComponentInstanceRecord(ComponentInstance instance);
ComponentRoutineUPP GetComponentEntry(Component component);

}  // extern "C"

static_assert(sizeof(ComponentDescription) == 20);
static_assert(offsetof(ComponentDescription, componentType) == 0);
static_assert(offsetof(ComponentDescription, componentSubType) == 4);
static_assert(offsetof(ComponentDescription, componentManufacturer) == 8);
static_assert(offsetof(ComponentDescription, componentFlags) == 12);
static_assert(offsetof(ComponentDescription, componentFlagsMask) == 16);

#if defined(__x86_64__)
static_assert(sizeof(ComponentParameters) == 16);
static_assert(offsetof(ComponentParameters, flags) == 0);
static_assert(offsetof(ComponentParameters, paramSize) == 1);
static_assert(offsetof(ComponentParameters, what) == 2);
static_assert(offsetof(ComponentParameters, padding) == 4);
static_assert(offsetof(ComponentParameters, params) == 8);
static_assert(ComponentParametersSize(6) == 8 + 6 * 8);
#elif defined(__i386__)
static_assert(sizeof(ComponentParameters) == 8);
static_assert(offsetof(ComponentParameters, what) == 2);
static_assert(offsetof(ComponentParameters, params) == 4);
#endif
