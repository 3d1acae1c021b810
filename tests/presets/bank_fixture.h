// What every preset test compares against: the bank file as the build read
// it (FERROWIND_PRESET_BANK) and the files the build wrote from it
// (FERROWIND_PRESET_FILES), and the plug-in's state for a preset's values,
// computed here from the values alone: ten little-endian 32-bit floats.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "presets/bank_file.h"

namespace ferrowind::testing {

using Bytes = std::vector<unsigned char>;

inline std::vector<presets::BankEntry> bankEntries() {
    std::ifstream in(FERROWIND_PRESET_BANK, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return presets::parseBank(text.str(), FERROWIND_PRESET_BANK);
}

inline std::filesystem::path presetFile(const std::string& format, const std::string& name) {
    return std::filesystem::path(FERROWIND_PRESET_FILES) / format / name;
}

inline Bytes fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Bytes expectedState(const presets::BankEntry& entry) {
    Bytes bytes;
    for (const float value : entry.values) {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<unsigned char>(bits >> (8 * b)));
    }
    return bytes;
}

// The first byte where two states differ, as the parameter and the two
// values' bits, for a failure message.
inline std::string stateDifference(const Bytes& expected, const Bytes& got) {
    if (expected.size() != got.size())
        return "expected " + std::to_string(expected.size()) + " bytes, got " + std::to_string(got.size());
    for (std::size_t i = 0; i < expected.size(); i += 4) {
        std::uint32_t e = 0, g = 0;
        for (int b = 0; b < 4; ++b) {
            e |= std::uint32_t{expected[i + b]} << (8 * b);
            g |= std::uint32_t{got[i + b]} << (8 * b);
        }
        if (e != g) {
            char text[128];
            std::snprintf(text, sizeof text, "parameter %zu: expected bits 0x%08x (%.9g), got 0x%08x (%.9g)", i / 4,
                          e, static_cast<double>(std::bit_cast<float>(e)), g,
                          static_cast<double>(std::bit_cast<float>(g)));
            return text;
        }
    }
    return "the same";
}

}  // namespace ferrowind::testing
