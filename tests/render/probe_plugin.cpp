// A small VST 2.4 plug-in that shows the renderer's tests what their host
// did: how it fed the inputs, how long each processing call was, which rate
// it set, what its callback answers. Written straight onto the AEffect
// record, with no plug-in framework.
//
// Parameters (the chunk holds the first four as little-endian floats):
//   0 "Gain"    outputs are inputs times 2 * Gain; 0.5 passes samples unchanged
//   1 "Swap"    at 0.5 or more the left output takes the right input and back
//   2 "Report"  at 0.5 or more the left output holds each call's frame count
//               and the right one the rate set with effSetSampleRate, or -1
//               when the host processes without resuming first, or -2 when
//               its callback answers another rate (audioMasterGetSampleRate)
//   3 "Stall"   at 0.5 or more each call sleeps 20 ms, so a test can stop a
//               render midway
// Their display texts: the value with six decimals. The display texts of
// indexes 4 to 7 are what the host callback answers when they are asked for:
// 4 "HostVer" (audioMasterVersion, asked by the entry), 5 "HostRate",
// 6 "HostBlk", 7 "HostUnk" (an opcode no host knows).
//
// Variants: PROBE_CRASH=N ends the process with signal N in its third
// processing call, as a plug-in with a fault does; PROBE_EXIT=N calls
// exit(N) there (quick_exit(N) with PROBE_QUICK), as a plug-in that gives
// up does; PROBE_LATENCY=N reports
// a latency of N frames (initialDelay) and delays its output by as much.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#include "platform/vst2/opcodes.h"

namespace {

constexpr int kValues = 4;
constexpr int kParameters = 8;
constexpr const char* kNames[kParameters] = {"Gain",    "Swap",     "Report",  "Stall",
                                             "HostVer", "HostRate", "HostBlk", "HostUnk"};

struct Probe {
    AEffect effect{};
    audioMasterCallback host = nullptr;
    VstIntPtr hostVersion = 0;
    float values[kValues] = {0.5f, 0.0f, 0.0f, 0.0f};
    float chunk[kValues] = {};
    float sampleRate = 0.0f;
    bool resumed = false;
    int calls = 0;
#ifdef PROBE_LATENCY
    double delay[2][PROBE_LATENCY] = {};
    int delayAt = 0;
#endif
    char programName[kVstMaxProgNameLen + 1] = "Probe";
};

Probe* probeOf(AEffect* effect) { return static_cast<Probe*>(effect->object); }

void copyText(void* ptr, const char* text, std::size_t limit) {
    auto* out = static_cast<char*>(ptr);
    std::size_t n = 0;
    for (; n < limit && text[n] != '\0'; ++n) out[n] = text[n];
    std::memset(out + n, 0, limit + 1 - n);
}

void display(Probe& p, VstInt32 index, char* text) {
    char buffer[64];
    if (index < kValues) {
        std::snprintf(buffer, sizeof buffer, "%.6f", static_cast<double>(p.values[index]));
    } else {
        static constexpr VstInt32 kAsked[] = {audioMasterVersion, audioMasterGetSampleRate,
                                              audioMasterGetBlockSize, 12345};
        const VstIntPtr answer =
            index == 4 ? p.hostVersion : p.host(&p.effect, kAsked[index - 4], 0, 0, nullptr, 0.0f);
        std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(answer));
    }
    copyText(text, buffer, kVstMaxParamStrLen);
}

VstIntPtr VSTCALLBACK dispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                 float opt) {
    Probe& p = *probeOf(effect);
    const bool inRange = index >= 0 && index < kParameters;
    switch (opcode) {
        case effClose:
            delete &p;
            return 1;
        case effSetSampleRate:
            p.sampleRate = opt;
            return 0;
        case effMainsChanged:
            p.resumed = value != 0;
            return 0;
        case effGetParamName:
            if (inRange) copyText(ptr, kNames[index], kVstMaxParamStrLen);
            return 0;
        case effGetParamLabel:
            if (inRange) copyText(ptr, "", kVstMaxParamStrLen);
            return 0;
        case effGetParamDisplay:
            if (inRange) display(p, index, static_cast<char*>(ptr));
            return 0;
        case effGetProgramName:
            copyText(ptr, p.programName, kVstMaxProgNameLen);
            return 0;
        case effSetProgramName:
            copyText(p.programName, static_cast<const char*>(ptr), kVstMaxProgNameLen);
            return 0;
        case effGetChunk:
            std::memcpy(p.chunk, p.values, sizeof p.chunk);
            *static_cast<void**>(ptr) = p.chunk;
            return sizeof p.chunk;
        case effSetChunk:
            // Reads its whole state whatever size it is told, as some
            // plug-ins do: a host must not hand it a shorter block.
            std::memcpy(p.values, ptr, sizeof p.values);
            return 0;
        case effGetEffectName:
            copyText(ptr, "Probe", kVstMaxEffectNameLen);
            return 1;
        case effGetVendorString:
            copyText(ptr, "Ferrowind tests", kVstMaxVendorStrLen);
            return 1;
        case effGetProductString:
            copyText(ptr, "Renderer probe", kVstMaxProductStrLen);
            return 1;
        case effGetVendorVersion:
            return 7;
        case effGetVstVersion:
            return kVstVersion;
        default:
            return 0;
    }
}

