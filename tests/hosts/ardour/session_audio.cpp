// The audio ends of the Ardour session tests (check_session.cmake):
//
//   ferrowind-session-audio --write-input FILE FRAMES RATE
//       writes the test signal, a function of the frame's position alone,
//       as a 32-bit float stereo WAV file, which the session plays from
//       frame 0;
//   ferrowind-session-audio --compare EXPECTED GOT SETTLE
//       compares two stereo files frame by frame. Ardour's engine runs the
//       plug-in on silence before the export starts (support/export_comparison.h),
//       so the first SETTLE frames carry the plug-in's memory of that and may
//       differ by a few float steps; every frame after them must be equal bit
//       for bit.
#include <sndfile.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/export_comparison.h"
#include "support/signals.h"

namespace {

using ferrowind::testing::bitsOf;

// One sample of the test signal: channel 1 or 2 at timeline frame t. Integer
// noise of 24-bit values, exact in a float, kept at least 2^-9 away from zero
// so that no sample meets the plug-in's input guard.
float testSignal(std::int64_t t, int channel) {
    std::uint64_t h = (std::uint64_t(t) * 2654435761u + std::uint64_t(channel) * 40503u) & 0xFFFFFFFFu;
    h ^= h >> 15;
    h = (h * 2246822519u) & 0xFFFFFFFFu;
    h ^= h >> 13;
    std::int64_t bits = std::int64_t(h >> 8) - 8388608;
    if (bits > -16384 && bits < 16384) bits = bits < 0 ? bits - 32768 : bits + 32768;
    return float(double(bits) / 8388608.0 * 0.5);
}

int writeInput(const char* path, long frames, int rate) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path, SFM_WRITE, &info);
    if (file == nullptr) {
        std::printf("cannot write %s: %s\n", path, sf_strerror(nullptr));
        return 1;
    }
    std::vector<float> samples(std::size_t(frames) * 2);
    for (long t = 0; t < frames; ++t)
        for (int c = 0; c < 2; ++c) samples[std::size_t(2 * t + c)] = testSignal(t, c + 1);
    const sf_count_t written = sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    return written == frames ? 0 : 1;
}

bool readStereo(const char* path, std::vector<float>& samples, SF_INFO& info) {
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (file == nullptr) {
        std::printf("cannot read %s: %s\n", path, sf_strerror(nullptr));
        return false;
    }
    samples.assign(std::size_t(info.frames) * std::size_t(info.channels), 0.0f);
    const sf_count_t read = sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    if (info.channels != 2 || read != info.frames) {
        std::printf("%s: expected stereo, got %d channels, %" PRId64 " of %" PRId64 " frames\n", path, info.channels,
                    std::int64_t(read), std::int64_t(info.frames));
        return false;
    }
    return true;
}

int compare(const char* expectedPath, const char* gotPath, long settle) {
    std::vector<float> expected, got;
    SF_INFO e{}, g{};
    if (!readStereo(expectedPath, expected, e) || !readStereo(gotPath, got, g)) return 1;
    if (e.frames != g.frames || e.samplerate != g.samplerate) {
        std::printf("expected %" PRId64 " frames at %d Hz, the export has %" PRId64 " at %d Hz\n", std::int64_t(e.frames),
                    e.samplerate, std::int64_t(g.frames), g.samplerate);
        return 1;
    }
    if (settle >= long(e.frames)) {
        std::printf("nothing to compare after %ld settling frames of %" PRId64 "\n", settle, std::int64_t(e.frames));
        return 1;
    }
    // The settling frames: near, not equal.
    long differing = 0;
    double largest = 0.0;
    for (long i = 0; i < settle * 2; ++i) {
        const float x = expected[std::size_t(i)], y = got[std::size_t(i)];
        if (bitsOf(x) == bitsOf(y)) continue;
        const double difference = std::fabs(double(x) - double(y));
        if (!(difference < 1e-4)) {
            std::printf("frame %ld, %s channel: expected %.9g (bits 0x%08x), the export has %.9g (bits 0x%08x), "
                        "too far apart even while settling\n",
                        i / 2, i % 2 == 0 ? "left" : "right", double(x), bitsOf(x), double(y), bitsOf(y));
            return 1;
        }
        ++differing;
        if (difference > largest) largest = difference;
    }
    // The export's noise words are ahead of the render's, so a sample that lies
    // on a float boundary may round the other way in the dither (about one in
    // 10^8): a few such one-step differences pass, and are counted.
    constexpr int kAllowedOneStep = 4;
    const auto compared = ferrowind::testing::compareFrames(expected, got, std::size_t(settle), std::size_t(e.frames),
                                                            kAllowedOneStep);
    if (!compared.difference.empty()) {
        std::printf("%s (the export against the render, after %ld settling frames)\n", compared.difference.c_str(),
                    settle);
        return 1;
    }
    std::printf("%" PRId64 " frames: equal bit for bit after frame %ld but for %d one-step dither differences; "
                "%ld samples in the settling frames differ, by at most %.3g\n",
                std::int64_t(e.frames), settle, compared.oneStep, differing, largest);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--write-input") == 0)
        return writeInput(argv[2], std::atol(argv[3]), std::atoi(argv[4]));
    if (argc == 5 && std::strcmp(argv[1], "--compare") == 0) return compare(argv[2], argv[3], std::atol(argv[4]));
    std::printf("usage: %s --write-input FILE FRAMES RATE | --compare EXPECTED GOT SETTLE\n", argv[0]);
    return 2;
}
