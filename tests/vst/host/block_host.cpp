// A minimal VST 2.4 host that runs a fixed sequence of stereo blocks through a
// plug-in library and writes or checks the outputs. Built for Linux and with
// mingw-w64 for Windows, so one library's outputs can be checked against
// another's under wine:
//
//   ferrowind-vst-block-host LIBRARY --write FILE     record the outputs
//   ferrowind-vst-block-host LIBRARY --compare FILE   check against a record
//
// Double blocks must match the record bit for bit. Float blocks may differ by
// the dither alone, which moves a sample by at most one step of the float
// grid; the dither's noise words are seeded from the C library's rand(),
// which differs between platforms. No input sample is near zero, so the words
// never enter the double path.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/vst2/opcodes.h"
#include "support/minimal_host.h"
#include "support/plugin_library.h"
#include "support/signals.h"

namespace {

using ferrowind::testing::minimalHost;
using ferrowind::testing::minimalHostState;
using ferrowind::testing::PluginLibrary;

struct Block {
    char kind;  // 'D' double, 'F' float
    std::int32_t frames;
};

// Sizes that cover a single frame, odd lengths and the usual powers of two,
// with the paths interleaved so the float blocks carry the state forward.
const Block kSequence[] = {{'D', 256}, {'F', 100}, {'D', 1}, {'D', 512}, {'F', 333},
                           {'D', 77},  {'F', 1},   {'D', 256}, {'F', 256}};
// The parameters set before the first block, and the chunk restored halfway.
const float kParameters[10] = {0.62f, 0.45f, 0.5f, 0.71f, 0.3f, 0.55f, 0.5f, 0.9f, 0.48f, 0.5f};
const float kRestored[10] = {0.2f, 0.8f, 0.35f, 0.5f, 0.96f, 0.5f, 0.61f, 0.4f, 0.5f, 0.75f};
constexpr int kRestoreBefore = 5;

// Test signal kept at least 1/512 away from zero, far above the input guard.
std::vector<double> inputChannel(std::uint32_t seed, std::int32_t frames) {
    std::vector<double> out;
    for (float v : ferrowind::testing::noiseBlock(seed, static_cast<std::size_t>(frames), 0.9f)) {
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
Record run(AEffect* effect, Block block, std::uint32_t seed) {
    std::vector<T> in[2], out[2];
    for (int c = 0; c < 2; ++c) {
        for (double v : inputChannel(seed + 7919u * static_cast<std::uint32_t>(c), block.frames))
            in[c].push_back(static_cast<T>(v));
        out[c].assign(static_cast<std::size_t>(block.frames), T(0));
    }
    T* inputs[2] = {in[0].data(), in[1].data()};
    T* outputs[2] = {out[0].data(), out[1].data()};
    if constexpr (sizeof(T) == 8)
        effect->processDoubleReplacing(effect, inputs, outputs, block.frames);
    else
        effect->processReplacing(effect, inputs, outputs, block.frames);
    Record record{block, {}};
    for (auto& channel : out) {
        const auto* p = reinterpret_cast<const unsigned char*>(channel.data());
        record.bytes.insert(record.bytes.end(), p, p + channel.size() * sizeof(T));
    }
    return record;
}

bool runSequence(AEffect* effect, std::vector<Record>& records) {
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    effect->dispatcher(effect, effSetBlockSize, 0, 512, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    for (int i = 0; i < 10; ++i) effect->setParameter(effect, i, kParameters[i]);
    std::uint32_t seed = 1;
    int index = 0;
    for (const Block& block : kSequence) {
        if (index++ == kRestoreBefore) {
            float chunk[10];
            std::memcpy(chunk, kRestored, sizeof chunk);
            effect->dispatcher(effect, effSetChunk, 1, sizeof chunk, chunk, 0.0f);
        }
        records.push_back(block.kind == 'D' ? run<double>(effect, block, seed) : run<float>(effect, block, seed));
        seed += 2;
    }
    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    const VstIntPtr closed = effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    if (closed != 1) {
        std::printf("effClose answered %" PRIdPTR ", expected 1\n", closed);
        return false;
    }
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
        if (std::fread(&r.block.frames, 4, 1, f) != 1 || r.block.frames < 0) break;
        r.bytes.resize(static_cast<std::size_t>(r.block.frames) * 2 * (r.block.kind == 'D' ? 8 : 4));
        if (std::fread(r.bytes.data(), 1, r.bytes.size(), f) != r.bytes.size()) break;
        records.push_back(r);
    }
    std::fclose(f);
    return true;
}

// Equal, or the next float up or down: the most the dither can move a sample.
bool withinDither(std::uint32_t expected, std::uint32_t got) {
    if (expected == got) return true;
    if ((expected ^ got) >> 31) return false;  // signs differ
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
                const auto frames = static_cast<std::size_t>(block.frames);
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
        std::printf("usage: %s LIBRARY --write|--compare FILE\n", argv[0]);
        return 2;
    }
    PluginLibrary library(argv[1]);
    if (!library.loaded()) {
        std::printf("cannot load %s: %s\n", argv[1], library.error().c_str());
        return 1;
    }
    const auto entry = library.function<VstPluginMainProc>("VSTPluginMain");
    const auto mainEntry = library.function<VstPluginMainProc>("main");
    if (entry == nullptr || mainEntry == nullptr || entry != mainEntry) {
        std::printf("expected VSTPluginMain and main at one address, got %p and %p\n",
                    reinterpret_cast<void*>(entry), reinterpret_cast<void*>(mainEntry));
        return 1;
    }
    AEffect* effect = mainEntry(minimalHost);
    if (effect == nullptr || effect->magic != kEffectMagic || effect->numInputs != 2 || effect->numOutputs != 2 ||
        effect->flags != 0x1030 || effect->uniqueID != 0x66727764) {
        std::printf("the entry gave no Ferrowind instance\n");
        return 1;
    }
    std::vector<Record> records;
    if (!runSequence(effect, records)) return 1;
    if (const int hostCalls = minimalHostState.calls; hostCalls != 1) {
        std::printf("the plug-in called the host %d times, expected once (the version)\n", hostCalls);
        return 1;
    }
    if (std::strcmp(argv[2], "--write") == 0) {
        if (writeRecords(argv[3], records)) return 0;
        std::printf("cannot write %s\n", argv[3]);
        return 1;
    }
    std::vector<Record> expected;
    if (!readRecords(argv[3], expected)) {
        std::printf("cannot read %s\n", argv[3]);
        return 1;
    }
    return compare(expected, records);
}
