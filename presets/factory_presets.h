// The factory presets as the programs and an editor read them: the bank's
// names, slugs, categories, descriptions and values (kFactoryPresets, in the
// bank file's order, generated from presets/factory.bank), and a lookup.
#pragma once

#include <string_view>

#include "core/parameter_table.h"
#include "presets/factory_bank.h"

namespace ferrowind::presets {

// The preset whose name or slug is 'name', letter case ignored; null when
// there is none. [any thread]
inline const FactoryPreset* findFactoryPreset(std::string_view name) {
    for (const FactoryPreset& preset : kFactoryPresets)
        if (sameLetters(name, preset.name) || sameLetters(name, preset.slug)) return &preset;
    return nullptr;
}

}  // namespace ferrowind::presets
