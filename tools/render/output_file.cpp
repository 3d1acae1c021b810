/*
 * Turns planar blocks of float or double samples into one audio file through libsndfile.
 * outputFormatFor settles the container and sample format first, and an OutputFile is then built
 * from that choice. Its constructor checks the rate, opens the destination and hands libsndfile
 * either a FileWriter or a PipeWriter to write through. Each write interleaves its block into a
 * buffer kept for the format and counts the frames taken. A final commit closes the sound, clears
 * a time stamp where one was kept and only then commits the destination; no write may follow it,
 * as the handle is gone.
 */
#include "tools/render/output_file.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "tools/render/crash_report.h"
#include "tools/render/input_file.h"
#include "tools/render/render_error.h"

namespace ferrowind::render {

namespace {

// Meaningful for the two integer formats only: a float format would answer 24, so writeFrames asks
// from its integer branch alone.
int bitsOf(SampleFormat samples) { return samples == SampleFormat::Pcm16 ? 16 : 24; }

struct Container {
    FileType type;
    int format;  // libsndfile's major format
    const char* name;
    const char* extension;
};
// A new FileType needs a row here, or containerOf takes it for the first row, WAV.
constexpr Container kContainers[] = {
    {FileType::Wav, SF_FORMAT_WAV, "WAV", ".wav"},
    {FileType::Aiff, SF_FORMAT_AIFF, "AIFF", ".aiff"},
    {FileType::Flac, SF_FORMAT_FLAC, "FLAC", ".flac"},
    {FileType::Raw, SF_FORMAT_RAW, "raw", ".raw"},
};

const Container& containerOf(FileType type) {
    for (const auto& container : kContainers)
        if (container.type == type) return container;
    return kContainers[0];
}

// The highest rate libsndfile writes FLAC at.
constexpr int kLargestFlacRate = 655350;

// Bytes one sample takes in the file, from which checkRateFits works out the bytes a second.
int bytesOf(SampleFormat samples) {
    switch (samples) {
        case SampleFormat::Pcm16: return 2;
        case SampleFormat::Pcm24: return 3;
        case SampleFormat::Float32: return 4;
        case SampleFormat::Float64: return 8;
    }
    return 4;
}

// libsndfile's minor format, which the constructor ORs with the container's major format.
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
    // A NaN would pass through the clamp, and converting it to int is undefined.
    if (std::isnan(x)) return 0;
    const double full = std::ldexp(1.0, bits - 1);
    // The top is one step short of full scale: at 16 bits 1.0 becomes 32768 and is limited to
    // 32767, while -1.0 is exactly -32768. The limits also keep infinities within what the cast to
    // int can take.
    const double v = std::clamp(std::nearbyint(x * full), -full, full - 1.0);
    // The shift works on the unsigned bit pattern, so negative values move up like the others: at
    // 16 bits -0.5 is -16384, or 0xffffc000, and becomes 0xc0000000.
    return static_cast<int>(static_cast<unsigned>(static_cast<int>(v)) << (32 - bits));
}

}  // namespace

const char* extensionOf(FileType type) { return containerOf(type).extension; }

OutputFormat outputFormatFor(const std::string& path, std::optional<SampleFormat> bits,
                             std::optional<FileType> type) {
    std::string extension = std::filesystem::path(path).extension().string();
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 127 can be in a plain char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A given type wins without a look at the extension, so "out.wav" with FileType::Flac becomes
    // FLAC. "-" has no extension and falls through to its own message.
    if (!type) {
        if (extension == ".wav") type = FileType::Wav;
        else if (extension == ".aif" || extension == ".aiff" || extension == ".aifc") type = FileType::Aiff;
        else if (extension == ".flac") type = FileType::Flac;
        else if (extension == ".raw") type = FileType::Raw;
        else if (path == "-")
            throw RenderError("standard output has no extension to tell its format by: give --type wav, aiff, "
                              "flac or raw");
        else
            throw RenderError("cannot tell the output format from " + inQuotes(path) +
                              ": name it .wav, .aif, .aiff, .flac or .raw, or give --type");
    }
    OutputFormat format;
    const Container& container = containerOf(*type);
    format.container = container.format;
    const bool flac = format.container == SF_FORMAT_FLAC;
    format.samples = bits.value_or(flac ? SampleFormat::Pcm24 : SampleFormat::Float32);
    // Only floats asked for explicitly can get here, as the default for FLAC is already 24-bit.
    if (flac && (format.samples == SampleFormat::Float32 || format.samples == SampleFormat::Float64))
        throw RenderError("FLAC holds only integer samples: give --bits 16 or 24 for " + inQuotes(path));
    format.description = std::string(describe(format.samples)) + " " + container.name;
    return format;
}

