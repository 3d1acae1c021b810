// The names Python code gives the ten parameters, in index order: each
// parameter's stable symbol from the parameter table, the one the LV2
// plug-in's ports carry.
#pragma once

#include <optional>
#include <string_view>

#include "core/parameter_table.h"

namespace ferrowind::python {

// The symbol of band parameter i (0 to kParameterCount - 1).
inline const char* parameterSymbol(int i) { return kParameterTable[i].symbol; }

// The index of a band parameter by its symbol; none for another name.
inline std::optional<int> parameterIndex(std::string_view symbol) {
    for (int i = 0; i < kParameterCount; ++i)
        if (symbol == kParameterTable[i].symbol) return i;
    return std::nullopt;
}

}  // namespace ferrowind::python
