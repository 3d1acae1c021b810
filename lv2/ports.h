// The plug-in's ports in index order: two audio inputs, two audio outputs,
// then one control input per parameter. Hosts store a session's values by
// port symbol, so the symbols never change.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/parameters.h"

namespace ferrowind::lv2 {

enum PortIndex : std::uint32_t {
    kInputLeft = 0,
    kInputRight = 1,
    kOutputLeft = 2,
    kOutputRight = 3,
    kFirstControl = 4,  // parameter i is port kFirstControl + i
    kPortCount = kFirstControl + kParameterCount,
};

inline constexpr std::array<const char*, 4> kAudioSymbols = {"in_l", "in_r", "out_l", "out_r"};
inline constexpr std::array<const char*, 4> kAudioNames = {"In L", "In R", "Out L", "Out R"};

inline constexpr std::array<const char*, kParameterCount> kControlSymbols = {
    "hell", "fizz", "pick", "satan", "danger", "crtical", "h_meat", "l_meat", "swing", "rarely"};

// A control symbol is its parameter's name in lower case with spaces as
// underscores. A renamed parameter stops the build here rather than
// silently changing what stored sessions refer to.
constexpr bool symbolFollowsName(std::string_view symbol, std::string_view name) {
    if (symbol.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const char expected = c == ' ' ? '_' : (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (symbol[i] != expected) return false;
    }
    return true;
}
constexpr bool allSymbolsFollowNames() {
    for (int i = 0; i < kParameterCount; ++i)
        if (!symbolFollowsName(kControlSymbols[i], kParameterNames[i])) return false;
    return true;
}
static_assert(allSymbolsFollowNames(), "an LV2 control symbol no longer matches its parameter's name");

}  // namespace ferrowind::lv2
