// A VST 2.4 plug-in whose response and harmonics are known in closed form,
// for checking what the analyser measures. Written straight onto the AEffect
// record, with no plug-in framework. Each channel, in double precision:
//
//   1. "Cubic"  y = x + c x^3 with c = 2 * Cubic (0: off). A sine of
//               amplitude A gives (A + 3cA^3/4) at the fundamental and
//               cA^3/4 at the third harmonic, nothing else.
//   2. "Corner" a first-order low-pass made by the bilinear transform with
//               its corner pre-warped to 20000 * Corner Hz (0: off), so that
//               |H(f)|^2 = 1 / (1 + (tan(pi f / fs) / tan(pi fc / fs))^2),
//               -3.0103 dB at fc exactly.
//   3. "Gain"   times 2 * Gain; 0.5 passes unchanged.
//
// All three start at their neutral value (Gain 0.5, Corner 0, Cubic 0).
// The variant built with KNOWN_NOISE adds, last, white noise uniform in
// +-0.002 (about -59 dBFS) from a fixed generator: a plug-in whose windows
// agree only within its noise. The variant built with KNOWN_DRIFT raises its
// gain by a millionth of itself every sample, without end: one that never
// settles.
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <new>
#include <numbers>

#include "platform/vst2/opcodes.h"
#include "platform/vst2/vst_strings.h"

namespace {

enum { kGain, kCorner, kCubic, kParameters };
constexpr const char* kNames[kParameters] = {"Gain", "Corner", "Cubic"};

struct Filter {
    double x1 = 0.0, y1 = 0.0;
};

struct Known {
    AEffect effect{};
    float values[kParameters] = {0.5f, 0.0f, 0.0f};
    float chunk[kParameters] = {};
    double sampleRate = 44100.0;
    double drift = 1.0;
    Filter filters[2];
    std::uint32_t noise = 12345;
};

Known* knownOf(AEffect* effect) { return static_cast<Known*>(effect->object); }

void copyText(void* ptr, const char* text, std::size_t limit) { vst_strncpy(static_cast<char*>(ptr), text, limit); }

VstIntPtr VSTCALLBACK dispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr /*value*/, void* ptr,
                                 float opt) {
    Known& k = *knownOf(effect);
    const bool inRange = index >= 0 && index < kParameters;
    switch (opcode) {
        case effClose:
            delete &k;
            return 1;
        case effSetSampleRate:
            k.sampleRate = opt;
            return 0;
        case effGetParamName:
            if (inRange) copyText(ptr, kNames[index], kVstMaxParamStrLen);
            return 0;
        case effGetParamLabel:
            if (inRange) copyText(ptr, "", kVstMaxParamStrLen);
            return 0;
        case effGetParamDisplay:
            if (inRange) {
                char text[32];
                std::snprintf(text, sizeof text, "%.6f", static_cast<double>(k.values[index]));
                copyText(ptr, text, kVstMaxParamStrLen);
            }
            return 0;
        case effGetChunk:
            std::memcpy(k.chunk, k.values, sizeof k.chunk);
            *static_cast<void**>(ptr) = k.chunk;
            return sizeof k.chunk;
        case effSetChunk:
            std::memcpy(k.values, ptr, sizeof k.values);
            return 0;
        case effGetEffectName:
            copyText(ptr, "Known", kVstMaxEffectNameLen);
            return 1;
        case effGetVendorString:
            copyText(ptr, "Ferrowind tests", kVstMaxVendorStrLen);
            return 1;
        case effGetProductString:
            copyText(ptr, "Analyser reference", kVstMaxProductStrLen);
            return 1;
        case effGetVstVersion:
            return kVstVersion;
        default:
            return 0;
    }
}

void VSTCALLBACK setParameter(AEffect* effect, VstInt32 index, float value) {
    if (index >= 0 && index < kParameters) knownOf(effect)->values[index] = value;
}
float VSTCALLBACK getParameter(AEffect* effect, VstInt32 index) {
    return index >= 0 && index < kParameters ? knownOf(effect)->values[index] : 0.0f;
}

template <class T>
void process(AEffect* effect, T** inputs, T** outputs, VstInt32 frames) {
    Known& k = *knownOf(effect);
    const double gain = 2.0 * k.values[kGain];
    const double cubic = 2.0 * k.values[kCubic];
    const double corner = 20000.0 * k.values[kCorner];
    const bool filtered = corner > 0.0;
    // y[n] = b (x[n] + x[n-1]) - a y[n-1]
    const double w = std::tan(std::numbers::pi * corner / k.sampleRate);
    const double b = w / (1.0 + w);
    const double a = (w - 1.0) / (w + 1.0);
    for (int c = 0; c < 2; ++c) {
        Filter& f = k.filters[c];
        for (VstInt32 i = 0; i < frames; ++i) {
            const double x = inputs[c][i];
            double y = x + cubic * x * x * x;
            if (filtered) {
                const double out = b * (y + f.x1) - a * f.y1;
                f.x1 = y;
                f.y1 = out;
                y = out;
            }
            y *= gain;
#ifdef KNOWN_NOISE
            k.noise = k.noise * 1664525u + 1013904223u;
            y += 0.002 * (static_cast<double>(k.noise) / 2147483648.0 - 1.0);
#endif
#ifdef KNOWN_DRIFT
            if (c == 0) k.drift *= 1.000001;
            y *= k.drift;
#endif
            outputs[c][i] = static_cast<T>(y);
        }
    }
}

void VSTCALLBACK processFloat(AEffect* effect, float** inputs, float** outputs, VstInt32 frames) {
    process(effect, inputs, outputs, frames);
}
void VSTCALLBACK processDouble(AEffect* effect, double** inputs, double** outputs, VstInt32 frames) {
    process(effect, inputs, outputs, frames);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {
    if (host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    auto* k = new (std::nothrow) Known;
    if (k == nullptr) return nullptr;
    AEffect& e = k->effect;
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
    e.object = k;
    e.uniqueID = fourCharCode('k', 'n', 'o', 'w');
    e.version = 1;
    e.processReplacing = processFloat;
    e.processDoubleReplacing = processDouble;
    return &e;
}
