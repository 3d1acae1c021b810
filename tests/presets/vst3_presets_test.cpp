// The VST 3 factory presets as a host loads them: each .vstpreset read
// through our reader (its chunks found through the list), its class ID the
// plug-in's, its Comp chunk given to IComponent::setState and then to
// IEditController::setComponentState; the state the component saves again
// must be the bank's, byte for byte.
#include <gtest/gtest.h>

#include "bank_fixture.h"
#include "presets/vst3_preset_file.h"
#include "vst3_host.h"
#include "host_objects.h"

namespace ferrowind::testing {
namespace {

using namespace vst3;

TEST(Vst3FactoryPresets, EveryFileLoadsIntoTheComponentAsTheBanksState) {
    for (const auto& entry : bankEntries()) {
        SCOPED_TRACE(entry.name);
        const Bytes bytes = fileBytes(presetFile("vst3", entry.name + ".vstpreset"));
        const presets::Vst3PresetFile file = presets::readVst3Preset(bytes);
        EXPECT_EQ(file.classId, "CCB1B88150D74EEA8243EAD0A6A77DD7");
        EXPECT_EQ(file.component, expectedState(entry)) << stateDifference(expectedState(entry), file.component);
        EXPECT_NE(file.info.find("id=\"Name\" value=\"" + entry.name + "\""), std::string::npos) << file.info;
        EXPECT_NE(file.info.find("id=\"MusicalCategory\" value=\"" + entry.category + "\""), std::string::npos);

        Plugin plugin;
        ASSERT_TRUE(plugin.ready()) << vst3Module().error();
        MemoryStream component(file.component);
        ASSERT_EQ(plugin.component->setState(&component), kResultOk);
        MemoryStream forController(file.component);
        ASSERT_EQ(plugin.controller->setComponentState(&forController), kResultOk);
        MemoryStream saved;
        ASSERT_EQ(plugin.component->getState(&saved), kResultOk);
        EXPECT_EQ(saved.bytes, expectedState(entry)) << stateDifference(expectedState(entry), saved.bytes);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(plugin.controller->getParamNormalized(static_cast<ParamID>(i)), double{entry.values[i]})
                << "the controller's parameter " << i;
    }
}

TEST(Vst3FactoryPresets, TheReaderRefusesFilesThatDoNotAddUp) {
    const auto bank = bankEntries();
    const Bytes good = fileBytes(presetFile("vst3", bank.front().name + ".vstpreset"));
    Bytes listPastEnd = good;
    listPastEnd[40] = 0xFF;
    Bytes chunkPastEnd = good;
    chunkPastEnd[good.size() - 20 * 2 + 19] = 0x01;  // the top byte of the first entry's size (Comp, then Info)
    const std::pair<const char*, Bytes> broken[] = {
        {"truncated header", Bytes(good.begin(), good.begin() + 40)},
        {"list offset past the end", listPastEnd},
        {"chunk past the end", chunkPastEnd},
        {"no list", Bytes(good.begin(), good.end() - 48)},
    };
    for (const auto& [what, bytes] : broken) EXPECT_THROW(presets::readVst3Preset(bytes), std::runtime_error) << what;
}

}  // namespace
}  // namespace ferrowind::testing
