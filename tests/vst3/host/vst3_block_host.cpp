// A minimal VST 3 host that runs a fixed sequence of stereo blocks, with
// automation and a state restore, through the VST 3 module and writes or
// checks the outputs. Built for Linux and with mingw-w64 for Windows, so the
// Windows bundle can be checked against the Linux one under wine:
//
//   ferrowind-vst3-block-host MODULE CLASS_ID VST2 --write FILE
//   ferrowind-vst3-block-host MODULE CLASS_ID VST2 --compare FILE
//
// CLASS_ID is the text form of the class identifier the module must offer.
// VST2 is the VST 2.4 library of the same platform: an instance of it, made
// after the same srand(), runs every block too (split by hand at the change
// points) and must give the same bits, float blocks included.
//
// Against the record (support/block_record.h), double blocks must match bit
// for bit and float blocks may differ by the dither alone.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host_objects.h"
#include "platform/vst2/opcodes.h"
#include "platform/vst3/edit_controller.h"
#include "support/block_record.h"
#include "support/minimal_host.h"
#include "support/plugin_library.h"
#include "vst3_module.h"

namespace {

using namespace ferrowind;
using namespace ferrowind::vst3;
using testing::BlockRecord;
using testing::MemoryStream;
using testing::ParameterChanges;

struct Point {
    int index;
    int32 offset;
    float value;
};
struct Block {
    char kind;  // 'D' double, 'F' float, 'S' a state restore, 'Z' a call without samples
    int32 frames;
    std::vector<Point> points;
};

// Sizes from one frame to long blocks; automation within blocks of both
// kinds, a change delivered without samples, and a state restore halfway.
const std::vector<Block> kSequence = {
    {'D', 256, {{0, 0, 0.62f}, {3, 0, 0.71f}, {7, 0, 0.9f}}},
    {'F', 100, {{4, 30, 0.3f}}},
    {'D', 1, {}},
    {'D', 512, {{1, 100, 0.45f}, {1, 400, 0.55f}, {9, 250, 1.0f}}},
    {'Z', 0, {{8, 0, 0.48f}}},
    {'F', 333, {}},
    {'S', 0, {}},
    {'D', 77, {{5, 76, 0.05f}}},
    {'F', 1, {}},
    {'D', 2048, {}},
    {'F', 256, {{2, 0, 0.1f}, {6, 128, 0.99f}}},
};

struct Hosts {
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    AEffect* vst2 = nullptr;
};

template <class T>
bool run(Hosts& h, const Block& block, std::uint32_t seed, BlockRecord& record, std::string& problem) {
    testing::StereoBlock<T> buffers(seed, std::size_t(block.frames));
    const auto& out = buffers.out;
    std::vector<T> twin[2];
    for (auto& channel : twin) channel.assign(std::size_t(block.frames), T(0));
    ParameterChanges changes;
    for (const Point& p : block.points) changes.add(ParamID(p.index), p.offset, p.value);
    AudioBusBuffers inBus{2, 0, {}}, outBus{2, 0, {}};
    ProcessData data{};
    data.symbolicSampleSize = sizeof(T) == 8 ? kSample64 : kSample32;
    data.numSamples = block.frames;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = &changes;
    if constexpr (sizeof(T) == 8) {
        inBus.channelBuffers64 = buffers.inputs;
        outBus.channelBuffers64 = buffers.outputs;
    } else {
        inBus.channelBuffers32 = buffers.inputs;
        outBus.channelBuffers32 = buffers.outputs;
    }
    if (h.processor->process(&data) != kResultOk) {
        problem = "process did not answer kResultOk";
        return false;
    }

    // The VST 2.4 twin: the block cut at each change offset.
    std::vector<Point> points = block.points;
    std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.offset < b.offset; });
    int32 position = 0;
    std::size_t next = 0;
    while (position < block.frames) {
        while (next < points.size() && points[next].offset <= position) {
            h.vst2->setParameter(h.vst2, points[next].index, points[next].value);
            ++next;
        }
        const int32 end = next < points.size() ? points[next].offset : block.frames;
        T* pieceIn[2] = {buffers.inputs[0] + position, buffers.inputs[1] + position};
        T* pieceOut[2] = {twin[0].data() + position, twin[1].data() + position};
        if constexpr (sizeof(T) == 8)
            h.vst2->processDoubleReplacing(h.vst2, pieceIn, pieceOut, end - position);
        else
            h.vst2->processReplacing(h.vst2, pieceIn, pieceOut, end - position);
        position = end;
    }
    for (; next < points.size(); ++next) h.vst2->setParameter(h.vst2, points[next].index, points[next].value);

    for (int c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < out[c].size(); ++i)
            if (std::memcmp(&out[c][i], &twin[c][i], sizeof(T)) != 0) {
                char text[160];
                std::snprintf(text, sizeof text, "frame %zu, %s channel: the VST 2.4 library gave %.17g, the VST 3 module %.17g",
                              i, c == 0 ? "left" : "right", double(twin[c][i]), double(out[c][i]));
                problem = text;
                return false;
            }
    record = buffers.record();
    return true;
}

