// VST 2.4 program files (.fxp): a big-endian 'CcnK' header followed either by
// the plug-in's opaque state ('FPCh', what hosts write for a plug-in whose
// programs are chunks) or by its parameter values ('FxCk').
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/vst2/aeffect.h"

namespace ferrowind::render {

enum class PresetForm { Chunk, Parameters };

struct Preset {
    PresetForm form = PresetForm::Chunk;
    VstInt32 pluginId = 0;       // the uniqueID of the plug-in it belongs to
    VstInt32 pluginVersion = 0;  // that plug-in's version when it was saved
    VstInt32 parameterCount = 0;
    std::string programName;            // at most 27 characters
    std::vector<std::uint8_t> chunk;    // Chunk form: the state, byte for byte
    std::vector<float> parameters;      // Parameters form: one value per parameter
};

inline constexpr VstInt32 kPresetMagic = fourCharCode('C', 'c', 'n', 'K');
inline constexpr VstInt32 kProgramChunkMagic = fourCharCode('F', 'P', 'C', 'h');
inline constexpr VstInt32 kProgramParametersMagic = fourCharCode('F', 'x', 'C', 'k');
inline constexpr VstInt32 kBankChunkMagic = fourCharCode('F', 'B', 'C', 'h');
inline constexpr VstInt32 kBankParametersMagic = fourCharCode('F', 'x', 'B', 'k');

// Checks every size field against the bytes there are before it reads what
// the field describes. Throws RenderError naming 'where' for anything that is
// not a well-formed program file: wrong magic, sizes that do not add up,
// a truncated file, a bank, a parameter value outside 0 to 1.
Preset parsePreset(std::span<const std::uint8_t> bytes, const std::string& where);

// The file's bytes for a preset; its parameterCount must match its
// parameters in the Parameters form.
std::vector<std::uint8_t> serializePreset(const Preset& preset);

// Reads and parses a file. Throws RenderError.
Preset readPresetFile(const std::string& path);

}  // namespace ferrowind::render
