/*
 * Turns the factory bank into the editor's preset descriptions at compile time, in the bank's
 * order, and hands out a read-only view of that table.
 */
#include <array>
#include <cstddef>

#include "editor/preset_description.h"
#include "presets/factory_presets.h"

namespace ferrowind::editor {

namespace {

static_assert(presets::kFactoryPresets.size() <= kMaxPresets, "the preset menu has no room for the whole bank");

constexpr std::array<PresetDescription, presets::kFactoryPresets.size()> describe() {
    std::array<PresetDescription, presets::kFactoryPresets.size()> list{};
    for (std::size_t i = 0; i < list.size(); ++i) {
        const presets::FactoryPreset& p = presets::kFactoryPresets[i];
        list[i] = {p.name, p.category, p.description, p.values};
    }
    return list;
}

// Has static storage, so the span pluginPresets() returns stays valid while the module is loaded.
constexpr auto kPresets = describe();

}  // namespace

std::span<const PresetDescription> pluginPresets() { return kPresets; }

}  // namespace ferrowind::editor
