// VST 3 preset files (.vstpreset): a 48-byte header (the bytes "VST3", a
// version, the class ID as 32 hexadecimal characters, the offset of the
// chunk list), the chunks' data, then the list ("List", a count, and for
// each chunk its ID, offset and size). All integers little-endian.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/vst3/base_types.h"

namespace ferrowind::presets {

struct Vst3PresetFile {
    std::string classId;                   // the 32 characters as the file holds them
    std::vector<std::uint8_t> component;   // the "Comp" chunk: the processor's state
    std::optional<std::vector<std::uint8_t>> controller;  // "Cont", when the file has one
    std::string info;                      // "Info": UTF-8 XML, or empty when there is none
};

// The class ID as a preset file writes it: the four words in hexadecimal,
// upper case, in the order the identifier is written.
std::string classIdText(const vst3::Uid& id);

// The metadata XML with the attributes hosts read: the preset's name, the
// plug-in's name and category, and a musical category.
std::string presetInfo(const std::string& name, const std::string& pluginName, const std::string& pluginCategory,
                       const std::string& musicalCategory);

// A file with a Comp chunk, an Info chunk when info is not empty, and the list.
std::vector<std::uint8_t> writeVst3Preset(const Vst3PresetFile& preset);

// Finds every chunk through the list and checks each size against the file
// before it reads the bytes. Throws std::runtime_error, saying what is wrong,
// for anything else than a well-formed file with a Comp chunk.
Vst3PresetFile readVst3Preset(std::span<const std::uint8_t> bytes);

}  // namespace ferrowind::presets
