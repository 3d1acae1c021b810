// A minimal CLAP host that runs a fixed session of stereo blocks through a
// module and writes or checks the outputs. Built for Linux and with
// mingw-w64 for Windows, so that the Windows module's outputs can be checked
// against the Linux module's under wine:
//
//   ferrowind-clap-block-host MODULE --write FILE     record the outputs
//   ferrowind-clap-block-host MODULE --compare FILE   check against a record
//
// The session has parameter events inside blocks, a state load, a reset and a
// reactivation at another rate. Double blocks must match the record bit for
// bit. Float blocks may differ by the dither alone, at most one step of the
// float grid: the dither's noise words are seeded from the C library's
// rand(), which differs between platforms. No input sample is near zero, so
// the words never reach the double path.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "clap_test_host.h"
#include "support/signals.h"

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

const float kRestored[10] = {0.2f, 0.8f, 0.35f, 0.5f, 0.96f, 0.5f, 0.61f, 0.4f, 0.5f, 0.75f};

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

// Test signal kept at least 1/512 away from zero, far above the input guard.
std::vector<double> inputChannel(std::uint32_t seed, std::uint32_t frames) {
    std::vector<double> out;
    for (float v : noiseBlock(seed, frames, 0.9f)) {
        if (v > -1.0f / 512 && v < 1.0f / 512) v += v < 0 ? -1.0f / 256 : 1.0f / 256;
        out.push_back(v);
    }
    return out;
}

// One record per block: kind, frames, then the left and the right outputs as
// raw little-endian samples of the block's width.
struct Record {
    Block block;
    std::vector<unsigned char> bytes;
};

template <class T>
bool run(ClapInstance& plugin, const Step& step, std::uint32_t seed, Record& record) {
    std::vector<T> in[2], out[2];
    for (int c = 0; c < 2; ++c) {
        for (double v : inputChannel(seed + 7919u * static_cast<std::uint32_t>(c), step.block.frames))
            in[c].push_back(static_cast<T>(v));
        out[c].assign(step.block.frames, T(0));
    }
    T* inputs[2] = {in[0].data(), in[1].data()};
    T* outputs[2] = {out[0].data(), out[1].data()};
    EventList events;
    for (const Change& c : step.changes) events.parameter(c.time, c.id, c.value);
    const clap_process_status status = plugin.process(inputs, outputs, step.block.frames, events);
    if (status != CLAP_PROCESS_CONTINUE) {
        std::printf("process answered %d, expected CLAP_PROCESS_CONTINUE\n", static_cast<int>(status));
        return false;
    }
    record = {step.block, {}};
    for (auto& channel : out) {
        const auto* p = reinterpret_cast<const unsigned char*>(channel.data());
        record.bytes.insert(record.bytes.end(), p, p + channel.size() * sizeof(T));
    }
    return true;
}

bool runSession(ClapInstance& plugin, std::vector<Record>& records) {
    if (!plugin.activate(48000, 1, 1024)) {
        std::printf("activate(48000, 1, 1024) was refused\n");
        return false;
    }
    std::uint32_t seed = 1;
    for (const Step& step : session()) {
        if (step.before == Step::kLoadState) {
            std::vector<unsigned char> state(40);
            std::memcpy(state.data(), kRestored, 40);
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
        Record record;
        const bool ok = step.block.kind == 'D' ? run<double>(plugin, step, seed, record)
                                               : run<float>(plugin, step, seed, record);
        if (!ok) return false;
        records.push_back(record);
        seed += 2;
    }
    plugin.deactivate();
    return true;
}

bool writeRecords(const char* path, const std::vector<Record>& records) {
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return false;
    bool ok = true;
    for (const Record& r : records) {
        ok = ok && std::fwrite(&r.block.kind, 1, 1, f) == 1 && std::fwrite(&r.block.frames, 4, 1, f) == 1 &&
             std::fwrite(r.bytes.data(), 1, r.bytes.size(), f) == r.bytes.size();
    }
    return std::fclose(f) == 0 && ok;
}

bool readRecords(const char* path, std::vector<Record>& records) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    Record r{};
    while (std::fread(&r.block.kind, 1, 1, f) == 1) {
        if (std::fread(&r.block.frames, 4, 1, f) != 1 || r.block.frames > (1u << 20)) break;
        r.bytes.resize(std::size_t{r.block.frames} * 2 * (r.block.kind == 'D' ? 8 : 4));
        if (std::fread(r.bytes.data(), 1, r.bytes.size(), f) != r.bytes.size()) break;
        records.push_back(r);
    }
    std::fclose(f);
    return true;
}

// Equal, or the next float up or down: the most the dither can move a sample.
bool withinDither(std::uint32_t expected, std::uint32_t got) {
    if (expected == got) return true;
    if ((expected ^ got) >> 31) return false;
    const std::uint32_t a = expected & 0x7fffffffu, b = got & 0x7fffffffu;
    return a - b == 1u || b - a == 1u;
}

int compare(const std::vector<Record>& expected, const std::vector<Record>& got) {
    if (expected.size() != got.size()) {
        std::printf("expected %zu blocks in the record, got %zu\n", expected.size(), got.size());
        return 1;
    }
    std::size_t samples = 0;
    for (std::size_t b = 0; b < got.size(); ++b) {
        const Block block = got[b].block;
        const bool isDouble = block.kind == 'D';
        const std::size_t width = isDouble ? 8 : 4;
        if (expected[b].block.kind != block.kind || expected[b].block.frames != block.frames) {
            std::printf("block %zu: the record has another kind or length\n", b);
            return 1;
        }
        for (std::size_t i = 0; i < got[b].bytes.size() / width; ++i) {
            std::uint64_t e = 0, g = 0;
            std::memcpy(&e, &expected[b].bytes[i * width], width);
            std::memcpy(&g, &got[b].bytes[i * width], width);
            const bool same = isDouble ? e == g
                                       : withinDither(static_cast<std::uint32_t>(e), static_cast<std::uint32_t>(g));
            if (!same) {
                const std::size_t frames = block.frames;
                std::printf("block %zu (%s, %zu frames), frame %zu, %s channel: expected bits 0x%0*" PRIx64
                            ", got 0x%0*" PRIx64 "%s\n",
                            b, isDouble ? "double" : "float", frames, i % frames, i < frames ? "left" : "right",
                            int(width * 2), e, int(width * 2), g, isDouble ? "" : " (more than the dither allows)");
                return 1;
            }
            ++samples;
        }
    }
    std::printf("%zu blocks, %zu samples match the record\n", got.size(), samples);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[2], "--write") != 0 && std::strcmp(argv[2], "--compare") != 0)) {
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
            std::vector<Record> records;
            if (plugin.plugin == nullptr || !plugin.initialised) {
                std::printf("the factory created no instance\n");
            } else if (runSession(plugin, records)) {
                if (hostCalls.total() != 0 || OutputEvents::pushed() != 0) {
                    std::printf("the plug-in called the host %d times and sent %d events, expected none\n",
                                hostCalls.total(), OutputEvents::pushed().load());
                } else if (std::strcmp(argv[2], "--write") == 0) {
                    result = writeRecords(argv[3], records) ? 0 : 1;
                    if (result != 0) std::printf("cannot write %s\n", argv[3]);
                } else {
                    std::vector<Record> expected;
                    if (readRecords(argv[3], expected))
                        result = compare(expected, records);
                    else
                        std::printf("cannot read %s\n", argv[3]);
                }
            }
        }
    }
    entry->deinit();
    return result;
}
