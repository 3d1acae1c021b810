/*
 * Opens an audio source through libsndfile and hands out its frames as interleaved doubles. The
 * constructor settles on a descriptor, then open() attaches libsndfile to it, either directly or,
 * for a stream, through a PipeReader. For raw samples info_ is filled in beforehand, otherwise
 * libsndfile fills it. Once construction succeeds, file_ is open with one or two channels and a
 * positive rate, and read() advances through it.
 */
#include "tools/render/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/render/render_error.h"

namespace ferrowind::render {

// Trailing full stops and spaces go because callers may append words of their own to the text.
std::string soundFileError(SNDFILE* file) {
    std::string text = sf_strerror(file);
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    // "System error : File too large" says no more than "File too large".
    for (const char* prefix : {"System error : ", "Error : "})
        if (text.starts_with(prefix)) text.erase(0, std::strlen(prefix));
    return text;
}

namespace {

int subtypeOf(const RawInput& raw) {
    switch (raw.encoding) {
        case RawEncoding::SignedInteger:
            return raw.bits == 8 ? SF_FORMAT_PCM_S8 : raw.bits == 24 ? SF_FORMAT_PCM_24
                                                  : raw.bits == 32 ? SF_FORMAT_PCM_32 : SF_FORMAT_PCM_16;
        case RawEncoding::UnsignedInteger: return SF_FORMAT_PCM_U8;
        case RawEncoding::FloatingPoint: return raw.bits == 64 ? SF_FORMAT_DOUBLE : SF_FORMAT_FLOAT;
        case RawEncoding::ALaw: return SF_FORMAT_ALAW;
        case RawEncoding::ULaw: return SF_FORMAT_ULAW;
    }
    return SF_FORMAT_PCM_16;
}

}  // namespace

InputFile::InputFile(const std::string& path, const std::optional<RawInput>& raw) : path_(path) {
    const bool standardInput = path == "-";
    const std::string what = standardInput ? "standard input" : "input " + inQuotes(path);
    if (raw) {
        // libsndfile cannot learn a headerless format from the data, so format, rate and channels
        // must be set before opening; with the format left at zero it is detected.
        info_.format = SF_FORMAT_RAW | subtypeOf(*raw) | SF_ENDIAN_LITTLE;
        info_.samplerate = raw->sampleRate;
        info_.channels = raw->channels;
    }
    struct stat status {};
    if (standardInput) {
        fd_ = STDIN_FILENO;
        ownsFd_ = false;
        if (fstat(fd_, &status) != 0) throw RenderError("cannot read standard input: " + std::string(std::strerror(errno)));
        if (S_ISDIR(status.st_mode)) throw RenderError("cannot read standard input: it is a directory");
        if (isatty(fd_) == 1)
            throw RenderError("standard input is a terminal: send audio into it, or give an INPUT file");
        // A regular file redirected into standard input is opened like a named one only if
        // seeksFromStart() accepts it; otherwise it is read as a pipe.
        open(what, !(S_ISREG(status.st_mode) && seeksFromStart(fd_)));
        return;
    }
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw RenderError("cannot open " + what + ": " + std::strerror(errno));
    if (fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
        // A constructor that throws never reaches its destructor, so the descriptor is closed by
        // hand here and in open().
        close(fd_);
        throw RenderError("cannot read " + what + ": it is not a regular file");
    }
    open(what, false);
}

void InputFile::open(const std::string& what, bool pipe) {
    auto fail = [&](const std::string& problem) {
        if (file_ != nullptr) sf_close(file_);
        file_ = nullptr;
        if (ownsFd_) close(fd_);
        throw RenderError(problem);
    };
    if (pipe) {
        pipe_ = std::make_unique<PipeReader>(fd_);
        // libsndfile keeps the reader as its user data and calls back into it, so pipe_ must
        // outlive file_; the destructor closes file_ before the members go.
        file_ = sf_open_virtual(pipe_->io(), SFM_READ, &info_, pipe_.get());
        pipe_->headerRead();
        known_ = false;
    } else {
        // The descriptor stays ours: libsndfile neither closes it nor takes it over.
        file_ = sf_open_fd(fd_, SFM_READ, &info_, SF_FALSE);
        known_ = info_.frames != SF_COUNT_MAX;
    }
    if (file_ == nullptr) {
        // With no handle, sf_strerror reports the last failed open.
        const std::string error = soundFileError(nullptr);
        const bool raw = (info_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RAW;
        fail("cannot read " + what + " as audio: " + error +
             (!raw && error == "Format not recognised" ? " (raw samples need --rate, --channels and --encoding)" : ""));
    }
    if (info_.channels < 1 || info_.channels > 2)
        fail(what + " has " + std::to_string(info_.channels) + " channels: only mono and stereo files can be rendered");
    if (info_.samplerate <= 0) fail(what + " has no valid sample rate");
}

InputFile::~InputFile() {
    sf_close(file_);
    if (ownsFd_) close(fd_);
}

std::size_t InputFile::read(double* interleaved, std::size_t frames) {
    const sf_count_t got = sf_readf_double(file_, interleaved, static_cast<sf_count_t>(frames));
    const std::string what = path_ == "-" ? "standard input" : "input " + inQuotes(path_);
    if (pipe_ && pipe_->error() != 0) throw RenderError("cannot read " + what + ": " + std::strerror(pipe_->error()));
    // A short read alone is the ordinary end of the input; only with an error set is it a failure.
    if (got < static_cast<sf_count_t>(frames) && sf_error(file_) != SF_ERR_NO_ERROR)
        throw RenderError("cannot read " + what + ": " + soundFileError(file_));
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

}  // namespace ferrowind::render