// A header that cannot hold the rate would be written wrong, not refused,
// by libsndfile: WAV gives the bytes a second in 32 bits, and its AIFF
// writer loses the rate's mantissa from 2^30 Hz.
void OutputFile::checkRateFits(const OutputFormat& format, int channels, int sampleRate) const {
    // Multiplied in 64 bits so that the product is not wrapped before it is tested: mono 64-bit
    // float at 536870912 Hz gives 4294967296, one above the limit, which 32 bits would turn into
    // 0.
    const std::uint64_t perSecond =
        std::uint64_t(sampleRate) * std::uint64_t(channels) * std::uint64_t(bytesOf(format.samples));
    std::string why;
    if (format.container == SF_FORMAT_WAV && perSecond > 0xffffffffu)
        why = " with " + std::to_string(channels) + " channel(s), as its header's 32 bits cannot hold " +
              std::to_string(perSecond) + " bytes a second";
    else if (format.container == SF_FORMAT_AIFF && sampleRate >= (1 << 30))
        why = ": its header's rate is written wrong from 1073741824 Hz";
    else if (format.container == SF_FORMAT_FLAC && sampleRate > kLargestFlacRate)
        why = ": FLAC goes up to " + std::to_string(kLargestFlacRate) + " Hz";
    else
        return;
    throw RenderError("cannot write " + name_ + ": " + format.description + " cannot carry " +
                      std::to_string(sampleRate) + " Hz" + why);
}

OutputFile::OutputFile(const std::string& path, const OutputFormat& format, int channels, int sampleRate,
                       bool force)
    : name_(path == "-" ? "standard output" : inQuotes(path)), format_(format), channels_(channels) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format.container | subtypeOf(format.samples);
    // Raw samples have no header to tell their byte order, so it is fixed here.
    if (format.container == SF_FORMAT_RAW) info.format |= SF_ENDIAN_LITTLE;
    // This and the format check come before the destination is opened, so a format refused by them
    // leaves it untouched.
    checkRateFits(format, channels, sampleRate);
    if (!sf_format_check(&info))
        throw RenderError("cannot write " + name_ + ": " + format.description + " at " +
                          std::to_string(sampleRate) + " Hz is not a format libsndfile writes");
    if (path == "-" && standardOutputWasClosed())
        throw RenderError("cannot write standard output: it is closed");
    // Must come before descriptor() is asked below, which answers standard output as long as file_
    // is unset.
    if (path != "-") file_.emplace(path, force);
    // Standard output opened for appending fails seeksFromStart even when it is a file, and so is
    // treated as a pipe.
    if (path != "-" || seeksFromStart(STDOUT_FILENO)) {
        writer_ = std::make_unique<FileWriter>(descriptor());
        // libsndfile keeps the writer's address as its user data, so the writer has to live until
        // sound_ is closed.
        sound_ = sf_open_virtual(writer_->io(), SFM_WRITE, &info, writer_.get());
    } else {
        if (format.container != SF_FORMAT_FLAC && format.container != SF_FORMAT_RAW)
            throw RenderError(format.description + " cannot be written into a pipe, as its header gives the "
                              "length: give --type flac or --type raw, or send standard output to a file");
        pipe_ = std::make_unique<PipeWriter>(STDOUT_FILENO);
        sound_ = sf_open_virtual(pipe_->io(), SFM_WRITE, &info, pipe_.get());
    }
    if (sound_ == nullptr)
        throw RenderError("cannot write " + name_ + ": " +
                          (ioError() != 0 ? std::strerror(ioError()) : soundFileError(nullptr)));
    // The PEAK chunk carries the time of writing: without it a render of the
    // same input is the same file, byte for byte. libsndfile's float AIFF
    // needs it, though: without it a file of fewer than 4 frames (2 of 64
    // bits) comes out with its header read as samples. There it stays, and
    // its time is set to 0 once the file is written.
    if (!peakKept()) sf_command(sound_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
}

