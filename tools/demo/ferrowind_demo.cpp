// Runs a built-in stereo test signal through a SignalCore and writes the
// result as a 32-bit float WAV file: ferrowind-demo [OUT.wav]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "core/signal_core.h"

namespace {

// Together these give 44100 * 4 = 176400 frames per channel.
constexpr int kRate = 44100;
constexpr int kSeconds = 4;
constexpr int kBlock = 512;

// Writes the lowest byte first whatever the host's byte order, as WAV requires: 44100 is 0xAC44
// and goes out as 44 AC 00 00.
void put32(std::ofstream& out, std::uint32_t v) {
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.write(b, 4);
}
void put16(std::ofstream& out, std::uint16_t v) {
    const char b[2] = {char(v), char(v >> 8)};
    out.write(b, 2);
}

bool writeWav(const std::string& path, const std::vector<float>& interleaved) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    const auto dataBytes = static_cast<std::uint32_t>(interleaved.size() * sizeof(float));
    out.write("RIFF", 4);
    // The RIFF size counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk, 8
    // for the data chunk's header, then the samples.
    put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 3);  // IEEE float
    put16(out, 2);
    put32(out, kRate);
    // Bytes per second: 44100 frames of two 4-byte samples, 352800. The 8 below is the size of one
    // frame.
    put32(out, kRate * 2 * 4);
    put16(out, 8);
    put16(out, 32);
    out.write("data", 4);
    put32(out, dataBytes);
    for (float f : interleaved) {
        std::uint32_t bits;
        // Copies the bit pattern; a cast would convert the value to an integer instead.
        std::memcpy(&bits, &f, 4);
        put32(out, bits);
    }
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "ferrowind-demo.wav";
    auto* core = new ferrowind::SignalCore();
    core->parameters.set(0, 0.7f);  // a little more "Hell"
    core->parameters.set(7, 0.6f);  // and "L Meat"

    const int frames = kRate * kSeconds;
    std::vector<float> left(frames), right(frames), interleaved(2 * frames);
    // A logarithmic sweep from 40 Hz to 8 kHz on the left, a 110 Hz tone on the right.
    double phase = 0.0;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / frames;
        // The phase is summed step by step because the frequency changes with each sample; this
        // keeps the wave continuous. The frequency is 40 * 200^t: 40 Hz at the start, about 566 Hz
        // halfway and close to 8 kHz at the end.
        phase += 2.0 * std::numbers::pi * 40.0 * std::pow(200.0, t) / kRate;
        left[i] = float(0.5 * std::sin(phase));
        right[i] = float(0.5 * std::sin(2.0 * std::numbers::pi * 110.0 * i / kRate));
    }
    for (int at = 0; at < frames; at += kBlock) {
        // 176400 frames make 344 full blocks and a last one of 272.
        const int n = std::min(kBlock, frames - at);
        const float* in[2] = {left.data() + at, right.data() + at};
        // The same addresses as the inputs: the core works in place and its result replaces the
        // test signal.
        float* out[2] = {left.data() + at, right.data() + at};
        core->processFloatBlock(in, out, n, kRate);
    }
    delete core;
    for (int i = 0; i < frames; ++i) {
        // WAV stores the channels frame by frame, left first: frame 1 goes to elements 2 and 3.
        interleaved[2 * i] = left[i];
        interleaved[2 * i + 1] = right[i];
    }
    if (!writeWav(path, interleaved)) {
        std::fprintf(stderr, "ferrowind-demo: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("wrote %d s of processed stereo test signal to %s\n", kSeconds,
                std::filesystem::absolute(path).string().c_str());
    return 0;
}
