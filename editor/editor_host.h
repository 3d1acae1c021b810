// What the editor asks of the plug-in format it runs in: each gesture on a
// control reported as the format expects (begin, any number of performs,
// end), and the latest meter levels. The format glue implements it; every
// call comes from the editor's thread, the host's user-interface thread.
#pragma once

#include <cstdint>

#include "core/level_meter.h"

namespace ferrowind::editor {

// Every operation: [editor thread].
class EditorHost {
public:
    virtual ~EditorHost() = default;

    // A gesture on the control with the host's identifier 'id' starts.
    virtual void beginEdit(std::uint32_t id) = 0;
    // Its normalised value is now 'value' (0 to 1); always between a begin and an end.
    virtual void performEdit(std::uint32_t id, double value) = 0;
    // The gesture ends.
    virtual void endEdit(std::uint32_t id) = 0;

    // Each idle of the open editor, first: a format brings what the editor
    // shows of its own state up to date here (the sample rate, the host's
    // changes). On Windows the editor's window timer runs the idles.
    virtual void idling() {}

    // The levels since the last call, if the format has any to give (an
    // instance's LevelMeter read, or the last meter values a host sent).
    virtual bool readLevels(LevelReading& levels) {
        (void)levels;
        return false;
    }
};

}  // namespace ferrowind::editor