void VSTCALLBACK setParameter(AEffect* effect, VstInt32 index, float value) {
    if (index >= 0 && index < kValues) probeOf(effect)->values[index] = value;
}
float VSTCALLBACK getParameter(AEffect* effect, VstInt32 index) {
    return index >= 0 && index < kValues ? probeOf(effect)->values[index] : 0.0f;
}

#ifdef PROBE_CRASH
[[noreturn]] void crash() {
    switch (PROBE_CRASH) {
        case SIGSEGV: {
            volatile std::uintptr_t unmapped = 16;  // volatile: the compiler cannot see the address
            *reinterpret_cast<volatile int*>(unmapped) = 1;
            break;
        }
        case SIGILL:
            __builtin_trap();
        case SIGABRT:
            std::abort();
        default:
            break;
    }
    std::raise(PROBE_CRASH);
    std::abort();
}
#endif

template <class T>
void process(AEffect* effect, T** inputs, T** outputs, VstInt32 frames) {
    Probe& p = *probeOf(effect);
#ifdef PROBE_CRASH
    if (++p.calls == 3) crash();
#endif
#if defined(PROBE_EXIT) && defined(PROBE_QUICK)
    if (++p.calls == 3) std::quick_exit(PROBE_EXIT);
#elif defined(PROBE_EXIT)
    if (++p.calls == 3) std::exit(PROBE_EXIT);
#endif
    if (p.values[3] >= 0.5f) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool swap = p.values[1] >= 0.5f;
    const T gain = static_cast<T>(2.0f * p.values[0]);
    const bool report = p.values[2] >= 0.5f;
    const bool rateAnswered =
        !report || p.host(effect, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f) == static_cast<VstIntPtr>(p.sampleRate);
    for (VstInt32 i = 0; i < frames; ++i) {
        if (report) {
            outputs[0][i] = static_cast<T>(frames);
            outputs[1][i] = !p.resumed ? T(-1) : rateAnswered ? static_cast<T>(p.sampleRate) : T(-2);
        } else {
            const T l = inputs[0][i], r = inputs[1][i];
            outputs[0][i] = (swap ? r : l) * gain;
            outputs[1][i] = (swap ? l : r) * gain;
        }
#ifdef PROBE_LATENCY
        for (int c = 0; c < 2; ++c) {
            const double late = p.delay[c][p.delayAt];
            p.delay[c][p.delayAt] = static_cast<double>(outputs[c][i]);
            outputs[c][i] = static_cast<T>(late);
        }
        p.delayAt = (p.delayAt + 1) % PROBE_LATENCY;
#endif
    }
}

void VSTCALLBACK processFloat(AEffect* effect, float** inputs, float** outputs, VstInt32 frames) {
    process(effect, inputs, outputs, frames);
}
void VSTCALLBACK processDouble(AEffect* effect, double** inputs, double** outputs, VstInt32 frames) {
    process(effect, inputs, outputs, frames);
}

AEffect* createProbe(audioMasterCallback host) {
    const VstIntPtr version = host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f);
    if (version == 0) return nullptr;
    auto* p = new (std::nothrow) Probe;
    if (p == nullptr) return nullptr;
    p->host = host;
    p->hostVersion = version;
    AEffect& e = p->effect;
    e.magic = kEffectMagic;
    e.dispatcher = dispatcher;
    e.process = processFloat;
    e.setParameter = setParameter;
    e.getParameter = getParameter;
    e.numParams = kParameters;
    e.numInputs = 2;
    e.numOutputs = 2;
    e.flags = effFlagsCanReplacing | effFlagsProgramChunks | effFlagsCanDoubleReplacing;
    e.ioRatio = 1.0f;
#ifdef PROBE_LATENCY
    e.initialDelay = PROBE_LATENCY;
#endif
    e.object = p;
    e.uniqueID = fourCharCode('p', 'r', 'o', 'b');
    e.version = 3;
    e.processReplacing = processFloat;
    e.processDoubleReplacing = processDouble;
    return &e;
}

}  // namespace

// The variant built with PROBE_ONLY_MAIN exports its entry under the name
// main alone, as older plug-ins do.
#ifdef PROBE_ONLY_MAIN
extern "C" __attribute__((visibility("default"))) AEffect* probeEntry(audioMasterCallback host) __asm__("main");
extern "C" AEffect* probeEntry(audioMasterCallback host) { return createProbe(host); }
#else
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {
    return createProbe(host);
}
#endif
