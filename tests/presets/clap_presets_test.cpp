// The CLAP factory presets: each file is the plug-in's state, as Qtractor
// keeps a CLAP preset file; loaded through the state extension it must give
// the bank's values, and saved again the same bytes.
#include <gtest/gtest.h>

#include "bank_fixture.h"
#include "clap_test_host.h"

namespace ferrowind::testing {
namespace {

TEST(ClapFactoryPresets, EveryFileLoadsThroughTheStateExtension) {
    for (const auto& entry : bankEntries()) {
        SCOPED_TRACE(entry.name);
        const Bytes bytes = fileBytes(presetFile("clap", entry.name + ".clap-preset"));
        EXPECT_EQ(bytes, expectedState(entry)) << stateDifference(expectedState(entry), bytes);
        ClapInstance plugin;
        ASSERT_TRUE(plugin.load(bytes));
        for (clap_id id = 0; id < 10; ++id)
            EXPECT_EQ(plugin.value(id), double{entry.values[id]}) << "parameter " << id;
        const Bytes saved = plugin.save();
        EXPECT_EQ(saved, expectedState(entry)) << stateDifference(expectedState(entry), saved);
    }
}

}  // namespace
}  // namespace ferrowind::testing
