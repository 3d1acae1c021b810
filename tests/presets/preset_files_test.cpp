// The VST 2.4 and LV2 factory preset files, read as hosts read them: each
// .fxp through our reader and then into the VST 2.4 library through
// effSetChunk, the .fxb bank through our reader, the LV2 presets through
// liblilv. Each must hold exactly the bank's values and give the same state
// bytes as the bank.
#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <bit>
#include <map>

#include "bank_fixture.h"
#include "support/vst_test_host.h"
#include "tools/render/preset_file.h"

namespace ferrowind::testing {
namespace {

// Reads the built preset files back and holds them against the bank, which each test parses anew.
// The checks run both ways: from a bank entry to its file and contents, and from the files in a
// directory to the names in the bank. Values are compared as bits, so even 0.0 and -0.0 would
// differ. The LV2 test gets port values, not state bytes, and rebuilds the bytes in parameter
// order. The ID packs its characters with the first one highest, giving 0x66727764.
constexpr VstInt32 kFerrowindId = ('f' << 24) | ('r' << 16) | ('w' << 8) | 'd';

TEST(FactoryPresets, EveryFxpHoldsItsPresetAndLoadsIntoTheVstPlugin) {
    for (const auto& entry : bankEntries()) {
        SCOPED_TRACE(entry.name);
        const Bytes bytes = fileBytes(presetFile("vst2", entry.name + ".fxp"));
        const render::Preset program = render::parsePreset(bytes, entry.name + ".fxp");
        EXPECT_EQ(program.form, render::PresetForm::Chunk);
        EXPECT_EQ(program.pluginId, kFerrowindId);
        EXPECT_EQ(program.programName, entry.name);
        EXPECT_EQ(program.chunk, expectedState(entry)) << stateDifference(expectedState(entry), program.chunk);

        // A new instance for each preset, so a value left by the previous one cannot hide a
        // parameter the chunk failed to set.
        Instance vst;
        ASSERT_NE(vst.effect, nullptr);
        vst.setChunk(program.chunk, 1);
        const Bytes state = vst.getChunk().bytes;
        EXPECT_EQ(state, expectedState(entry)) << stateDifference(expectedState(entry), state);
    }
}

TEST(FactoryPresets, TheFxbBankHoldsEveryPresetInTheBanksOrder) {
    const auto bank = bankEntries();
    const Bytes bytes = fileBytes(presetFile("vst2", "Ferrowind.fxb"));
    const render::ProgramBank programs = render::parseProgramBank(bytes, "Ferrowind.fxb");
    EXPECT_EQ(programs.pluginId, kFerrowindId);
    // Fatal, because the loop below indexes the programs by the bank's size and would read past
    // the end of a shorter list.
    ASSERT_EQ(programs.programs.size(), bank.size());
    for (std::size_t p = 0; p < bank.size(); ++p) {
        const render::Preset& program = programs.programs[p];
        SCOPED_TRACE(bank[p].name);
        EXPECT_EQ(program.programName, bank[p].name);
        ASSERT_EQ(program.parameterCount, 10);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(program.parameters[i]),
                      std::bit_cast<std::uint32_t>(bank[p].values[i]))
                << "parameter " << i << ": expected " << bank[p].values[i] << ", got " << program.parameters[i];
    }
}

// The other tests start from the bank and would not notice a file left behind by a renamed or
// removed preset; this one starts from the directories.
TEST(FactoryPresets, NoFileIsLeftThatTheBankDoesNotName) {
    const auto bank = bankEntries();
    for (const auto& [format, extension] : std::map<std::string, std::string>{
             {"vst2", ".fxp"}, {"vst3", ".vstpreset"}, {"clap", ".clap-preset"}}) {
        std::size_t count = 0;
        for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(FERROWIND_PRESET_FILES) /
                                                                    format)) {
            // Passes over Ferrowind.fxb, which lies beside the .fxp files.
            if (file.path().extension() != extension) continue;
            ++count;
            const std::string name = file.path().stem().string();
            EXPECT_TRUE(std::any_of(bank.begin(), bank.end(), [&](const auto& e) { return e.name == name; }))
                << format << "/" << file.path().filename().string() << " is no preset of the bank";
        }
        // File names within a directory are unique and each was looked up in the bank, so an equal
        // count also shows that no preset lacks its file.
        EXPECT_EQ(count, bank.size()) << format;
    }
}

