#include "python/src/processor.h"

#include <stdlib.h>  // initstate_r, random_r

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/channel.h"

namespace ferrowind::python {

std::pair<NoiseWord, NoiseWord> noiseWordsFor(std::uint32_t seed) {
    // rand() is random() on glibc: the generator of a 128-byte state, which
    // initstate_r sets up as srandom(seed) does.
    alignas(std::int32_t) char state[128];
    random_data data{};
    initstate_r(seed, state, sizeof state, &data);
    auto draw = [&data] {
        std::int32_t r = 0;
        random_r(&data, &r);
        return static_cast<int>(r);
    };
    const NoiseWord left = seedWordFrom(draw);
    const NoiseWord right = seedWordFrom(draw);
    return {left, right};
}

// The core's constructor draws its words from the process's rand(); they
// are replaced at once by the seed's.
Processor::Processor(double sampleRate, std::uint32_t seed) : core_(), sampleRate_(sampleRate), seed_(seed) {
    resetLocked(seed);
}

std::pair<NoiseWord, NoiseWord> Processor::noiseWords() {
    std::lock_guard lock(mutex_);
    return {core_.left.noise, core_.right.noise};
}

void Processor::reset(std::uint32_t seed) {
    std::lock_guard lock(mutex_);
    resetLocked(seed);
}

void Processor::resetLocked(std::uint32_t seed) {
    clearState(core_.left);
    clearState(core_.right);
    std::tie(core_.left.noise, core_.right.noise) = noiseWordsFor(seed);
    seed_ = seed;
}

namespace {

// One sample by its byte address; memcpy, so a view need not be aligned.
template <class T>
T load(const char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
template <class T>
void store(char* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

// Channel c's frames as the core can take them in place: one contiguous,
// aligned run of samples.
template <class T>
T* contiguousChannel(const SampleView& view, int c) {
    char* first = view.data + c * view.channelStride;
    const bool aligned = reinterpret_cast<std::uintptr_t>(first) % alignof(T) == 0;
    return view.frameStride == static_cast<std::ptrdiff_t>(sizeof(T)) && aligned ? reinterpret_cast<T*>(first)
                                                                                 : nullptr;
}

}  // namespace

template <class T>
void Processor::process(const SampleView& input, const SampleView& output, int blockSize) {
    std::lock_guard lock(mutex_);
    const auto block = static_cast<std::size_t>(blockSize);
    // Where a channel's samples lie contiguous the core reads or writes them
    // in place; the others go through these buffers: inputs left and right,
    // outputs left and right (a mono input's right output among them).
    std::vector<T> buffers(4 * block);
    T* inBuffers[2] = {buffers.data(), buffers.data() + block};
    T* outBuffers[2] = {buffers.data() + 2 * block, buffers.data() + 3 * block};
    T* inPlace[2] = {contiguousChannel<T>(input, 0), nullptr};
    T* outPlace[2] = {contiguousChannel<T>(output, 0), nullptr};
    if (input.channels == 2) {
        inPlace[1] = contiguousChannel<T>(input, 1);
        outPlace[1] = contiguousChannel<T>(output, 1);
    }
    for (std::int64_t start = 0; start < input.frames; start += blockSize) {
        const int frames = static_cast<int>(std::min<std::int64_t>(blockSize, input.frames - start));
        T* in[2];
        T* out[2];
        for (int c = 0; c < input.channels; ++c) {
            if (inPlace[c] != nullptr) {
                in[c] = inPlace[c] + start;
            } else {
                in[c] = inBuffers[c];
                const char* from = input.data + c * input.channelStride + start * input.frameStride;
                for (int i = 0; i < frames; ++i) in[c][i] = load<T>(from + i * input.frameStride);
            }
            out[c] = outPlace[c] != nullptr ? outPlace[c] + start : outBuffers[c];
        }
        if (input.channels == 1) {
            in[1] = in[0];
            out[1] = outBuffers[1];
        }
        process(in, out, frames);
        for (int c = 0; c < output.channels; ++c) {
            if (outPlace[c] != nullptr) continue;
            char* to = output.data + c * output.channelStride + start * output.frameStride;
            for (int i = 0; i < frames; ++i) store<T>(to + i * output.frameStride, out[c][i]);
        }
    }
}

template void Processor::process<float>(const SampleView&, const SampleView&, int);
template void Processor::process<double>(const SampleView&, const SampleView&, int);

void Processor::process(float** inputs, float** outputs, int frames) {
    core_.processFloatBlock(inputs, outputs, frames, sampleRate_);
}

void Processor::process(double** inputs, double** outputs, int frames) {
    core_.processDoubleBlock(inputs, outputs, frames, sampleRate_);
}

}  // namespace ferrowind::python
