// Writes, on standard output, what the native core does with a set of cases,
// for the WebAssembly module's comparison (core_equivalence.mjs) to replay:
// every stage count at several rates, in blocks of 1 to 4096 frames, on 32-
// and 64-bit samples, with the setting changed between some blocks; then
// glibc's rand() draws for several seeds, the renderer's demo signal, and
// the small-signal response and band centres of a few settings.
//
// All numbers little-endian, as both sides are. A case:
//   u32 type (0: 32-bit samples, 1: 64-bit), f64 rate, u32 seed, u32 blocks,
//   then per block: u32 frames, f32 values[10], the left and right inputs,
//   the left and right outputs; after the blocks u32 left and right words.
#include <stdlib.h>  // initstate_r, random_r

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <tuple>
#include <vector>

#include "core/noise.h"
#include "core/response.h"
#include "core/signal_core.h"
#include "tools/render/demo_signal.h"

using namespace ferrowind;

namespace {

void put(const void* data, std::size_t bytes) { std::fwrite(data, 1, bytes, stdout); }
template <class T>
void put(T value) { put(&value, sizeof value); }

// rand()'s draws after srand(seed), from glibc itself.
std::vector<int> glibcDraws(std::uint32_t seed, int count) {
    alignas(std::int32_t) char state[128];
    random_data data{};
    initstate_r(seed, state, sizeof state, &data);
    std::vector<int> draws;
    for (int i = 0; i < count; ++i) {
        std::int32_t r = 0;
        random_r(&data, &r);
        draws.push_back(r);
    }
    return draws;
}

std::pair<NoiseWord, NoiseWord> wordsFor(std::uint32_t seed) {
    const std::vector<int> draws = glibcDraws(seed, 64);
    std::size_t at = 0;
    auto draw = [&] { return draws[at++]; };
    const NoiseWord left = seedWordFrom(draw);
    const NoiseWord right = seedWordFrom(draw);
    return {left, right};
}

// The value of every parameter that derives 'stages' stages: the drive is the
// largest gain, sqrt(2 p), and the count is the drive times 11, cut.
float valueForStages(int stages) {
    if (stages >= kMaxStages) return 1.0f;
    const double gain = (stages + 0.5) / 11.0;
    return static_cast<float>(gain * gain / 2.0);
}

// Test material: a tone and noise, with stretches of silence, of values
// below the guard's threshold, of subnormals, of full-scale and beyond, and
// (now and then) of values that are not finite.
class Material {
public:
    double next() {
        ++n_;
        word_ ^= word_ << 13;
        word_ ^= word_ >> 7;
        word_ ^= word_ << 17;
        const double noise = static_cast<double>(word_ >> 11) * 0x1p-53 * 2.0 - 1.0;
        switch ((n_ / 97) % 11) {
            case 3: return 0.0;
            case 5: return noise * 1e-25;
            case 6: return noise * 1e-310;
            case 8: return noise * 1.7;
            case 9:
                if (n_ % 13 == 0) return std::numeric_limits<double>::infinity();
                if (n_ % 17 == 0) return std::numeric_limits<double>::quiet_NaN();
                return noise * 1e301;
            default: return 0.6 * std::sin(0.013 * static_cast<double>(n_)) + 0.3 * noise;
        }
    }

private:
    std::uint64_t word_ = 0x9e3779b97f4a7c15u;
    std::uint64_t n_ = 0;
};

constexpr std::array<int, 32> kBlocks = {1,   2,   3,   4,    5,    7,    8,    9,    15,   16,   17,
                                         31,  32,  33,  64,   100,  127,  128,  129,  255,  256,  257,
                                         511, 512, 513, 1023, 1024, 1025, 2047, 2048, 4095, 4096};

template <class T>
void writeCase(double rate, std::uint32_t seed, const ParameterValues& values, bool automate, Material& material) {
    put<std::uint32_t>(sizeof(T) == sizeof(float) ? 0 : 1);
    put(rate);
    put(seed);
    put<std::uint32_t>(kBlocks.size());
    SignalCore core;
    std::tie(core.left.noise, core.right.noise) = wordsFor(seed);
    std::vector<T> in[2], out[2];
    for (std::size_t b = 0; b < kBlocks.size(); ++b) {
        const int frames = kBlocks[b];
        ParameterValues block = values;
        // Automation: the first value swept over the blocks, the last one
        // left outside 0..1 now and then (the core limits it).
        if (automate) {
            block[0] = static_cast<float>(b) / static_cast<float>(kBlocks.size() - 1);
            if (b % 5 == 2) block[9] = b % 2 ? 1.5f : -0.25f;
        }
        for (int i = 0; i < kParameterCount; ++i) core.parameters.set(i, block[i]);
        for (int c = 0; c < 2; ++c) {
            in[c].resize(frames);
            out[c].assign(frames, T{0});
        }
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < 2; ++c) in[c][i] = static_cast<T>(material.next());
        const T* inputs[2] = {in[0].data(), in[1].data()};
        T* outputs[2] = {out[0].data(), out[1].data()};
        if constexpr (sizeof(T) == sizeof(float)) core.processFloatBlock(inputs, outputs, frames, rate);
        else core.processDoubleBlock(inputs, outputs, frames, rate);
        put<std::uint32_t>(frames);
        put(block.data(), sizeof block);
        for (int c = 0; c < 2; ++c) put(in[c].data(), frames * sizeof(T));
        for (int c = 0; c < 2; ++c) put(out[c].data(), frames * sizeof(T));
    }
    put<std::uint32_t>(core.left.noise);
    put<std::uint32_t>(core.right.noise);
}

}  // namespace