// The values lilv gives a host for each port of a preset, by symbol.
void collectValue(const char* symbol, void* data, const void* value, std::uint32_t size, std::uint32_t type) {
    auto& values = *static_cast<std::map<std::string, float>*>(data);
    // The size is tested before the read, so four bytes are read only where four were given.
    // Anything else is stored as -1, to fail the comparison later.
    values[symbol] = size == sizeof(float) && type != 0 ? *static_cast<const float*>(value) : -1.0f;
}

TEST(FactoryPresets, LilvGivesEveryPresetWithTheBanksValues) {
    // Must come before lilv_world_load_all, which searches this path. An entry is a directory that
    // holds bundles, hence the bundle's parent.
    setenv("LV2_PATH", (std::string(FERROWIND_LV2_BUNDLE) + "/..:/usr/lib/lv2").c_str(), 1);
    LilvWorld* world = lilv_world_new();
    lilv_world_load_all(world);
    LilvNode* pluginUri = lilv_new_uri(world, "urn:mossbridge:ferrowind");
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), pluginUri);
    ASSERT_NE(plugin, nullptr);
    LilvNode* presetClass = lilv_new_uri(world, "http://lv2plug.in/ns/ext/presets#Preset");
    LilvNode* label = lilv_new_uri(world, "http://www.w3.org/2000/01/rdf-schema#label");
    LilvNodes* presets = lilv_plugin_get_related(plugin, presetClass);
    LV2_URID_Map map{};
    static std::map<std::string, LV2_URID> ids;
    map.map = [](LV2_URID_Map_Handle, const char* uri) -> LV2_URID {
        // IDs start at 1 because 0 is no valid URID. A URI seen before keeps its number: the first
        // gets 1, the second 2, the first again 1.
        return ids.emplace(uri, static_cast<LV2_URID>(ids.size() + 1)).first->second;
    };

    std::map<std::string, std::map<std::string, float>> found;
    LILV_FOREACH (nodes, i, presets) {
        const LilvNode* preset = lilv_nodes_get(presets, i);
        // A preset's label and values may stand in a file that the manifest only points to, so it
        // is loaded before they are looked up.
        lilv_world_load_resource(world, preset);
        LilvNodes* labels = lilv_world_find_nodes(world, preset, label, nullptr);
        ASSERT_NE(labels, nullptr) << lilv_node_as_uri(preset) << " has no rdfs:label";
        const std::string name = lilv_node_as_string(lilv_nodes_get_first(labels));
        lilv_nodes_free(labels);
        LilvState* state = lilv_state_new_from_world(world, &map, preset);
        ASSERT_NE(state, nullptr) << name;
        std::map<std::string, float> values;
        // Without a plug-in instance, restoring just hands the port values to collectValue.
        lilv_state_restore(state, nullptr, collectValue, &values, 0, nullptr);
        lilv_state_free(state);
        found[name] = values;
    }
    lilv_nodes_free(presets);

    // Parameter order, which fixes the place in the state: "swing" is number 8 and fills bytes 32
    // to 35. The spelling must match the ports' symbols exactly.
    const char* symbols[10] = {"hell", "fizz", "pick", "satan", "danger", "crtical", "h_meat", "l_meat", "swing",
                               "rarely"};
    const auto bank = bankEntries();
    EXPECT_EQ(found.size(), bank.size());
    for (const auto& entry : bank) {
        SCOPED_TRACE(entry.name);
        // Checked before found[...] below, which would insert an empty map for a missing name.
        ASSERT_EQ(found.count(entry.name), 1u) << "lilv does not list the preset";
        const auto& values = found[entry.name];
        EXPECT_EQ(values.size(), 10u) << "a preset sets the ten parameters and nothing else";
        Bytes state;
        for (int p = 0; p < 10; ++p) {
            ASSERT_EQ(values.count(symbols[p]), 1u) << "no value for port " << symbols[p];
            const auto bits = std::bit_cast<std::uint32_t>(values.at(symbols[p]));
            for (int b = 0; b < 4; ++b) state.push_back(static_cast<unsigned char>(bits >> (8 * b)));
        }
        EXPECT_EQ(state, expectedState(entry)) << stateDifference(expectedState(entry), state);
    }
    lilv_node_free(label);
    lilv_node_free(presetClass);
    lilv_node_free(pluginUri);
    lilv_world_free(world);
}

}  // namespace
}  // namespace ferrowind::testing
