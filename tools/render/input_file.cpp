#include "tools/render/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/render/declared_length.h"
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

// What is read of a pipe before libsndfile sees it: a stream this short is
// read as the same bytes in a file are, to the last quirk (about 20 s of
// 16-bit stereo at 48 kHz; a longer stream starts rendering after as much).
constexpr std::size_t kReadAhead = std::size_t{4} << 20;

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

// A file libsndfile reads through our own calls on our descriptor. Given
// the descriptor itself (sf_open_fd), libsndfile 1.2 closes it when it cannot
// read the file, though told to leave it open: our close after that closed
// it a second time, and with renders on other threads that second close
// could take a file another render had just opened under the same number.
struct DescriptorIo {
    static sf_count_t length(void* fd) {
        struct stat status {};
        return fstat(*static_cast<int*>(fd), &status) == 0 ? static_cast<sf_count_t>(status.st_size) : -1;
    }
    static sf_count_t seek(sf_count_t offset, int whence, void* fd) {
        return lseek(*static_cast<int*>(fd), static_cast<off_t>(offset), whence);
    }
    static sf_count_t read(void* to, sf_count_t count, void* fd) {
        auto* bytes = static_cast<char*>(to);
        sf_count_t done = 0;
        while (done < count) {
            const ssize_t n = ::read(*static_cast<int*>(fd), bytes + done, static_cast<std::size_t>(count - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += n;
        }
        return done;
    }
    static sf_count_t write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t tell(void* fd) { return lseek(*static_cast<int*>(fd), 0, SEEK_CUR); }
};

SF_VIRTUAL_IO kDescriptorIo = {DescriptorIo::length, DescriptorIo::seek, DescriptorIo::read, DescriptorIo::write,
                               DescriptorIo::tell};

// The bytes of a frame of libsndfile's sample formats of a fixed size; 0 for the others.
int frameBytes(const SF_INFO& info) {
    switch (info.format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW: return info.channels;
        case SF_FORMAT_PCM_16: return 2 * info.channels;
        case SF_FORMAT_PCM_24: return 3 * info.channels;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT: return 4 * info.channels;
        case SF_FORMAT_DOUBLE: return 8 * info.channels;
        default: return 0;
    }
}

}  // namespace

InputFile::InputFile(const std::string& path, const std::optional<RawInput>& raw, bool allowTruncated)
    : path_(path), allowTruncated_(allowTruncated) {
    const bool standardInput = path == "-";
    const std::string what = standardInput ? "standard input" : "input " + inQuotes(path);
    what_ = what;
    if (raw) {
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
        open(what, !(S_ISREG(status.st_mode) && seeksFromStart(fd_)));
        return;
    }
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw RenderError("cannot open " + what + ": " + std::strerror(errno));
    if (fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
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
        pipe_->readAhead(kReadAhead);
        file_ = sf_open_virtual(pipe_->io(), SFM_READ, &info_, pipe_.get());
        pipe_->headerRead();
        known_ = false;
    } else {
        // The descriptor stays ours: libsndfile reads it through our calls.
        file_ = sf_open_virtual(&kDescriptorIo, SFM_READ, &info_, &fd_);
        known_ = info_.frames != SF_COUNT_MAX;
    }
    if (file_ == nullptr) {
        const std::string error = soundFileError(nullptr);
        const bool raw = (info_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RAW;
        fail("cannot read " + what + " as audio: " + error +
             (!raw && error == "Format not recognised" ? " (raw samples need --rate, --channels and --encoding)" : ""));
    }
    if (info_.channels < 1 || info_.channels > 2)
        fail(what + " has " + std::to_string(info_.channels) + " channels: only mono and stereo files can be rendered");
    if (info_.samplerate <= 0) fail(what + " has no valid sample rate");
    readDeclaredLength(what, pipe);
    if (present_ >= 0 && !allowTruncated_) fail(shortBy() + " (--allow-truncated renders them)");
}

void InputFile::readDeclaredLength(const std::string&, bool pipe) {
    const int type = info_.format & SF_FORMAT_TYPEMASK;
    if (type == SF_FORMAT_FLAC) {
        // STREAMINFO's count of samples, 0 where the writer did not know it.
        if (info_.frames > 0 && info_.frames != SF_COUNT_MAX) declared_ = info_.frames;
        return;
    }
    if (type != SF_FORMAT_WAV && type != SF_FORMAT_AIFF) return;
    const int bytes = frameBytes(info_);
    if (bytes == 0) return;
    const ReadAt read = [&](std::uint64_t offset, void* to, std::size_t size) -> std::size_t {
        if (pipe) return pipe_->peek(offset, to, size);
        const ssize_t n = pread(fd_, to, size, static_cast<off_t>(offset));
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    };
    const auto audio = declaredAudio(read);
    if (!audio) return;
    declared_ = static_cast<std::int64_t>(audio->bytes / static_cast<std::uint64_t>(bytes));
    // The whole frames there are, from the file's length (or a stream's,
    // read whole), the same reckoning by path and by pipe.
    std::uint64_t length = 0;
    if (pipe) {
        if (!pipe_->lengthKnown()) return;
        length = pipe_->keptBytes();
    } else {
        struct stat status {};
        if (fstat(fd_, &status) != 0) return;
        length = static_cast<std::uint64_t>(status.st_size);
    }
    const std::uint64_t there = length > audio->offset ? (length - audio->offset) / static_cast<std::uint64_t>(bytes) : 0;
    if (there < static_cast<std::uint64_t>(*declared_)) present_ = static_cast<std::int64_t>(there);
}

std::string InputFile::shortBy() const {
    return what_ + " is cut short: its header gives " + std::to_string(*declared_) + " frames, only " +
           std::to_string(present_ >= 0 ? present_ : done_) + " are there";
}

void InputFile::reachedEnd() {
    if (ended_) return;
    ended_ = true;
    if (!declared_ || done_ >= *declared_) return;
    // A long stream's writer may not have known its length when it wrote the
    // header (an estimate, a recording stopped by hand): a pipe that ends
    // early past what was read of it at first is rendered, with the warning.
    // A file, or a stream read whole at first, is refused unless allowed.
    if (!allowTruncated_ && (!pipe_ || pipe_->lengthKnown()))
        throw RenderError(shortBy() + " (--allow-truncated renders them)");
    std::fprintf(stderr, "ferrowind-render: warning: %s; rendered those\n", shortBy().c_str());
}

InputFile::~InputFile() {
    sf_close(file_);
    if (ownsFd_) close(fd_);
}

std::size_t InputFile::read(double* interleaved, std::size_t frames) {
    if (ended_) return 0;
    const sf_count_t got = sf_readf_double(file_, interleaved, static_cast<sf_count_t>(frames));
    if (pipe_ && pipe_->error() != 0) throw RenderError("cannot read " + what_ + ": " + std::strerror(pipe_->error()));
    const std::size_t n = got > 0 ? static_cast<std::size_t>(got) : 0;
    done_ += static_cast<std::int64_t>(n);
    if (got < static_cast<sf_count_t>(frames) && sf_error(file_) != SF_ERR_NO_ERROR) {
        // A FLAC file cut short ends in a decoding error where its samples stop.
        const bool cutShort = declared_ && done_ < *declared_;
        if (!(allowTruncated_ && cutShort))
            throw RenderError("cannot read " + what_ + ": " + soundFileError(file_) +
                              (cutShort ? " after " + std::to_string(done_) + " of the " + std::to_string(*declared_) +
                                              " frames its header gives (--allow-truncated renders them)"
                                        : ""));
        present_ = done_;
        reachedEnd();
        return n;
    }
    if (n == 0) reachedEnd();
    return n;
}

}  // namespace ferrowind::render
