/*
 * Moves whole programs and single parameter values in and out of a live PluginInstance, and prints
 * what the plug-in and the factory bank offer. A starting program comes from a preset file or from
 * the factory bank, and either way it arrives as a Preset, which restorePreset checks against the
 * instance before writing to it. capturePreset goes the other way and builds a Preset from the
 * instance. Names typed by a user are resolved to an index by findParameter and then set one at a
 * time. The state being changed is the plug-in's own, so order matters: a setting applied before a
 * restore may be overwritten by it.
 */
#include "tools/render/plugin_state.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include "core/identity.h"
#include "core/parameter_table.h"
#include "platform/vst2/opcodes.h"
#include "presets/factory_presets.h"
#include "tools/render/describe_id.h"
#include "tools/render/render_error.h"

namespace ferrowind::render {

namespace {

// The four-iterator form of std::equal also compares lengths, so a prefix does not match. The
// casts to unsigned char are needed because tolower is undefined for negative char values, which
// bytes of a UTF-8 name can be.
bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Joins the names of the set bits in table order: the editor and synth bits give "editor, synth".
// Bits without an entry are left out, so printListing shows the raw hex value beside this text.
std::string flagNames(VstInt32 flags) {
    static constexpr std::pair<VstInt32, const char*> kNames[] = {
        {effFlagsHasEditor, "editor"},
        {effFlagsCanReplacing, "replacing"},
        {effFlagsProgramChunks, "program chunks"},
        {effFlagsIsSynth, "synth"},
        {effFlagsNoSoundInStop, "no sound in stop"},
        {effFlagsCanDoubleReplacing, "double replacing"},
    };
    std::string names;
    for (const auto& [bit, name] : kNames)
        if (flags & bit) names += (names.empty() ? "" : ", ") + std::string(name);
    return names;
}

// One line of the parameter table, without the padding an empty last column leaves.
template <class... Args>
void printRow(std::FILE* out, const char* format, Args... args) {
    // The first call only measures: with a null buffer snprintf returns the length the row needs,
    // without its terminator. The second call is given size() + 1 because it also writes that
    // terminator, which lands on the string's own.
    const int size = std::snprintf(nullptr, 0, format, args...);
    std::string row(static_cast<std::size_t>(size), '\0');
    std::snprintf(row.data(), row.size() + 1, format, args...);
    // For a row of nothing but spaces find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole row is erased.
    row.erase(row.find_last_not_of(' ') + 1);
    std::fprintf(out, "%s\n", row.c_str());
}

}  // namespace

// The checks run from cheap to intrusive: the ID first, then whether the form suits the plug-in,
// then the size or count. The program name is set last, so a preset turned down on the way leaves
// the old name in place.
void restorePreset(PluginInstance& plugin, const Preset& preset, const std::string& where, bool force) {
    const AEffect& effect = plugin.effect();
    if (preset.pluginId != effect.uniqueID)
        throw RenderError("preset " + inQuotes(where) + " is for the plug-in with ID " + describeId(preset.pluginId) +
                          ", not for " + inQuotes(plugin.displayName()) + " with ID " + describeId(effect.uniqueID));
    if (preset.form == PresetForm::Chunk) {
        if (!plugin.hasChunks())
            throw RenderError("preset " + inQuotes(where) + " holds an opaque state ('FPCh'), but " +
                              inQuotes(plugin.displayName()) + " takes its programs as parameter values");
        // A shorter chunk is most often another version's state or a cut-off
        // file, which a plug-in may restore half of without a word.
        std::optional<std::vector<std::uint8_t>> before;
        try {
            before = plugin.chunk();
        } catch (const RenderError&) {
            // A plug-in that saves no state has no size to hold the preset to.
        }
        // With no saved state to compare, own is 0 and no chunk counts as short. If the plug-in
        // saves 200 bytes, a preset of 120 is refused without force, while one of 200 or more
        // passes here and is not read back below.
        const std::size_t own = before ? before->size() : 0;
        if (!force && preset.chunk.size() < own)
            throw RenderError("preset " + inQuotes(where) + " holds a chunk of " + std::to_string(preset.chunk.size()) +
                              " bytes, shorter than the " + std::to_string(own) + " bytes " +
                              inQuotes(plugin.displayName()) + " saves: --force-preset restores it anyway");
        plugin.setChunk(preset.chunk);
        // A forced short chunk is read back: a plug-in may turn it down
        // without a word, and its old state would be rendered as if it were
        // the preset's. (A whole chunk equal in effect to the state before,
        // of another version, may rightly read back unchanged.)
        if (before && preset.chunk.size() < own) {
            std::optional<std::vector<std::uint8_t>> after;
            try {
                after = plugin.chunk();
            } catch (const RenderError&) {
            }
            // If the second read fails, after stays empty and the restore is taken as done, since
            // there is nothing to compare.
            if (after && *after == *before)
                throw RenderError("preset " + inQuotes(where) + ": " + inQuotes(plugin.displayName()) +
                                  " did not take its chunk of " + std::to_string(preset.chunk.size()) +
                                  " bytes (its state is unchanged)");
        }
    } else {
        // Equal counts keep the loop below inside preset.parameters, which parsePreset fills with
        // exactly parameterCount values.
        if (preset.parameterCount != plugin.parameterCount())
            throw RenderError("preset " + inQuotes(where) + " holds " + std::to_string(preset.parameterCount) +
                              " parameter values, but " + inQuotes(plugin.displayName()) + " has " +
                              std::to_string(plugin.parameterCount()) + " parameters");
        for (int i = 0; i < plugin.parameterCount(); ++i) plugin.setParameter(i, preset.parameters[i]);
    }
    plugin.setProgramName(preset.programName);
}

// The result carries the bank's plug-in ID, so restorePreset turns it down for any plug-in with
// another ID. parameterCount is filled in for the record only: in the chunk form restorePreset
// does not look at it.
Preset factoryProgram(const std::string& name) {
    const presets::FactoryPreset* factory = presets::findFactoryPreset(name);
    if (factory == nullptr)
        throw UsageError("--preset " + inQuotes(name) + " is no factory preset (--list-presets lists them)");
    Preset preset;
    preset.form = PresetForm::Chunk;
    preset.pluginId = presets::kVst2UniqueId;
    preset.parameterCount = static_cast<VstInt32>(factory->values.size());
    preset.programName = factory->name;
    preset.chunk.assign(factory->state.begin(), factory->state.end());
    return preset;
}

// An empty string stands for an option that was not given. A preset file is looked at first, so it
// would win if both were set.
std::optional<StartingProgram> startingProgram(const std::string& loadPreset, const std::string& factoryPreset) {
    if (!loadPreset.empty()) return StartingProgram{readPresetFile(loadPreset), loadPreset};
    if (!factoryPreset.empty())
        return StartingProgram{factoryProgram(factoryPreset), factoryPreset};
    return std::nullopt;
}

// Takes two passes, since the widest name and category must be known before the first line is
// printed. The description comes last and needs no padding.
void printFactoryPresets(std::FILE* out) {
    std::size_t width = 0, categoryWidth = 0;
    for (const auto& preset : presets::kFactoryPresets) {
        width = std::max(width, std::string_view(preset.name).size());
        categoryWidth = std::max(categoryWidth, std::string_view(preset.category).size());
    }
    for (const auto& preset : presets::kFactoryPresets)
        std::fprintf(out, "%-*s  %-*s  %s\n", static_cast<int>(width), preset.name, static_cast<int>(categoryWidth),
                     preset.category, preset.description);
}

// hasChunks decides the form here, and restorePreset asks it again before it accepts a chunk. The
// parameter count is stored in both forms, but the values themselves only in the parameter form.
Preset capturePreset(PluginInstance& plugin) {
    Preset preset;
    preset.pluginId = plugin.effect().uniqueID;
    preset.pluginVersion = plugin.effect().version;
    preset.parameterCount = plugin.parameterCount();
    preset.programName = plugin.programName();
    if (plugin.hasChunks()) {
        preset.form = PresetForm::Chunk;
        preset.chunk = plugin.chunk();
    } else {
        preset.form = PresetForm::Parameters;
        for (int i = 0; i < plugin.parameterCount(); ++i) preset.parameters.push_back(plugin.parameter(i));
    }
    return preset;
}

namespace {

// Names a user may type for a parameter whose shown name is spelled
// otherwise: Ferrowind's "Crtical" keeps its spelling, since hosts and saved
// sessions know it by that name, but "Critical" finds it too.
constexpr std::pair<const char*, const char*> kTypedNames[] = {
    {"Critical", "Crtical"},
};

// Returns the first match, so of two parameters with the same name only the lower index can be
// reached by name. -1 means none.
int parameterNamed(PluginInstance& plugin, const std::string& name) {
    for (int i = 0; i < plugin.parameterCount(); ++i)
        if (sameIgnoringCase(plugin.parameterName(i), name)) return i;
    return -1;
}

}  // namespace

// Tries the shown names, then the typed aliases, then the table's symbols, and a decimal index
// last. A parameter actually named "3" is therefore found before the parameter at index 3.
int findParameter(PluginInstance& plugin, const std::string& name) {
    if (const int found = parameterNamed(plugin, name); found >= 0) return found;
    // An alias counts only if the plug-in has the parameter it points to; otherwise the search
    // goes on as if there were no alias.
    for (const auto& [typed, shown] : kTypedNames)
        if (sameIgnoringCase(typed, name))
            if (const int found = parameterNamed(plugin, shown); found >= 0) return found;
    // Ferrowind's parameters also go by their symbols (h_meat), as LV2 hosts
    // name them; the VST 2.4 index is the table's row.
    const auto& id = ferrowind::identity::kVst2UniqueId;
    // Symbols are tried only on the plug-in whose ID matches, because a table row says nothing
    // about another plug-in's indices.
    if (plugin.effect().uniqueID == fourCharCode(id[0], id[1], id[2], id[3])) {
        // The qualified name picks the function that searches the parameter table, not the one
        // being defined here.
        const int row = ferrowind::findParameter(name);
        if (row >= 0 && row < plugin.parameterCount() && kParameterTable[row].listedIn(kVst2)) return row;
    }
    int index = -1;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), index);
    // The whole text must be a number: "12" is an index, while "12a" stops early, "-1" is negative
    // and a number too big for int sets error. Those three end in the "no parameter named"
    // message, and a proper number past the end gets the index message instead.
    if (error == std::errc{} && end == name.data() + name.size() && index >= 0) {
        if (index < plugin.parameterCount()) return index;
        throw RenderError(inQuotes(plugin.displayName()) + " has no parameter with index " + name + " (it has " +
                          std::to_string(plugin.parameterCount()) + ")");
    }
    throw RenderError(inQuotes(plugin.displayName()) + " has no parameter named " + inQuotes(name) +
                      " (--list shows its parameters)");
}

