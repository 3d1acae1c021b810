// What the editor knows of one control: enough to lay it out, draw it, take
// gestures on it and report them to the host. The editor lays out whatever
// list it is given; a control with a band goes into the row of band faders,
// ordered as listed, every other one into the rows beside the meters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ferrowind::editor {

enum class ControlKind {
    continuous,  // a fader or a slider over the normalised range 0 to 1
    toggle,      // off (0) or on (1)
};

inline constexpr int kValueTextSize = 16;

struct ControlDescription {
    std::uint32_t id = 0;       // the host's parameter identifier
    std::string_view name;      // as hosts show it
    ControlKind kind = ControlKind::continuous;
    double defaultValue = 0.0;  // normalised, 0 to 1
    int band = -1;              // the parameter whose band centre labels it; -1: none
    double neutral = -1.0;      // a value marked on the track (no change); below 0: none
    // The text of a normalised value, at most kValueTextSize - 1 characters.
    void (*format)(double value, char (&text)[kValueTextSize]) = nullptr;
    // The normalised value a typed text stands for; false if it stands for none.
    bool (*parse)(std::string_view text, double& value) = nullptr;
    double step = 0.01;         // one arrow key or wheel notch; a tenth of it with the fine modifier
};

}  // namespace ferrowind::editor
