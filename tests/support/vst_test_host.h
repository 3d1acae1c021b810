// The VST 2.4 test host over the built plug-in library: it reaches the
// plug-in only through the exported entry, the AEffect record, the dispatcher
// and the parameter and processing entries, as a VST 2.4 host does.
// FERROWIND_VST_PATH, the built library, comes with the ferrowind_test_support
// target. Everything here runs on the thread the test calls it from.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/parameter_table.h"
#include "platform/vst2/opcodes.h"
#include "support/minimal_host.h"
#include "support/plugin_library.h"
#include "support/signals.h"

namespace ferrowind::testing {

// What the plug-in asked of the host. One record for all instances, as the
// callback is a plain function; the answers are the minimal host's.
struct HostCall {
    AEffect* effect;
    VstInt32 opcode, index;
    VstIntPtr value;
    void* ptr;
    float opt;
};
struct HostRecord {
    VstIntPtr versionAnswer = kVstVersion;
    std::vector<HostCall> calls;
};
inline HostRecord hostRecord;

inline VstIntPtr VSTCALLBACK recordingHost(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                           void* ptr, float opt) {
    hostRecord.calls.push_back({effect, opcode, index, value, ptr, opt});
    return minimalHostAnswer(opcode, hostRecord.versionAnswer);
}

// The library under test, opened once.
inline PluginLibrary& pluginLibrary() {
    static PluginLibrary library(FERROWIND_VST_PATH);
    return library;
}
// Null when the library does not export `name`.
inline VstPluginMainProc pluginEntry(const char* name = "VSTPluginMain") {
    return pluginLibrary().function<VstPluginMainProc>(name);
}

// The plug-in's ten parameter values, index order.
using ParameterArray = std::array<float, 10>;

// Two channels of one width, and the channel pointer arrays a host passes.
template <class T>
struct StereoBuffer {
    std::vector<T> channel[2];
    T* pointers[2] = {};

    explicit StereoBuffer(std::size_t frames, T fill = T(0)) {
        for (auto& c : channel) c.assign(frames, fill);
        update();
    }
    // The shared test noise, kept 1/256 away from zero so that the input guard
    // never replaces a sample and the noise words stay out of the double path.
    static StereoBuffer noise(std::size_t frames, std::uint32_t seed, float amplitude = 0.8f) {
        StereoBuffer b(frames);
        for (int c = 0; c < 2; ++c) {
            const auto values = noiseBlock(seed + 1000u * static_cast<std::uint32_t>(c), frames, amplitude);
            for (std::size_t i = 0; i < frames; ++i) {
                float v = values[i];
                if (v > -1.0f / 256 && v < 1.0f / 256) v = 1.0f / 128;
                b.channel[c][i] = static_cast<T>(v);
            }
        }
        return b;
    }
    T** update() {
        pointers[0] = channel[0].data();
        pointers[1] = channel[1].data();
        return pointers;
    }
    std::size_t frames() const { return channel[0].size(); }
};

// One plug-in instance, closed through effClose when it goes unless the test
// closed it already.
class Instance {
public:
    explicit Instance(VstPluginMainProc entry = pluginEntry()) : effect(entry ? entry(recordingHost) : nullptr) {}
    ~Instance() {
        if (effect != nullptr) close();
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    VstIntPtr close() {
        const VstIntPtr answer = dispatch(effClose);
        effect = nullptr;
        return answer;
    }
    void set(VstInt32 index, float value) { effect->setParameter(effect, index, value); }
    float get(VstInt32 index) { return effect->getParameter(effect, index); }
    // The ten values through getParameter, index order.
    ParameterArray values() {
        ParameterArray v;
        for (int i = 0; i < ferrowind::kParameterCount; ++i) v[i] = get(i);
        return v;
    }

    // effGetChunk's answer and a copy of the bytes it points to (none where
    // it gives no block).
    struct Chunk {
        VstIntPtr size;
        std::vector<unsigned char> bytes;
    };
    Chunk getChunk(VstInt32 isPreset = 0) {
        void* data = nullptr;
        const VstIntPtr size = dispatch(effGetChunk, isPreset, 0, &data);
        Chunk c{size, {}};
        if (data != nullptr && size > 0)
            c.bytes.assign(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
        return c;
    }
    // effSetChunk with these bytes and their count; its answer.
    VstIntPtr setChunk(std::vector<unsigned char> bytes, VstInt32 isPreset = 0) {
        return dispatch(effSetChunk, isPreset, static_cast<VstIntPtr>(bytes.size()), bytes.data());
    }

    // Processes the whole of in into out (which may be the same buffer).
    void process(StereoBuffer<float>& in, StereoBuffer<float>& out) {
        effect->processReplacing(effect, in.update(), out.update(), static_cast<VstInt32>(in.frames()));
    }
    void process(StereoBuffer<double>& in, StereoBuffer<double>& out) {
        effect->processDoubleReplacing(effect, in.update(), out.update(), static_cast<VstInt32>(in.frames()));
    }
    template <class T>
    StereoBuffer<T> processed(StereoBuffer<T> in) {
        StereoBuffer<T> out(in.frames());
        process(in, out);
        return out;
    }

    AEffect* effect;
};

// The first sample where two outputs differ, in audio terms; empty when the
// two are the same bit for bit.
template <class T>
std::string firstDifference(const StereoBuffer<T>& expected, const StereoBuffer<T>& got) {
    for (int c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < expected.frames(); ++i)
            if (bitsOf(expected.channel[c][i]) != bitsOf(got.channel[c][i]))
                return "frame " + std::to_string(i) + (c == 0 ? " left" : " right") + ": expected " +
                       hexBits(expected.channel[c][i]) + " (" + std::to_string(expected.channel[c][i]) + "), got " +
                       hexBits(got.channel[c][i]) + " (" + std::to_string(got.channel[c][i]) + ")";
    return {};
}

}  // namespace ferrowind::testing