int main() {
    std::fwrite("FWWEBCASES1\n", 1, 12, stdout);

    const double rates[] = {22050.0, 44100.0, 48000.0, 96000.0, 192000.0};
    std::vector<std::pair<double, ParameterValues>> settings;
    for (double rate : rates)
        for (int stages = 11; stages <= kMaxStages; ++stages) {
            ParameterValues values;
            values.fill(valueForStages(stages));
            settings.push_back({rate, values});
        }
    // Uneven settings: one band lifted, one all but shut, tiny values that
    // bring the output near the subnormal range.
    settings.push_back({44100.0, {0.9f, 0.1f, 0.5f, 0.7f, 0.3f, 0.5f, 0.95f, 0.2f, 0.6f, 0.4f}});
    settings.push_back({48000.0, {0.5f, 0.5f, 0.5f, 1e-6f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}});
    settings.push_back({44100.0, {1e-30f, 1e-30f, 1e-30f, 1e-30f, 1e-30f, 1e-30f, 1e-30f, 1e-30f, 1e-30f, 0.0f}});

    Material material;
    put<std::uint32_t>(static_cast<std::uint32_t>(settings.size() * 2 + 2));
    std::uint32_t seed = 1;
    for (const auto& [rate, values] : settings) {
        writeCase<float>(rate, seed, values, false, material);
        writeCase<double>(rate, seed, values, false, material);
        seed = seed * 2654435761u + 12345u;
    }
    ParameterValues neutral;
    neutral.fill(kParameterDefault);
    writeCase<float>(96000.0, 1, neutral, true, material);
    writeCase<double>(32000.0, 7, neutral, true, material);

    // glibc's first draws for some seeds, 0 and those past 2^31 included.
    const std::uint32_t seeds[] = {0u, 1u, 2u, 12345u, 2147483647u, 2147483648u, 4294967295u};
    put<std::uint32_t>(std::size(seeds));
    for (std::uint32_t s : seeds) {
        put(s);
        for (int draw : glibcDraws(s, 1000)) put<std::int32_t>(draw);
    }

    // The demo signal as the renderer reads it, in the renderer's blocks.
    render::DemoSignal demo;
    put<std::uint32_t>(static_cast<std::uint32_t>(demo.frames()));
    std::vector<double> interleaved(2 * 8192);
    while (const std::size_t frames = demo.read(interleaved.data(), 8192)) put(interleaved.data(), frames * 2 * 8);

    // The response: 200 frequencies from 10 Hz to above Nyquist, and every
    // band's centre, for a few settings and rates.
    std::vector<double> frequencies;
    for (int i = 0; i < 200; ++i) frequencies.push_back(10.0 * std::pow(2.0, i * 0.075));
    const std::size_t responseSettings[] = {0, 7, 14, 25, settings.size() - 3, settings.size() - 1};
    put<std::uint32_t>(std::size(responseSettings));
    put<std::uint32_t>(static_cast<std::uint32_t>(frequencies.size()));
    for (std::size_t index : responseSettings) {
        const auto& [rate, values] = settings[index];
        put(rate);
        put(values.data(), sizeof values);
        const DerivedCoefficients coefficients = deriveCoefficients(values, rate);
        for (double f : frequencies) {
            put(f);
            put(smallSignalGainDecibels(coefficients, rate, f));
        }
        for (int p = 0; p < kParameterCount; ++p) put(bandCentreFrequency(p, rate));
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
