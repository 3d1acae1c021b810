#include "tools/render/output_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "tools/render/input_file.h"
#include "tools/render/render_error.h"

namespace ferrowind::render {

namespace {

int bitsOf(SampleFormat samples) { return samples == SampleFormat::Pcm16 ? 16 : 24; }

int subtypeOf(SampleFormat samples) {
    switch (samples) {
        case SampleFormat::Pcm16: return SF_FORMAT_PCM_16;
        case SampleFormat::Pcm24: return SF_FORMAT_PCM_24;
        case SampleFormat::Float32: return SF_FORMAT_FLOAT;
        case SampleFormat::Float64: return SF_FORMAT_DOUBLE;
    }
    return SF_FORMAT_FLOAT;
}

const char* describe(SampleFormat samples) {
    switch (samples) {
        case SampleFormat::Pcm16: return "16-bit";
        case SampleFormat::Pcm24: return "24-bit";
        case SampleFormat::Float32: return "32-bit float";
        case SampleFormat::Float64: return "64-bit float";
    }
    return "";
}

// libsndfile takes integer samples left-justified in 32 bits.
int toInteger(double x, int bits) {
    if (std::isnan(x)) return 0;
    const double full = std::ldexp(1.0, bits - 1);
    const double v = std::clamp(std::nearbyint(x * full), -full, full - 1.0);
    return static_cast<int>(static_cast<unsigned>(static_cast<int>(v)) << (32 - bits));
}

}  // namespace

OutputFormat outputFormatFor(const std::string& path, std::optional<SampleFormat> bits) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    OutputFormat format;
    std::string container;
    if (extension == ".wav") {
        format.container = SF_FORMAT_WAV;
        container = "WAV";
    } else if (extension == ".aif" || extension == ".aiff" || extension == ".aifc") {
        format.container = SF_FORMAT_AIFF;
        container = "AIFF";
    } else if (extension == ".flac") {
        format.container = SF_FORMAT_FLAC;
        container = "FLAC";
    } else {
        throw RenderError("cannot tell the output format from " + inQuotes(path) +
                          ": name it .wav, .aif, .aiff or .flac");
    }
    const bool flac = format.container == SF_FORMAT_FLAC;
    format.samples = bits.value_or(flac ? SampleFormat::Pcm24 : SampleFormat::Float32);
    if (flac && (format.samples == SampleFormat::Float32 || format.samples == SampleFormat::Float64))
        throw RenderError("FLAC holds only integer samples: give --bits 16 or 24 for " + inQuotes(path));
    format.description = std::string(describe(format.samples)) + " " + container;
    return format;
}

OutputFile::OutputFile(const std::string& path, const OutputFormat& format, int channels, int sampleRate)
    : file_(path), format_(format), channels_(channels) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format.container | subtypeOf(format.samples);
    if (!sf_format_check(&info))
        throw RenderError("cannot write " + inQuotes(path) + ": " + format.description + " at " +
                          std::to_string(sampleRate) + " Hz is not a format libsndfile writes");
    sound_ = sf_open_fd(file_.descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (sound_ == nullptr) throw RenderError("cannot write " + inQuotes(path) + ": " + soundFileError(nullptr));
    // The PEAK chunk carries the time of writing: without it a render of the
    // same input is the same file, byte for byte.
    sf_command(sound_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
}

OutputFile::~OutputFile() {
    if (sound_ != nullptr) sf_close(sound_);
}

void OutputFile::check(sf_count_t written, std::size_t frames) {
    if (written != static_cast<sf_count_t>(frames))
        throw RenderError("cannot write " + inQuotes(file_.target()) + ": " + soundFileError(sound_));
}

template <class T>
void OutputFile::writeFrames(const T* const* channels, std::size_t frames) {
    const std::size_t count = frames * static_cast<std::size_t>(channels_);
    const auto frameCount = static_cast<sf_count_t>(frames);
    switch (format_.samples) {
        case SampleFormat::Float32:
            floats_.resize(count);
            for (std::size_t i = 0; i < frames; ++i)
                for (int c = 0; c < channels_; ++c) floats_[i * channels_ + c] = static_cast<float>(channels[c][i]);
            check(sf_writef_float(sound_, floats_.data(), frameCount), frames);
            break;
        case SampleFormat::Float64:
            doubles_.resize(count);
            for (std::size_t i = 0; i < frames; ++i)
                for (int c = 0; c < channels_; ++c) doubles_[i * channels_ + c] = channels[c][i];
            check(sf_writef_double(sound_, doubles_.data(), frameCount), frames);
            break;
        case SampleFormat::Pcm16:
        case SampleFormat::Pcm24: {
            const int bits = bitsOf(format_.samples);
            integers_.resize(count);
            for (std::size_t i = 0; i < frames; ++i)
                for (int c = 0; c < channels_; ++c)
                    integers_[i * channels_ + c] = toInteger(static_cast<double>(channels[c][i]), bits);
            check(sf_writef_int(sound_, integers_.data(), frameCount), frames);
            break;
        }
    }
}

void OutputFile::write(const float* const* channels, std::size_t frames) { writeFrames(channels, frames); }
void OutputFile::write(const double* const* channels, std::size_t frames) { writeFrames(channels, frames); }

void OutputFile::commit() {
    const int error = sf_close(sound_);
    sound_ = nullptr;
    if (error != 0) throw RenderError("cannot write " + inQuotes(file_.target()) + ": " + sf_error_number(error));
    file_.commit();
}

}  // namespace ferrowind::render
