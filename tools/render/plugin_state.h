// Moving the plug-in's state in and out: presets, --set, and the --list report.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tools/render/command_line.h"
#include "tools/render/plugin_host.h"
#include "tools/render/preset_file.h"

namespace ferrowind::render {

// Restores a program read from 'where': through effSetChunk for the chunk
// form, parameter by parameter for the other, then the program name.
// Throws RenderError, before anything is restored, if the preset belongs to
// another plug-in (naming both IDs) or does not fit this one; a chunk shorter
// than the one the plug-in itself saves does not fit unless 'force' is given,
// and then fails if the plug-in's state reads back unchanged.
void restorePreset(PluginInstance& plugin, const Preset& preset, const std::string& where, bool force = false);

// Factory preset 'name' (its name or slug, letter case ignored) as a program
// of the Ferrowind plug-in, in the chunk form, named as the bank names it.
// Throws UsageError for a name the bank does not hold.
Preset factoryProgram(const std::string& name);

// The program a run starts from, --load-preset FILE or --preset NAME (at
// most one is given), with the words its messages name it by; none when
// neither is given. Throws RenderError.
struct StartingProgram {
    Preset preset;
    std::string where;
};
std::optional<StartingProgram> startingProgram(const std::string& loadPreset, const std::string& factoryPreset);

// --list-presets: one line a factory preset, its name, category and description.
void printFactoryPresets(std::FILE* out);

// The plug-in's current state as a program: the chunk form for a plug-in
// whose programs are chunks, the parameter form otherwise.
Preset capturePreset(PluginInstance& plugin);

// The index of a parameter by its name as the plug-in gives it (ASCII letter
// case ignored), else by a decimal index. Throws RenderError.
int findParameter(PluginInstance& plugin, const std::string& name);

void applySettings(PluginInstance& plugin, const std::vector<ParameterSetting>& settings);

// Identity, channels, flags, then one line per parameter with its index,
// name, value, display text and label.
void printListing(PluginInstance& plugin, std::FILE* out);

}  // namespace ferrowind::render
