// The one file through which the editor learns the plug-in's parameters:
// which controls there are, their names, defaults, display texts and bands,
// how many stages a setting runs and its response. Everything the editor
// shows about a parameter comes from here, so that a change to the
// parameters is a change to parameter_facts.cpp alone.
// [editor thread] unless said otherwise; nothing here allocates.
#pragma once

#include <cstddef>
#include <span>

#include "editor/control_description.h"

namespace ferrowind::editor {

// The controls, bass to treble for the bands, then the others.
std::span<const ControlDescription> pluginControls();

// The most controls any list may hold.
inline constexpr std::size_t kMaxControls = 24;

// The centre of a control's band at a rate, in Hz; 0 for a control without one.
double bandCentre(const ControlDescription& control, double sampleRate);

// What a setting does. 'values' holds one normalised value per control of
// 'controls', in its order; values of controls the signal core does not know
// are ignored.
struct SettingFacts {
    int stageCount = 0;
    int fewestStages = 0;
    int mostStages = 0;
};
SettingFacts settingFacts(std::span<const ControlDescription> controls, const double* values);

// The values of control 'index' at which the stage count steps up by one as
// it rises, the others as 'values' has them, lowest first; returns how many
// (at most 'capacity'). Where another control already runs more stages,
// this one adds stages only above it.
int stageSteps(std::span<const ControlDescription> controls, const double* values, std::size_t index,
               double* steps, int capacity);

// The small-signal response of a setting at 'count' frequencies, in dB.
void responseDecibels(std::span<const ControlDescription> controls, const double* values, double sampleRate,
                      const double* frequencies, double* decibels, int count);

}  // namespace ferrowind::editor
