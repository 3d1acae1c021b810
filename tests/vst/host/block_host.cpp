// A minimal VST 2.4 host that runs a fixed sequence of stereo blocks through a
// plug-in library and writes or checks the outputs (support/block_record.h).
// Built for Linux and with mingw-w64 for Windows, so one library's outputs can
// be checked against another's under wine:
//
//   ferrowind-vst-block-host LIBRARY --write FILE     record the outputs
//   ferrowind-vst-block-host LIBRARY --compare FILE   check against a record
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/parameter_table.h"
#include "platform/vst2/opcodes.h"
#include "support/block_record.h"
#include "support/minimal_host.h"
#include "support/plugin_library.h"

namespace {

using namespace ferrowind::testing;

struct Block {
    char kind;  // 'D' double, 'F' float
    std::int32_t frames;
};

// Sizes that cover a single frame, odd lengths and the usual powers of two,
// with the paths interleaved so the float blocks carry the state forward.
const Block kSequence[] = {{'D', 256}, {'F', 100}, {'D', 1}, {'D', 512}, {'F', 333},
                           {'D', 77},  {'F', 1},   {'D', 256}, {'F', 256}};
// The parameters set before the first block; kRestoredValues is the chunk
// restored before block kRestoreBefore.
const float kParameters[10] = {0.62f, 0.45f, 0.5f, 0.71f, 0.3f, 0.55f, 0.5f, 0.9f, 0.48f, 0.5f};
constexpr int kRestoreBefore = 5;

template <class T>
BlockRecord run(AEffect* effect, Block block, std::uint32_t seed) {
    StereoBlock<T> buffers(seed, static_cast<std::size_t>(block.frames));
    if constexpr (sizeof(T) == 8)
        effect->processDoubleReplacing(effect, buffers.inputs, buffers.outputs, block.frames);
    else
        effect->processReplacing(effect, buffers.inputs, buffers.outputs, block.frames);
    return buffers.record();
}

bool runSequence(AEffect* effect, std::vector<BlockRecord>& records) {
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    effect->dispatcher(effect, effSetBlockSize, 0, 512, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    for (int i = 0; i < ferrowind::kParameterCount; ++i) effect->setParameter(effect, i, kParameters[i]);
    std::uint32_t seed = 1;
    int index = 0;
    for (const Block& block : kSequence) {
        if (index++ == kRestoreBefore) {
            float chunk[10];
            std::memcpy(chunk, kRestoredValues, sizeof chunk);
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || !isRecordAction(argv[2])) {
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
    std::vector<BlockRecord> records;
    if (!runSequence(effect, records)) return 1;
    if (const int hostCalls = minimalHostState.calls; hostCalls != 1) {
        std::printf("the plug-in called the host %d times, expected once (the version)\n", hostCalls);
        return 1;
    }
    return finishRecords(argv[2], argv[3], records);
}
