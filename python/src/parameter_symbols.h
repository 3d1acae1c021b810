// The names Python code gives the ten parameters, in index order: each
// parameter's stable symbol, the one the LV2 plug-in's ports carry. This is
// the module's one source of them.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/parameters.h"
#include "lv2/ports.h"

namespace ferrowind::python {

inline constexpr const std::array<const char*, kParameterCount>& kParameterSymbols = lv2::kControlSymbols;

// The index of a parameter by its symbol; none for another name.
inline std::optional<int> parameterIndex(std::string_view symbol) {
    for (int i = 0; i < kParameterCount; ++i)
        if (symbol == kParameterSymbols[i]) return i;
    return std::nullopt;
}

}  // namespace ferrowind::python