bool runSequence(Hosts& h, std::vector<BlockRecord>& records) {
    ProcessSetup setup{kRealtime, kSample64, 4096, 48000.0};
    if (h.processor->setupProcessing(&setup) != kResultOk || h.component->setActive(1) != kResultOk ||
        h.processor->setProcessing(1) != kResultOk) {
        std::printf("the module refused its setup or activation\n");
        return false;
    }
    h.vst2->dispatcher(h.vst2, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    h.vst2->dispatcher(h.vst2, effMainsChanged, 0, 1, nullptr, 0.0f);
    std::uint32_t seed = 1;
    int index = 0;
    for (const Block& block : kSequence) {
        std::string problem;
        BlockRecord record;
        bool ok = true;
        if (block.kind == 'S') {
            std::vector<unsigned char> bytes(40);
            std::memcpy(bytes.data(), testing::kRestoredValues, 40);
            MemoryStream stream(bytes);
            ok = h.component->setState(&stream) == kResultOk;
            h.vst2->dispatcher(h.vst2, effSetChunk, 1, 40, bytes.data(), 0.0f);
            if (!ok) problem = "setState refused the state";
        } else if (block.kind == 'Z') {
            ParameterChanges changes;
            for (const Point& p : block.points) changes.add(ParamID(p.index), p.offset, p.value);
            ProcessData data{};
            data.symbolicSampleSize = kSample32;
            data.inputParameterChanges = &changes;
            ok = h.processor->process(&data) == kResultOk;
            for (const Point& p : block.points) h.vst2->setParameter(h.vst2, p.index, p.value);
            if (!ok) problem = "a call without samples was refused";
        } else {
            ok = block.kind == 'D' ? run<double>(h, block, seed, record, problem) : run<float>(h, block, seed, record, problem);
            if (ok) records.push_back(record);
            seed += 2;
        }
        if (!ok) {
            std::printf("step %d (%c, %d frames): %s\n", index, block.kind, int(block.frames), problem.c_str());
            return false;
        }
        ++index;
    }
    h.processor->setProcessing(0);
    h.component->setActive(0);
    return true;
}

// The module's one class, by its text form; null when it is not offered.
IComponent* createComponent(IPluginFactory* factory, const char* classIdText) {
    PClassInfo info{};
    if (factory->countClasses() != 1 || factory->getClassInfo(0, &info) != kResultOk) return nullptr;
    const std::array<char, 33> text = uidText(uidOf(info.cid));
    if (std::strcmp(text.data(), classIdText) != 0 || std::strcmp(info.category, "Audio Module Class") != 0) {
        std::printf("the module offers the class %s (%s), expected %s\n", text.data(), info.category, classIdText);
        return nullptr;
    }
    const UidBytes iid = tuidBytes(IComponent::kIid);
    void* obj = nullptr;
    if (factory->createInstance(info.cid, reinterpret_cast<const char*>(iid.data()), &obj) != kResultOk) return nullptr;
    return static_cast<IComponent*>(obj);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6 || !ferrowind::testing::isRecordAction(argv[4])) {
        std::printf("usage: %s MODULE CLASS_ID VST2 --write|--compare FILE\n", argv[0]);
        return 2;
    }
    ferrowind::testing::Vst3Module module(argv[1]);
    if (module.factory() == nullptr) {
        std::printf("cannot use %s: %s\n", argv[1], module.error().c_str());
        return 1;
    }
    ferrowind::testing::PluginLibrary vst2Library(argv[3]);
    const auto vst2Entry = vst2Library.function<VstPluginMainProc>("VSTPluginMain");
    if (vst2Entry == nullptr) {
        std::printf("cannot use %s: %s\n", argv[3], vst2Library.error().c_str());
        return 1;
    }
    Hosts h;
    std::srand(2024);
    h.component = createComponent(module.factory(), argv[2]);
    std::srand(2024);
    h.vst2 = vst2Entry(ferrowind::testing::minimalHost);
    if (h.component == nullptr || h.vst2 == nullptr) {
        std::printf("no instance of the VST 3 class or of the VST 2.4 plug-in\n");
        return 1;
    }
    ferrowind::testing::HostContext context;
    h.component->initialize(&context);
    void* processor = nullptr;
    const UidBytes iid = tuidBytes(IAudioProcessor::kIid);
    if (h.component->queryInterface(reinterpret_cast<const char*>(iid.data()), &processor) != kResultOk) {
        std::printf("the component has no IAudioProcessor\n");
        return 1;
    }
    h.processor = static_cast<IAudioProcessor*>(processor);
    std::vector<BlockRecord> records;
    const bool ran = runSequence(h, records);
    h.processor->release();
    h.component->terminate();
    h.component->release();
    h.vst2->dispatcher(h.vst2, effClose, 0, 0, nullptr, 0.0f);
    if (!ran) return 1;
    std::printf("%zu blocks equal the VST 2.4 library's bit for bit\n", records.size());
    return ferrowind::testing::finishRecords(argv[4], argv[5], records);
}
