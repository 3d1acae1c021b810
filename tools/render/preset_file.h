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

// A bank of programs in the parameters form ('FxBk'): a header like a
// program's, with the number of programs and 128 reserved bytes, then each
// program as a whole 'FxCk' program file.
struct ProgramBank {
    VstInt32 pluginId = 0;
    VstInt32 pluginVersion = 0;
    std::vector<Preset> programs;  // each in the Parameters form, for the same plug-in
};

// The file's bytes; every program must be in the Parameters form.
std::vector<std::uint8_t> serializeProgramBank(const ProgramBank& bank);

// Checks every size as parsePreset does. Throws RenderError naming 'where'
// for anything but a well-formed 'FxBk' bank whose programs are 'FxCk'
// programs of the bank's plug-in.
ProgramBank parseProgramBank(std::span<const std::uint8_t> bytes, const std::string& where);

}  // namespace ferrowind::render
