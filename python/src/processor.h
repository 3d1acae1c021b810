// One Ferrowind as the Python module holds it: the stereo signal core, the
// rate it runs at and the seed its noise words come from. It processes
// strided arrays in blocks, as the renderer hands a plug-in its blocks, and
// it is the target of the module's file renders.
//
// Every operation takes the object's lock, so that two Python threads that
// share one object take turns rather than race; the parameters themselves
// are the core's lock-free store and may be set from any thread at any time.
// Nothing here runs on a host's audio thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>

#include "core/noise.h"
#include "core/signal_core.h"
#include "tools/render/render_loop.h"

namespace ferrowind::python {

// The seed a process's C library generator starts from when nobody seeds
// it: the renderer's plug-in draws its words from there.
inline constexpr std::uint32_t kDefaultSeed = 1;

// The words a fresh core would take from rand() after srand(seed), drawn
// from a private copy of the C library's generator: left, then right.
std::pair<NoiseWord, NoiseWord> noiseWordsFor(std::uint32_t seed);

// Samples of one array: channel c, frame n at data + c * channelStride +
// n * frameStride bytes. Mono (one channel) or stereo.
struct SampleView {
    char* data = nullptr;
    std::ptrdiff_t channelStride = 0;
    std::ptrdiff_t frameStride = 0;
    int channels = 1;
    std::int64_t frames = 0;
};

class Processor final : public render::BlockTarget {
public:
    // [any thread] 'sampleRate' positive and finite (the caller checks).
    Processor(double sampleRate, std::uint32_t seed);

    double sampleRate() const { return sampleRate_; }
    std::uint32_t seed() const { return seed_; }
    ParameterSet& parameters() { return core_.parameters; }
    const ParameterSet& parameters() const { return core_.parameters; }
    // [any thread] The current words, left and right.
    std::pair<NoiseWord, NoiseWord> noiseWords();

    // [any thread] Runs 'input' through the core into 'output' (the same
    // shape; it may be the same memory, but must not partly overlap) in
    // calls of 'blockSize' frames, the last one shorter. T is float (the
    // 32-bit path with its dither) or double (the 64-bit path). A mono view
    // feeds both core inputs and is written from the left output, as the
    // renderer does with a mono file.
    template <class T>
    void process(const SampleView& input, const SampleView& output, int blockSize);

    // [any thread] Clears both channels' memory and sets the noise words
    // to those of 'seed', which becomes the object's seed.
    void reset(std::uint32_t seed);

    // The file renderer's view: two inputs, two outputs, whole blocks.
    // [the thread rendering the file; the caller holds no lock]
    int inputCount() const override { return 2; }
    int outputCount() const override { return 2; }
    void process(float** inputs, float** outputs, int frames) override;
    void process(double** inputs, double** outputs, int frames) override;

private:
    void resetLocked(std::uint32_t seed);

    std::mutex mutex_;
    SignalCore core_;
    double sampleRate_;
    std::uint32_t seed_;
};

}  // namespace ferrowind::python
