// The C interface of the WebAssembly module: one Ferrowind instance per
// handle, with its own sample buffers in the module's memory, which the page
// fills and reads through the pointers these functions return. Everything
// runs on the thread that called create (the page's audio worklet or its
// render worker); an instance is never shared between threads.
#pragma once

#include <cstdint>

extern "C" {

struct FerrowindWeb;

// The largest block process_float and process_double take: the renderer's.
inline constexpr std::int32_t kWebMostFrames = 8192;

// A new instance at 'sampleRate' with every parameter at 0.5, its noise words
// drawn as a fresh Linux process draws them after srand(seed): seed 1 gives
// the renderer's. Null when memory runs out. [control thread]
FerrowindWeb* ferrowind_create(double sampleRate, std::uint32_t seed);
void ferrowind_destroy(FerrowindWeb* instance);  // [control thread]

// The rate the next blocks are processed at. [control thread]
void ferrowind_set_sample_rate(FerrowindWeb* instance, double sampleRate);
// Stores a value as a host does (limited when a block reads it); an index
// outside 0..9 does nothing. [any thread of the instance]
void ferrowind_set_parameter(FerrowindWeb* instance, std::int32_t index, float value);
float ferrowind_get_parameter(FerrowindWeb* instance, std::int32_t index);
// Clears both channels' memory and seeds the words again as create does.
void ferrowind_reset(FerrowindWeb* instance, std::uint32_t seed);

// The instance's two input and two output buffers of kWebMostFrames samples
// (channel 0 left, 1 right). [audio thread]
float* ferrowind_float_input(FerrowindWeb* instance, std::int32_t channel);
float* ferrowind_float_output(FerrowindWeb* instance, std::int32_t channel);
double* ferrowind_double_input(FerrowindWeb* instance, std::int32_t channel);
double* ferrowind_double_output(FerrowindWeb* instance, std::int32_t channel);

// Processes 'frames' frames of the input buffers into the output buffers, as
// the plug-ins do; returns the frames processed (0 for a count outside 0 to
// kWebMostFrames). No allocation. [audio thread]
std::int32_t ferrowind_process_float(FerrowindWeb* instance, std::int32_t frames);
std::int32_t ferrowind_process_double(FerrowindWeb* instance, std::int32_t frames);

// A channel's noise word (0 left, 1 right), for comparisons.
std::uint32_t ferrowind_noise_word(FerrowindWeb* instance, std::int32_t channel);

// The parameters the instance holds (the parameter table's band rows, index
// = row), and each one's name as users see it and its one-line description
// from the table: terminated UTF-8 texts in the module's memory, null for an
// index outside 0 to count - 1. The page builds its controls from these, so
// controls added to the table appear there once the core holds their
// values. [any thread]
std::int32_t ferrowind_parameter_count();
const char* ferrowind_parameter_name(std::int32_t index);
const char* ferrowind_parameter_description(std::int32_t index);

// The centre of a parameter's band at a rate, in Hz. [control thread]
double ferrowind_band_centre(std::int32_t parameter, double sampleRate);
// The small-signal level of the instance's current setting in dB at 'count'
// frequencies (at most kWebMostFrames) placed in the frequency buffer; the
// levels replace them. Minus infinity where the trim is 0. [control thread]
double* ferrowind_response_buffer(FerrowindWeb* instance);
void ferrowind_response(FerrowindWeb* instance, std::int32_t count);
// The stage count the current setting derives (11 to 15).
std::int32_t ferrowind_stage_count(FerrowindWeb* instance);

// The renderer's built-in test signal, read in blocks into a buffer of
// kWebMostFrames interleaved stereo frames. [control thread]
struct FerrowindDemo;
FerrowindDemo* ferrowind_demo_create();
void ferrowind_demo_destroy(FerrowindDemo* demo);
std::int32_t ferrowind_demo_rate();
std::int32_t ferrowind_demo_frames();
// Reads up to 'frames' (at most kWebMostFrames) frames; returns how many, 0 at the end.
std::int32_t ferrowind_demo_read(FerrowindDemo* demo, std::int32_t frames);
const double* ferrowind_demo_samples(FerrowindDemo* demo);

}
