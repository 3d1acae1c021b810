// A minimal CLAP host that runs a fixed session of stereo blocks through a
// module and writes or checks the outputs (support/block_record.h). Built for
// Linux and with mingw-w64 for Windows, so that the Windows module's outputs
// can be checked against the Linux module's under wine:
//
//   ferrowind-clap-block-host MODULE --write FILE     record the outputs
//   ferrowind-clap-block-host MODULE --compare FILE   check against a record
//
// The session has parameter events inside blocks, a state load, a reset and a
// reactivation at another rate.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "clap_test_host.h"
#include "support/block_record.h"

namespace {

using namespace ferrowind::testing;

struct Block {
    char kind;  // 'D' double, 'F' float
    std::uint32_t frames;
};

struct Change {
    std::uint32_t time;
    clap_id id;
    double value;
};

struct Step {
    Block block;
    std::vector<Change> changes;
    enum { kNone, kLoadState, kReset, kReactivate } before = kNone;
};

// Sizes from one frame up, odd lengths, the paths interleaved so that each
// carries the other's state forward, and changes that move the stage count
// and the trim inside blocks.
std::vector<Step> session() {
    return {
        {{'D', 256}, {{0, 0, 0.62}, {0, 3, 0.71}, {0, 7, 0.9}, {100, 4, 0.3}}},
        {{'F', 100}, {{50, 7, 0.2}}},
        {{'D', 1}, {}},
        {{'D', 512}, {{1, 1, 0.45}, {300, 9, 0.05}, {511, 2, 1.0}}},
        {{'F', 333}, {{0, 8, 0.48}, {200, 5, 0.55}}},
        {{'D', 77}, {}, Step::kLoadState},
        {{'F', 1}, {}},
        {{'D', 256}, {{128, 0, 0.99}}, Step::kReset},
        {{'F', 256}, {{64, 6, 0.1}}},
        {{'D', 300}, {{10, 6, 0.7}}, Step::kReactivate},
        {{'F', 300}, {}},
    };
}

template <class T>
bool run(ClapInstance& plugin, const Step& step, std::uint32_t seed, BlockRecord& record) {
    StereoBlock<T> buffers(seed, step.block.frames);
    EventList events;
    for (const Change& c : step.changes) events.parameter(c.time, c.id, c.value);
    const clap_process_status status = plugin.process(buffers.inputs, buffers.outputs, step.block.frames, events);
    if (status != CLAP_PROCESS_CONTINUE) {
        std::printf("process answered %d, expected CLAP_PROCESS_CONTINUE\n", static_cast<int>(status));
        return false;
    }
    record = buffers.record();
    return true;
}

bool runSession(ClapInstance& plugin, std::vector<BlockRecord>& records) {
    if (!plugin.activate(48000, 1, 1024)) {
        std::printf("activate(48000, 1, 1024) was refused\n");
        return false;
    }
    std::uint32_t seed = 1;
    for (const Step& step : session()) {
        if (step.before == Step::kLoadState) {
            std::vector<unsigned char> state(40);
            std::memcpy(state.data(), kRestoredValues, 40);
            if (!plugin.load(state)) {
                std::printf("the state was refused\n");
                return false;
            }
        } else if (step.before == Step::kReset) {
            plugin.plugin->reset(plugin.plugin);
        } else if (step.before == Step::kReactivate) {
            plugin.deactivate();
            if (!plugin.activate(44100, 1, 1024)) return false;
        }
        BlockRecord record;
        const bool ok = step.block.kind == 'D' ? run<double>(plugin, step, seed, record)
                                               : run<float>(plugin, step, seed, record);
        if (!ok) return false;
        records.push_back(record);
        seed += 2;
    }
    plugin.deactivate();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || !isRecordAction(argv[2])) {
        std::printf("usage: %s MODULE --write|--compare FILE\n", argv[0]);
        return 2;
    }
    ClapModule module(argv[1]);
    const clap_plugin_entry* entry = module.entry();
    if (entry == nullptr || !clap_version_is_compatible(entry->clap_version)) {
        std::printf("no CLAP entry in %s: %s\n", argv[1], module.error().c_str());
        return 1;
    }
    if (!entry->init(argv[1])) {
        std::printf("the entry's init failed\n");
        return 1;
    }
    int result = 1;
    {
        const auto* factory = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
        const clap_plugin_descriptor* d =
            factory != nullptr && factory->get_plugin_count(factory) == 1 ? factory->get_plugin_descriptor(factory, 0)
                                                                          : nullptr;
        if (d == nullptr || std::strcmp(d->id, "com.mossbridge.ferrowind") != 0 || std::strcmp(d->name, "Ferrowind") != 0) {
            std::printf("the factory describes no Ferrowind\n");
        } else {
            ClapInstance plugin(factory);
            std::vector<BlockRecord> records;
            if (plugin.plugin == nullptr || !plugin.initialised) {
                std::printf("the factory created no instance\n");
            } else if (runSession(plugin, records)) {
                if (hostCalls.total() != 0 || OutputEvents::pushed() != 0) {
                    std::printf("the plug-in called the host %d times and sent %d events, expected none\n",
                                hostCalls.total(), OutputEvents::pushed().load());
                } else {
                    result = finishRecords(argv[2], argv[3], records);
                }
            }
        }
    }
    entry->deinit();
    return result;
}
