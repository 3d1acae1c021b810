// What the editor knows of one preset: its name and category for the menu,
// a line describing it, and the values it gives the controls.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace ferrowind::editor {

// The most presets a menu lists.
inline constexpr std::size_t kMaxPresets = 32;

struct PresetDescription {
    std::string_view name;
    std::string_view category;     // presets of one category are listed together
    std::string_view description;  // one line
    // The normalised values of the controls whose identifiers are 0, 1, ...
    // in that order; a control with a higher identifier keeps its value.
    std::span<const float> values;
};

// The plug-in's factory presets, in the bank's order. [any thread]
std::span<const PresetDescription> pluginPresets();

}  // namespace ferrowind::editor
