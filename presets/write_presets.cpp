// write_presets BANK OUT_DIR LV2_MANIFEST_TEMPLATE LV2_BUNDLE
//
// Writes every format's factory preset files from the one bank file, at
// build time, on the build machine:
//   OUT_DIR/include/presets/factory_bank.h  the bank for the programs (and an editor)
//   OUT_DIR/vst3/NAME.vstpreset              VST 3 presets
//   OUT_DIR/clap/NAME.clap-preset            CLAP state files
//   OUT_DIR/vst2/NAME.fxp, Ferrowind.fxb     VST 2.4 programs and the bank
//   OUT_DIR/web/presets.js                   the bank for the web page
//   LV2_BUNDLE/presets.ttl, manifest.ttl     LV2 presets, listed in the manifest
//   (LV2_BUNDLE "-": no LV2 files)
//   OUT_DIR/stamp                            last, once everything else is written
// Each folder is emptied first, so a preset taken out of the bank leaves no
// file behind. VST 2.4, VST 3 and CLAP carry the plug-in's 40-byte state; LV2
// the ten control values, by port symbol.
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/identity.h"
#include "core/parameter_state.h"
#include "core/parameter_table.h"
#include "presets/bank_file.h"
#include "presets/vst3_preset_file.h"
#include "tools/render/preset_file.h"
#include "vst3/identity.h"

namespace {

namespace fs = std::filesystem;
using namespace ferrowind;
using presets::BankEntry;

// The plug-in's VST 2.4 unique ID and the version it reports in its AEffect
// (the platform's 1, which Ferrowind keeps), as hosts write them into .fxp files.
constexpr VstInt32 kVst2UniqueId = fourCharCode(identity::kVst2UniqueId[0], identity::kVst2UniqueId[1],
                                                identity::kVst2UniqueId[2], identity::kVst2UniqueId[3]);
constexpr VstInt32 kVst2EffectVersion = 1;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}
void writeFile(const fs::path& path, const std::string& text) { writeFile(path, text.data(), text.size()); }
void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    writeFile(path, bytes.data(), bytes.size());
}

fs::path emptyFolder(const fs::path& path) {
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
}

// The state rule's bytes for the preset's band values with every added
// control at its default: the band values alone, as a preset sets nothing else.
std::vector<std::uint8_t> stateOf(const BankEntry& entry) {
    StateValues values = defaultStateValues();
    std::copy(entry.values.begin(), entry.values.end(), values.begin());
    unsigned char bytes[kMaxStateSize];
    const std::size_t size = saveState(values, bytes);
    if (size != kStateSize) throw std::runtime_error("a preset's state is not the band values alone");
    return {bytes, bytes + size};
}

// The shortest decimal that reads back as the same float.
std::string decimal(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    std::string s(text, end);
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// A C++ float literal that is the value, bit for bit.
std::string hexLiteral(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::hex).ptr;
    return "0x" + std::string(text, end) + "f";
}

std::string presetUri(const BankEntry& entry) {
    return std::string(identity::kLv2Uri) + ":preset:" + presets::slugOf(entry.name);
}

void writeHeader(const std::vector<BankEntry>& bank, const fs::path& folder) {
    std::ostringstream out;
    out << "// Generated from presets/factory.bank by presets/write_presets.cpp at build time:\n"
           "// edit the bank file, never this header.\n"
           "#pragma once\n\n#include <array>\n#include <cstdint>\n\n#include \"core/parameters.h\"\n\n"
           "namespace ferrowind::presets {\n\n"
           "// The VST 2.4 unique ID of the plug-in the presets are for.\n"
           "inline constexpr std::int32_t kVst2UniqueId = "
        << kVst2UniqueId
        << ";\n\n"
           "struct FactoryPreset {\n"
           "    const char* name;         // as every format names it\n"
           "    const char* slug;         // the name as a file or URI part\n"
           "    const char* category;\n"
           "    const char* description;  // one line\n"
           "    ParameterValues values;   // the ten, in index order\n"
           "    std::array<unsigned char, 4 * kParameterCount> state;  // the plug-in's state for them\n"
           "};\n\n"
           "inline constexpr std::array<FactoryPreset, "
        << bank.size() << "> kFactoryPresets = {{\n";
    for (const BankEntry& entry : bank) {
        out << "    {\"" << entry.name << "\", \"" << presets::slugOf(entry.name) << "\", \"" << entry.category
            << "\",\n     \"" << entry.description << "\",\n     {";
        for (int i = 0; i < kParameterCount; ++i) out << (i ? ", " : "") << hexLiteral(entry.values[i]);
        out << "},\n     {";
        const std::vector<std::uint8_t> state = stateOf(entry);
        for (std::size_t i = 0; i < state.size(); ++i) out << (i ? "," : "") << int{state[i]};
        out << "}},\n";
    }
    out << "}};\n\n}  // namespace ferrowind::presets\n";
    fs::create_directories(folder);
    writeFile(folder / "factory_bank.h", out.str());
}

