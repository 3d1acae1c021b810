// Part of this platform's stand-in for the Core Audio SDK: the fixed table
// behind a unit's property listeners and render notifications. Hosts add and
// remove entries on their control threads while the render thread walks the
// table around every render, so the table never grows or moves: a fixed
// number of slots, each a sequence-numbered group of atomics. A walker takes
// no lock and allocates nothing; it skips a slot that is being written or that
// changed while it read it, so it never pairs one entry's routine with
// another's data. Writers are serialized among themselves by a mutex that
// walkers never touch.
//
// An entry removed while a walk is under way may still be called by that walk,
// never by a later one.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>

#include "platform/coreaudio/mac_errors.h"

template <class Proc, std::size_t Slots>
class AUCallbackTable {
    static_assert(std::atomic<Proc>::is_always_lock_free && std::atomic<void*>::is_always_lock_free);

public:
    // [control thread] An entry is a routine, its data and a key (a property
    // ID; 0 where there is none). Adding one that is there already changes
    // nothing. kAudio_ParamError for a NULL routine, kAudio_MemFullError when
    // every slot is taken.
    OSStatus Add(UInt32 key, Proc proc, void* refCon) {
        if (proc == nullptr) return kAudio_ParamError;
        std::lock_guard<std::mutex> lock(mWriters);
        Slot* vacant = nullptr;
        for (Slot& s : mSlots) {
            const Proc p = s.proc.load(std::memory_order_relaxed);
            if (p == nullptr) {
                if (vacant == nullptr) vacant = &s;
            } else if (p == proc && s.refCon.load(std::memory_order_relaxed) == refCon &&
                       s.key.load(std::memory_order_relaxed) == key) {
                return noErr;
            }
        }
        if (vacant == nullptr) return kAudio_MemFullError;
        write(*vacant, key, proc, refCon);
        return noErr;
    }

    // [control thread] Removes the entry if it is there.
    void Remove(UInt32 key, Proc proc, void* refCon) {
        std::lock_guard<std::mutex> lock(mWriters);
        for (Slot& s : mSlots)
            if (s.proc.load(std::memory_order_relaxed) == proc && proc != nullptr &&
                s.refCon.load(std::memory_order_relaxed) == refCon && s.key.load(std::memory_order_relaxed) == key)
                write(s, 0, nullptr, nullptr);
    }

    // [any thread, the render thread among them] Calls call(proc, refCon) for
    // every entry with this key, in slot order.
    template <class Call>
    void ForEach(UInt32 key, Call&& call) const {
        for (const Slot& s : mSlots) {
            const UInt32 before = s.sequence.load(std::memory_order_acquire);
            if ((before & 1u) != 0) continue;
            // A field a writer has just stored carries with it (release, then
            // acquire) that writer's odd sequence, so the check below sees it.
            const Proc proc = s.proc.load(std::memory_order_acquire);
            void* const refCon = s.refCon.load(std::memory_order_acquire);
            const UInt32 entryKey = s.key.load(std::memory_order_acquire);
            if (s.sequence.load(std::memory_order_relaxed) != before) continue;
            if (proc != nullptr && entryKey == key) call(proc, refCon);
        }
    }

private:
    struct Slot {
        std::atomic<UInt32> sequence{0};  // odd while a writer changes the slot
        std::atomic<UInt32> key{0};
        std::atomic<Proc> proc{nullptr};
        std::atomic<void*> refCon{nullptr};
    };

    static void write(Slot& s, UInt32 key, Proc proc, void* refCon) {
        const UInt32 sequence = s.sequence.load(std::memory_order_relaxed);
        s.sequence.store(sequence + 1, std::memory_order_relaxed);
        s.key.store(key, std::memory_order_release);
        s.proc.store(proc, std::memory_order_release);
        s.refCon.store(refCon, std::memory_order_release);
        s.sequence.store(sequence + 2, std::memory_order_release);
    }

    std::array<Slot, Slots> mSlots;
    std::mutex mWriters;
};
