// A block's parameter changes as the host's queues give them: (sample
// offset, normalized value) points, one queue per changed parameter, made a
// source for the block splitter (core/block_splitter.h), which cuts the block
// where a value changes.
//
// Real-time: [audio thread] only, no allocation, no lock; the queues are
// read through their interface and never kept beyond the call.
#pragma once

#include <cstdint>

#include "core/adapter.h"
#include "core/block_splitter.h"
#include "platform/vst3/parameter_changes.h"

namespace ferrowind::vst3 {

class QueueChanges {
public:
    // Queues beyond this many (hosts send one per changed parameter) take
    // all their points after the block, so their last values hold for the
    // blocks to come.
    static constexpr int kMaxQueues = 4 * kParameterTableSize;

    // Points of queues for identifiers the format does not list are
    // ignored; a point the queue fails to give is skipped; points of one
    // offset are taken in queue order.
    explicit QueueChanges(IParameterChanges* changes) : changes_(changes) {
        const int32 queues = changes != nullptr ? changes->getParameterCount() : 0;
        overflow_ = queues;
        for (int32 q = 0; q < queues; ++q) {
            if (count_ == kMaxQueues) {
                overflow_ = q;
                break;
            }
            if (open(changes->getParameterData(q), cursors_[count_])) ++count_;
        }
        queues_ = queues;
        if (overflow_ < queues_) openOverflow();
    }

    std::int64_t nextOffset() const {
        std::int64_t next = kNoChange;
        for (int i = 0; i < count_; ++i)
            if (cursors_[i].pending() && cursors_[i].offset < next) next = cursors_[i].offset;
        if (next == kNoChange && overflowCursor_.pending()) next = kAfterEverything;
        return next;
    }

    bool next(std::int64_t position, ParameterChange& change) {
        for (int i = 0; i < count_; ++i)
            if (cursors_[i].pending() && cursors_[i].offset <= position) return cursors_[i].take(change);
        if (position < kAfterEverything || !overflowCursor_.pending()) return false;
        overflowCursor_.take(change);
        if (!overflowCursor_.pending()) openOverflow();
        return true;
    }

private:
    // Past every offset a host can give: where the overflow queues' points go.
    static constexpr std::int64_t kAfterEverything = kNoChange - 1;

    struct Cursor {
        IParamValueQueue* queue = nullptr;
        int index = 0;
        int row = 0;
        int32 points = 0;
        int32 offset = 0;  // of the point at index
        ParamValue value = 0.0;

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
        bool take(ParameterChange& change) {
            change = {offset, row, value};
            ++index;
            load();
            return true;
        }
    };

    // A cursor on the queue's first point; false for a queue to ignore.
    static bool open(IParamValueQueue* queue, Cursor& c) {
        if (queue == nullptr) return false;
        const int row = bandParameterOf(queue->getParameterId(), kVst3);
        const int32 points = queue->getPointCount();
        if (row < 0 || points <= 0) return false;
        c = Cursor{queue, 0, row, points, 0, 0.0};
        c.load();
        return true;
    }

    // The next overflow queue with a point to give, or none.
    void openOverflow() {
        overflowCursor_ = Cursor{};
        while (overflow_ < queues_)
            if (open(changes_->getParameterData(overflow_++), overflowCursor_) && overflowCursor_.pending()) return;
        overflowCursor_ = Cursor{};
    }

    IParameterChanges* changes_;
    Cursor cursors_[kMaxQueues];
    int count_ = 0;
    int32 queues_ = 0;
    int32 overflow_ = 0;  // the next queue past the cursors to open
    Cursor overflowCursor_;
};

}  // namespace ferrowind::vst3