void writeLv2(const std::vector<BankEntry>& bank, const fs::path& manifestTemplate, const fs::path& bundle) {
    const std::string plugin = identity::kLv2Uri;
    const std::string bankUri = plugin + ":bank:factory";
    std::ostringstream manifest, data;
    manifest << readFile(manifestTemplate) << "\n@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n";
    data << "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
            "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
            "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n"
         << "<" << bankUri << ">\n    a pset:Bank ;\n    rdfs:label \"Ferrowind factory presets\" .\n";
    for (const BankEntry& entry : bank) {
        const std::string uri = presetUri(entry);
        manifest << "\n<" << uri << ">\n    a pset:Preset ;\n    lv2:appliesTo <" << plugin
                 << "> ;\n    rdfs:seeAlso <presets.ttl> .\n";
        data << "\n<" << uri << ">\n    a pset:Preset ;\n    lv2:appliesTo <" << plugin << "> ;\n"
             << "    rdfs:label \"" << entry.name << "\" ;\n"
             << "    rdfs:comment \"" << entry.category << ": " << entry.description << "\" ;\n"
             << "    pset:bank <" << bankUri << "> ;\n    lv2:port";
        for (int i = 0; i < kParameterCount; ++i)
            data << (i ? " , " : " ") << "[\n        lv2:symbol \"" << kParameterTable[i].symbol
                 << "\" ;\n        pset:value " << decimal(entry.values[i]) << "\n    ]";
        data << " .\n";
    }
    writeFile(bundle / "presets.ttl", data.str());
    writeFile(bundle / "manifest.ttl", manifest.str());
}

void writeVst3(const std::vector<BankEntry>& bank, const fs::path& folder) {
    for (const BankEntry& entry : bank) {
        presets::Vst3PresetFile file;
        file.classId = presets::classIdText(vst3::kClassId);
        file.component = stateOf(entry);
        file.info = presets::presetInfo(entry.name, vst3::kName, vst3::kSubCategories, entry.category);
        writeFile(folder / (entry.name + ".vstpreset"), presets::writeVst3Preset(file));
    }
}

void writeClap(const std::vector<BankEntry>& bank, const fs::path& folder) {
    for (const BankEntry& entry : bank) writeFile(folder / (entry.name + ".clap-preset"), stateOf(entry));
}

void writeVst2(const std::vector<BankEntry>& bank, const fs::path& folder) {
    render::ProgramBank programs;
    programs.pluginId = kVst2UniqueId;
    programs.pluginVersion = kVst2EffectVersion;
    for (const BankEntry& entry : bank) {
        render::Preset program;
        program.pluginId = kVst2UniqueId;
        program.pluginVersion = kVst2EffectVersion;
        program.parameterCount = kParameterCount;
        program.programName = entry.name;
        program.form = render::PresetForm::Chunk;
        program.chunk = stateOf(entry);
        writeFile(folder / (entry.name + ".fxp"), render::serializePreset(program));
        program.form = render::PresetForm::Parameters;
        program.chunk.clear();
        program.parameters.assign(entry.values.begin(), entry.values.end());
        programs.programs.push_back(program);
    }
    writeFile(folder / (std::string(identity::kName) + ".fxb"), render::serializeProgramBank(programs));
}

// The bank as the web page's module: each preset's name, category,
// description and ten values, each the float's shortest decimal (which a
// script's number reads back to the same float).
void writeWebBank(const std::vector<BankEntry>& bank, const fs::path& folder) {
    auto quoted = [](const std::string& text) {
        std::string out = "'";
        for (const char c : text) {
            if (c == '\'' || c == '\\') out += '\\';
            out += c;
        }
        return out + "'";
    };
    std::ostringstream out;
    out << "// Generated from presets/factory.bank by presets/write_presets.cpp at build time:\n"
           "// edit the bank file, never this file.\n"
           "export const PRESETS = [\n";
    for (const BankEntry& entry : bank) {
        out << "  { name: " << quoted(entry.name) << ", category: " << quoted(entry.category)
            << ", description: " << quoted(entry.description) << ",\n    values: [";
        for (int i = 0; i < kParameterCount; ++i) {
            char digits[32];
            const auto end = std::to_chars(digits, digits + sizeof digits, entry.values[i]).ptr;
            out << (i ? ", " : "") << std::string(digits, end);
        }
        out << "] },\n";
    }
    out << "];\n";
    fs::create_directories(folder);
    writeFile(folder / "presets.js", out.str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: write_presets BANK OUT_DIR LV2_MANIFEST_TEMPLATE LV2_BUNDLE\n";
        return 2;
    }
    try {
        const fs::path out = argv[2];
        fs::remove(out / "stamp");
        const std::vector<BankEntry> bank = presets::parseBank(readFile(argv[1]), argv[1]);
        writeHeader(bank, out / "include" / "presets");
        if (std::string(argv[4]) != "-") writeLv2(bank, argv[3], argv[4]);
        writeVst3(bank, emptyFolder(out / "vst3"));
        writeClap(bank, emptyFolder(out / "clap"));
        writeVst2(bank, emptyFolder(out / "vst2"));
        writeWebBank(bank, out / "web");
        writeFile(out / "stamp", std::to_string(bank.size()) + " presets\n");
    } catch (const std::exception& e) {
        std::cerr << "write_presets: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