// Asked both when the sound is opened and in commit, so that the time is cleared in just those
// files that keep the chunk.
bool OutputFile::peakKept() const {
    return format_.container == SF_FORMAT_AIFF &&
           (format_.samples == SampleFormat::Float32 || format_.samples == SampleFormat::Float64);
}

// The constructor makes either pipe_ or writer_, so there is one error to find; 0 means none.
int OutputFile::ioError() const {
    if (pipe_ && pipe_->error() != 0) return pipe_->error();
    if (writer_ && writer_->error() != 0) return writer_->error();
    return 0;
}

int OutputFile::descriptor() const { return file_ ? file_->descriptor() : STDOUT_FILENO; }

// The PEAK chunk's time stamp: 4 bytes after its version, 8 after its header.
// The header is found in what was written (standard output may be open for
// writing only).
void OutputFile::clearPeakTime() {
    if (!writer_) return;
    const std::uint8_t* header = writer_->head().data();
    const std::size_t size = writer_->head().size();
    // The first 12 bytes are the FORM id, its length and the form type; chunks begin after them.
    if (size < 12) return;
    // The 16 bytes are a chunk's id and length, then the PEAK version and time, so nothing is read
    // or patched beyond the recorded head.
    for (std::size_t at = 12; at + 16 <= size;) {
        const std::uint32_t length = (std::uint32_t(header[at + 4]) << 24) | (std::uint32_t(header[at + 5]) << 16) |
                                     (std::uint32_t(header[at + 6]) << 8) | header[at + 7];
        if (std::memcmp(header + at, "PEAK", 4) == 0) {
            static constexpr std::uint8_t kZero[4] = {};
            // pwrite takes its own offset and leaves the descriptor's position alone. A PEAK chunk
            // at 12 has its time at 24.
            if (pwrite(descriptor(), kZero, sizeof kZero, static_cast<off_t>(at + 12)) != sizeof kZero)
                throw RenderError("cannot write " + name_ + ": " + std::strerror(errno));
            return;
        }
        // The samples start here, and the search does not go on past them.
        if (std::memcmp(header + at, "SSND", 4) == 0) return;
        // Chunks are padded to an even length: one of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + std::size_t{length} + (length & 1);
    }
}

// Without a commit the sound is closed but file_ is never committed. The body runs before the
// members go, so the writer and descriptor are still there for what sf_close writes.
OutputFile::~OutputFile() {
    if (sound_ != nullptr) sf_close(sound_);
}

void OutputFile::check(sf_count_t written, std::size_t frames) {
    // The system's error is tested first, as libsndfile itself sees only a short count and could
    // not name the cause.
    if (ioError() != 0) throw RenderError("cannot write " + name_ + ": " + std::strerror(ioError()));
    if (written != static_cast<sf_count_t>(frames))
        throw RenderError("cannot write " + name_ + ": " + soundFileError(sound_));
    // Reached only when the whole block was taken; commit relies on this count to recognise an
    // empty file.
    written_ += static_cast<std::int64_t>(frames);
}

// Sample i of channel c goes to i * channels_ + c, so in stereo frame 3 of the right channel lands
// at 7. The buffers are members, so later blocks of the same size or smaller need no new
// allocation.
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
    // libsndfile starts a FLAC stream at its first samples: an empty one
    // would be no stream at all, not even its header.
    if (written_ == 0 && format_.container == SF_FORMAT_FLAC) sf_command(sound_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    // Closing can still write, such as the final header, so errors are looked for again after it.
    const int error = sf_close(sound_);
    // Cleared before anything below can throw, or the destructor would close the handle a second
    // time.
    sound_ = nullptr;
    if (ioError() != 0) throw RenderError("cannot write " + name_ + ": " + std::strerror(ioError()));
    if (error != 0) throw RenderError("cannot write " + name_ + ": " + sf_error_number(error));
    // Has to follow sf_close, which could otherwise write the header again over the cleared time.
    if (peakKept()) clearPeakTime();
    // Comes last, so that a failure in any step above leaves the destination uncommitted. Standard
    // output has nothing to put in place.
    if (file_) file_->commit();
}

}  // namespace ferrowind::render
