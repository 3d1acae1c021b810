/*
 * Runs the signal core behind a flat C interface, with sample data passing through buffers held
 * inside each instance. The caller fetches a buffer pointer, writes its samples, asks for a block
 * and reads the result from the matching output buffer. The float and double paths share one core,
 * so parameters, noise words and channel memory carry on when a caller switches between them. The
 * response curve and stage count are derived afresh from the current parameters and rate at each
 * request. The demo signal is a separate object with its own buffer and touches no instance.
 */
#include "web/module/ferrowind_web.h"

#include <new>

#include "core/block_processor.h"
#include "core/parameter_table.h"
#include "core/rand_sequence.h"
#include "core/response.h"
#include "core/signal_core.h"
#include "tools/render/demo_signal.h"

using namespace ferrowind;

// The sample and response arrays have no initialiser, so their contents are indeterminate until
// written. They take 448 KiB at 4-byte floats and 8-byte doubles, which is why an instance belongs
// on the heap.
struct FerrowindWeb {
    SignalCore core;
    double sampleRate = 44100.0;
    float floatIn[2][kWebMostFrames];
    float floatOut[2][kWebMostFrames];
    double doubleIn[2][kWebMostFrames];
    double doubleOut[2][kWebMostFrames];
    double response[kWebMostFrames];
};

struct FerrowindDemo {
    render::DemoSignal signal;
    double samples[2 * kWebMostFrames];
};

namespace {

// The words a fresh process's core draws: its constructor's two rand() calls.
void seedWords(FerrowindWeb& instance, std::uint32_t seed) {
    // Both words come from one sequence, left first; swapping the two draws would exchange the
    // channels' noise.
    RandSequence draws(seed);
    instance.core.left.noise = seedWordFrom(draws);
    instance.core.right.noise = seedWordFrom(draws);
}

bool isChannel(std::int32_t channel) { return channel == 0 || channel == 1; }

// The reference processor, which every vectorised one equals bit for bit; it
// is the only one WebAssembly builds.
template <class T>
std::int32_t process(FerrowindWeb& instance, const T (&in)[2][kWebMostFrames], T (&out)[2][kWebMostFrames],
                     std::int32_t frames) {
    // Checked before any buffer is touched: 8192 is processed, while 8193 returns 0 and leaves the
    // previous output standing.
    if (frames < 0 || frames > kWebMostFrames) return 0;
    const T* inputs[2] = {in[0], in[1]};
    T* outputs[2] = {out[0], out[1]};
    // Decided at compile time, since with a plain if both calls would have to compile for either
    // sample type.
    if constexpr (sizeof(T) == sizeof(float))
        instance.core.processFloatBlock(referenceProcessor(), inputs, outputs, frames, instance.sampleRate);
    else
        instance.core.processDoubleBlock(referenceProcessor(), inputs, outputs, frames, instance.sampleRate);
    return frames;
}

}  // namespace