// Settings are applied in the order given, so the last one for a parameter wins. An unknown name
// throws at its turn, with the settings before it already made.
void applySettings(PluginInstance& plugin, const std::vector<ParameterSetting>& settings) {
    for (const auto& setting : settings) plugin.setParameter(findParameter(plugin, setting.name), setting.value);
}

void printListing(PluginInstance& plugin, std::FILE* out) {
    const AEffect& effect = plugin.effect();
    std::fprintf(out, "plug-in:        %s\n", plugin.effectName().c_str());
    std::fprintf(out, "vendor:         %s\n", plugin.vendorString().c_str());
    std::fprintf(out, "product:        %s\n", plugin.productString().c_str());
    std::fprintf(out, "vendor version: %ld\n", static_cast<long>(plugin.vendorVersion()));
    std::fprintf(out, "unique ID:      %s\n", describeId(effect.uniqueID).c_str());
    std::fprintf(out, "version:        %d\n", effect.version);
    std::fprintf(out, "inputs:         %d\n", effect.numInputs);
    std::fprintf(out, "outputs:        %d\n", effect.numOutputs);
    std::fprintf(out, "programs:       %d\n", effect.numPrograms);
    std::fprintf(out, "flags:          0x%x (%s)\n", static_cast<unsigned>(effect.flags),
                 flagNames(effect.flags).c_str());
    std::fprintf(out, "parameters:     %d\n", effect.numParams);

    std::vector<std::string> names;
    // Starts at 4, the length of the heading "name", so the column is never narrower than its
    // title.
    std::size_t width = 4;
    for (int i = 0; i < plugin.parameterCount(); ++i) {
        names.push_back(plugin.parameterName(i));
        width = std::max(width, names.back().size());
    }
    const int w = static_cast<int>(width);
    printRow(out, "%5s  %-*s  %-12s  %-10s  %s", "index", w, "name", "value", "display", "label");
    for (int i = 0; i < plugin.parameterCount(); ++i) {
        char value[32];
        // Nine significant digits are enough to tell any two floats apart, so 0.1f shows as
        // 0.100000001. The longest such text fits easily in 32 characters.
        std::snprintf(value, sizeof value, "%.9g", static_cast<double>(plugin.parameter(i)));
        printRow(out, "%5d  %-*s  %-12s  %-10s  %s", i, w, names[i].c_str(), value,
                 plugin.parameterDisplay(i).c_str(), plugin.parameterLabel(i).c_str());
    }
}

}  // namespace ferrowind::render
