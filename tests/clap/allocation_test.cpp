// Heap use seen from a host (support/heap_counter.h counts every block the
// module takes): nothing on the audio thread allocates. Not built with
// AddressSanitizer.
#include <gtest/gtest.h>

#include "clap_test_host.h"
#include "core/parameter_table.h"
#include "support/heap_counter.h"
#include "support/signals.h"

namespace ferrowind::testing {
namespace {

// The module is loaded and initialised before any window opens.
class ClapAllocation : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(clapFactory(), nullptr) << clapModule().error(); }
};

TEST_F(ClapAllocation, CountingSeesTheModule) {
    HeapWindow window;
    ClapInstance plugin;
    ASSERT_NE(plugin.plugin, nullptr);
    EXPECT_GT(window.allocations(), 0) << "creating an instance took no counted block: the counting is blind";
}

// Every audio-thread call, with events that split blocks, in both sample
// sizes, in place and not.
TEST_F(ClapAllocation, AudioThreadTakesNothing) {
    ClapInstance plugin;
    ASSERT_TRUE(plugin.plugin->activate(plugin.plugin, 48000, 1, 4096));
    plugin.active = true;
    std::vector<float> f[2] = {noiseBlock(1, 4096), noiseBlock(2, 4096)}, fOut[2] = {f[0], f[1]};
    std::vector<double> d[2] = {std::vector<double>(f[0].begin(), f[0].end()), std::vector<double>(f[1].begin(), f[1].end())};
    std::vector<double> dOut[2] = {d[0], d[1]};
    float* fIn[2] = {f[0].data(), f[1].data()};
    float* fOutP[2] = {fOut[0].data(), fOut[1].data()};
    double* dIn[2] = {d[0].data(), d[1].data()};
    double* dOutP[2] = {dOut[0].data(), dOut[1].data()};
    EventList events;
    for (std::uint32_t t = 0; t < 4096; t += 97) events.parameter(t, t % 10, (t % 13) / 12.0);
    EventList flushed;
    flushed.parameter(0, 3, 0.9);
    {
        HeapWindow window;
        for (int round = 0; round < 4; ++round) {
            ASSERT_TRUE(plugin.plugin->start_processing(plugin.plugin));
            plugin.process(fIn, fOutP, 4096, events);
            plugin.process(dIn, dOutP, 4096, events);
            plugin.process(fIn, fIn, 17);
            plugin.process(dIn, dIn, 1, events);
            plugin.process(fIn, fOutP, 0, events);
            plugin.plugin->reset(plugin.plugin);
            plugin.plugin->stop_processing(plugin.plugin);
            plugin.flush(flushed);
        }
        EXPECT_EQ(window.allocations(), 0) << "blocks allocated on the audio thread";
    }
}

// Neither do the parameter queries and the state, which hosts call often.
TEST_F(ClapAllocation, ParametersAndStateTakeNothing) {
    ClapInstance plugin;
    ClapMemoryStream stream;
    stream.bytes.reserve(64);
    clap_param_info info;
    char text[CLAP_NAME_SIZE];
    double value = 0.0;
    HeapWindow window;
    for (clap_id id = 0; id < clap_id(ferrowind::kParameterCount); ++id) {
        plugin.params->get_info(plugin.plugin, id, &info);
        plugin.params->get_value(plugin.plugin, id, &value);
        plugin.params->value_to_text(plugin.plugin, id, 0.7, text, sizeof text);
        plugin.params->text_to_value(plugin.plugin, id, "0.699999", &value);
    }
    const clap_ostream os = stream.output();
    ASSERT_TRUE(plugin.state->save(plugin.plugin, &os));
    stream.position = 0;
    const clap_istream is = stream.input();
    ASSERT_TRUE(plugin.state->load(plugin.plugin, &is));
    EXPECT_EQ(window.allocations(), 0);
}

}  // namespace
}  // namespace ferrowind::testing
