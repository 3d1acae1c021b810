// The factory presets as the programs and an editor read them: the bank's
// names, slugs, categories, descriptions and values (kFactoryPresets, in the
// bank file's order, generated from presets/factory.bank), and a lookup.
#pragma once

#include <string_view>

#include "presets/factory_bank.h"

namespace ferrowind::presets {

// The preset whose name or slug is 'name', letter case ignored; null when
// there is none. [any thread]
inline const FactoryPreset* findFactoryPreset(std::string_view name) {
    auto same = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
            if (lower(a[i]) != lower(b[i])) return false;
        }
        return true;
    };
    for (const FactoryPreset& preset : kFactoryPresets)
        if (same(name, preset.name) || same(name, preset.slug)) return &preset;
    return nullptr;
}

}  // namespace ferrowind::presets
