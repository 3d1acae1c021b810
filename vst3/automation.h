// A block's parameter changes, walked in time: the host's queues give
// (sample offset, normalized value) points, and the block is cut at every
// offset where a value changes, so each part runs with the values in force
// at its first sample. A block without points is one part, the whole block.
//
// Real-time: [audio thread] only, no allocation, no lock; the queues are
// read through their interface and never kept beyond the call.
#pragma once

#include <cstdint>

#include "core/adapter.h"
#include "core/parameters.h"
#include "platform/vst3/parameter_changes.h"

namespace ferrowind::vst3 {

class ParameterTimeline {
public:
    // Queues beyond this many (hosts send one per changed parameter) take
    // all their points after the block, so their last values hold for the
    // blocks to come.
    static constexpr int kMaxQueues = 4 * kParameterCount;

    // Points of queues for other identifiers are ignored; a point the queue
    // fails to give is skipped; a point before the block counts as at 0;
    // points of one offset are taken in queue order. process(offset, frames)
    // is called for each part in order, with parameters holding that part's
    // values. Points at or past numSamples are taken in time after the last
    // part, for the blocks to come; with no samples at all every point is
    // taken and nothing processed.
    template <class Process>
    static void run(IParameterChanges* changes, int32 numSamples, ParameterSet& parameters, Process&& process) {
        Cursor cursors[kMaxQueues];
        int32 overflowFrom = 0;
        const int count = collect(changes, cursors, overflowFrom);
        // Points past the block are walked on in time as well, without audio.
        int64 position = 0;
        for (;;) {
            int64 next = kNever;
            for (int i = 0; i < count; ++i) {
                Cursor& c = cursors[i];
                while (c.pending() && c.offset <= position) c.take(parameters);
                if (c.pending() && c.offset < next) next = c.offset;
            }
            const int64 end = next < numSamples ? next : numSamples;
            if (end > position) process(static_cast<int32>(position), static_cast<int32>(end - position));
            if (next == kNever) break;
            position = next;
        }
        if (changes == nullptr) return;
        const int32 queues = changes->getParameterCount();
        for (int32 q = overflowFrom; q < queues; ++q) {
            Cursor c{};
            if (open(changes->getParameterData(q), c))
                while (c.pending()) c.take(parameters);
        }
    }

private:
    static constexpr int64 kNever = INT64_MAX;  // beyond every offset

    struct Cursor {
        IParamValueQueue* queue;
        int index;
        int32 parameter;
        int32 points;
        int32 offset;  // of the point at index
        ParamValue value;

        bool pending() const { return index < points; }
        // Moves to the next point the queue gives.
        void load() {
            for (; index < points; ++index) {
                int32 at = 0;
                ParamValue v = 0.0;
                if (queue->getPoint(index, &at, &v) == kResultOk) {
                    offset = at;
                    value = v;
                    return;
                }
            }
        }
        void take(ParameterSet& parameters) {
            parameters.set(parameter, parameterValueOf(value));
            ++index;
            load();
        }
    };

    // A cursor on the queue's first point; false for a queue to ignore.
    static bool open(IParamValueQueue* queue, Cursor& c) {
        if (queue == nullptr) return false;
        const ParamID id = queue->getParameterId();
        const int32 points = queue->getPointCount();
        if (id >= ParamID(kParameterCount) || points <= 0) return false;
        c = Cursor{queue, 0, static_cast<int32>(id), points, 0, 0.0};
        c.load();
        return true;
    }

    // Cursors for the first kMaxQueues queues to walk; overflowFrom is the
    // index of the first queue left for after the block.
    static int collect(IParameterChanges* changes, Cursor (&cursors)[kMaxQueues], int32& overflowFrom) {
        int count = 0;
        const int32 queues = changes != nullptr ? changes->getParameterCount() : 0;
        overflowFrom = queues;
        for (int32 q = 0; q < queues; ++q) {
            if (count == kMaxQueues) {
                overflowFrom = q;
                break;
            }
            if (open(changes->getParameterData(q), cursors[count])) ++count;
        }
        return count;
    }
};

}  // namespace ferrowind::vst3