extern "C" {

FerrowindWeb* ferrowind_create(double sampleRate, std::uint32_t seed) {
    auto* instance = new (std::nothrow) FerrowindWeb;
    if (instance == nullptr) return nullptr;
    instance->sampleRate = sampleRate;
    // Replaces the words the core's constructor left, so equal seeds start with equal noise.
    seedWords(*instance, seed);
    return instance;
}

void ferrowind_destroy(FerrowindWeb* instance) { delete instance; }

// Channel memory is kept across a rate change; the new rate is read at the next block or response
// request.
void ferrowind_set_sample_rate(FerrowindWeb* instance, double sampleRate) { instance->sampleRate = sampleRate; }

void ferrowind_set_parameter(FerrowindWeb* instance, std::int32_t index, float value) {
    if (index >= 0 && index < kParameterCount) instance->core.parameters.set(index, value);
}

float ferrowind_get_parameter(FerrowindWeb* instance, std::int32_t index) {
    return index >= 0 && index < kParameterCount ? instance->core.parameters.get(index) : 0.0f;
}

// Parameters, sample rate and buffer contents survive; only channel memory and noise words start
// over.
void ferrowind_reset(FerrowindWeb* instance, std::uint32_t seed) {
    clearState(instance->core.left);
    clearState(instance->core.right);
    seedWords(*instance, seed);
}

float* ferrowind_float_input(FerrowindWeb* instance, std::int32_t channel) {
    return isChannel(channel) ? instance->floatIn[channel] : nullptr;
}
float* ferrowind_float_output(FerrowindWeb* instance, std::int32_t channel) {
    return isChannel(channel) ? instance->floatOut[channel] : nullptr;
}
double* ferrowind_double_input(FerrowindWeb* instance, std::int32_t channel) {
    return isChannel(channel) ? instance->doubleIn[channel] : nullptr;
}
double* ferrowind_double_output(FerrowindWeb* instance, std::int32_t channel) {
    return isChannel(channel) ? instance->doubleOut[channel] : nullptr;
}

std::int32_t ferrowind_process_float(FerrowindWeb* instance, std::int32_t frames) {
    return process(*instance, instance->floatIn, instance->floatOut, frames);
}
std::int32_t ferrowind_process_double(FerrowindWeb* instance, std::int32_t frames) {
    return process(*instance, instance->doubleIn, instance->doubleOut, frames);
}

std::uint32_t ferrowind_noise_word(FerrowindWeb* instance, std::int32_t channel) {
    // Every channel other than 0 reads the right word.
    return channel == 0 ? instance->core.left.noise : instance->core.right.noise;
}

const char* ferrowind_parameter_name(std::int32_t index) {
    return index >= 0 && index < kParameterCount ? kParameterTable[index].name : nullptr;
}
const char* ferrowind_parameter_description(std::int32_t index) {
    return index >= 0 && index < kParameterCount ? kParameterTable[index].description : nullptr;
}
std::int32_t ferrowind_parameter_count() { return kParameterCount; }

double ferrowind_band_centre(std::int32_t parameter, double sampleRate) {
    return parameter >= 0 && parameter < kParameterCount ? bandCentreFrequency(parameter, sampleRate) : 0.0;
}

double* ferrowind_response_buffer(FerrowindWeb* instance) { return instance->response; }

void ferrowind_response(FerrowindWeb* instance, std::int32_t count) {
    if (count < 0 || count > kWebMostFrames) return;
    const DerivedCoefficients coefficients = deriveCoefficients(instance->core.parameters, instance->sampleRate);
    // The one buffer is both source and destination, so frequencies must be written again before
    // each call: a 1000 in slot 0 becomes its level in dB, which a second call would take for a
    // frequency.
    smallSignalGainsDecibels(coefficients, instance->sampleRate, instance->response, instance->response, count);
}

std::int32_t ferrowind_stage_count(FerrowindWeb* instance) {
    return deriveCoefficients(instance->core.parameters, instance->sampleRate).stageCount;
}

FerrowindDemo* ferrowind_demo_create() { return new (std::nothrow) FerrowindDemo; }
void ferrowind_demo_destroy(FerrowindDemo* demo) { delete demo; }
std::int32_t ferrowind_demo_rate() { return render::DemoSignal::kSampleRate; }
std::int32_t ferrowind_demo_frames() { return render::DemoSignal::kSampleRate * render::DemoSignal::kSeconds; }

std::int32_t ferrowind_demo_read(FerrowindDemo* demo, std::int32_t frames) {
    if (frames < 0 || frames > kWebMostFrames) return 0;
    // Each read starts at the front of the buffer and replaces the previous block; frame i lies at
    // 2i and 2i + 1. The range check above keeps a negative count from turning into a huge size
    // here.
    return static_cast<std::int32_t>(demo->signal.read(demo->samples, static_cast<std::size_t>(frames)));
}

const double* ferrowind_demo_samples(FerrowindDemo* demo) { return demo->samples; }

}
