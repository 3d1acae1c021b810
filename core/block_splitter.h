// One block cut where its parameter changes take effect, for every format
// whose host sends changes with sample offsets (VST 3 queues, CLAP events).
//
// A format turns its host's changes into a source of (frame offset,
// parameter row, host value) and splitBlock walks it in time: the block is
// cut at every offset where a value changes, so each part runs with the
// values in force at its first sample. A block without changes is one part,
// the whole block. Changes before the block (or behind the walk, when a
// host sent them out of order) take effect where the walk is; changes at or
// past the block's end take effect after its last part, in the source's
// order, for the blocks to come: a value the host sent is never lost. With
// no frames at all every change is taken and nothing processed.
//
// Real-time: [audio thread], no allocation, no lock.
#pragma once

#include <cstdint>

namespace ferrowind {

struct ParameterChange {
    std::int64_t offset;  // frames from the block's start; may be negative
    int row;              // the parameter table's row
    double value;         // as the host gave it
};

// A source gives its changes one at a time:
//   std::int64_t nextOffset()  the offset of the change next() would give
//                              first, or kNoChange when none is left;
//   bool next(std::int64_t position, ParameterChange& change)
//                              the next change due at or before position,
//                              false when none is due.
inline constexpr std::int64_t kNoChange = INT64_MAX;

// apply(change) takes a change; process(offset, frames) runs one part.
template <class Source, class Apply, class Process>
void splitBlock(Source& source, std::int64_t frames, Apply&& apply, Process&& process) {
    std::int64_t position = 0;
    for (;;) {
        ParameterChange change;
        while (source.next(position, change)) apply(change);
        const std::int64_t next = source.nextOffset();
        const std::int64_t end = next < frames ? next : frames;
        if (end > position) process(position, end - position);
        if (next == kNoChange) break;
        position = next > position ? next : position;
    }
}

}  // namespace ferrowind
