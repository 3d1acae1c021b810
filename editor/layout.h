// Where everything goes for a window size: computed from the size and the
// list of controls alone, in logical units; no drawing and no window system.
#pragma once

#include <cstddef>
#include <span>

#include "editor/control_description.h"
#include "editor/geometry.h"
#include "editor/parameter_facts.h"
#include "editor/preset_description.h"

namespace ferrowind::editor {

struct Size {
    double width = 0.0, height = 0.0;
};

// A band fader: a column with the name, the band centre, the track and the value.
struct FaderLayout {
    Rect column, name, centre, track, value;
};

// One of the other controls: a row beside the meters with the name, a
// horizontal slider (or a switch) and the value.
struct RowLayout {
    Rect row, name, track, value;
};

struct Layout {
    Size size;
    Rect header, title, curvePanel, curvePlot, faderPanel, meterPanel, stagePanel;
    // In the header: the preset's name, which opens the menu, between the
    // buttons for the previous and the next preset.
    Rect presetPrevious, presetName, presetNext;
    Rect inputMeter, outputMeter, meterScale, gainChange;
    // By control index: each control is a fader or a row.
    bool isFader[kMaxControls] = {};
    FaderLayout faders[kMaxControls];
    RowLayout rows[kMaxControls];
    std::size_t controlCount = 0;
};

inline constexpr Size kDefaultSize = {960.0, 600.0};

// The smallest size at which nothing overlaps, for this list of controls.
Size minimumSize(std::span<const ControlDescription> controls);

// The layout at 'size' (raised to the minimum where smaller).
Layout layOut(std::span<const ControlDescription> controls, Size size);

// The rectangle a control's gestures land in (its whole column or row).
Rect controlArea(const Layout& layout, std::size_t control);

// The preset menu, open below the preset's name: a row a preset in the
// list's order, each category's name above its first preset, and at the
// foot the line describing the preset under the pointer.
struct PresetMenuLayout {
    Rect menu;
    Rect rows[kMaxPresets];
    Rect headings[kMaxPresets];  // empty where the preset's category is its predecessor's
    Rect description;
    std::size_t count = 0;
};
PresetMenuLayout layOutPresetMenu(const Layout& layout, std::span<const PresetDescription> presets);

}  // namespace ferrowind::editor
