// Part of this platform's stand-in for the Core Audio SDK: the parameter
// events a host schedules for the next render, in a fixed list kept in order
// of their frame offsets, that never allocates.
// [audio thread: the host schedules and renders on its render thread]
#pragma once

#include <array>

#include "platform/coreaudio/audio_unit_component.h"

class AUParameterEventList {
public:
    static constexpr UInt32 kCapacity = 256;

    // The frame at which an event takes effect: a ramp's start (possibly
    // before this render) or an immediate event's offset.
    static SInt64 StartOf(const AudioUnitParameterEvent& e) {
        return e.eventType == kParameterEvent_Ramped ? e.eventValues.ramp.startBufferOffset
                                                     : static_cast<SInt64>(e.eventValues.immediate.bufferOffset);
    }

    bool HasRoomFor(UInt32 count) const { return count <= kCapacity - mCount; }

    // Inserts after every event that starts at the same frame or earlier, so
    // events of equal offset keep the order the host gave them.
    void Add(const AudioUnitParameterEvent& e) {
        UInt32 at = mCount;
        while (at > 0 && StartOf(mEvents[at - 1]) > StartOf(e)) {
            mEvents[at] = mEvents[at - 1];
            mApplied[at] = mApplied[at - 1];
            --at;
        }
        mEvents[at] = e;
        mApplied[at] = false;
        ++mCount;
    }

    void Clear() { mCount = 0; }
    bool IsEmpty() const { return mCount == 0; }
    UInt32 Count() const { return mCount; }
    const AudioUnitParameterEvent& operator[](UInt32 i) const { return mEvents[i]; }
    bool IsApplied(UInt32 i) const { return mApplied[i]; }
    void MarkApplied(UInt32 i) { mApplied[i] = true; }

private:
    std::array<AudioUnitParameterEvent, kCapacity> mEvents{};
    std::array<bool, kCapacity> mApplied{};
    UInt32 mCount = 0;
};
