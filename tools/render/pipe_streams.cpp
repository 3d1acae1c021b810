#include "tools/render/pipe_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ferrowind::render {

namespace {

// Not known for a pipe; large enough that no header length is cut to it.
constexpr sf_count_t kUnknownLength = sf_count_t{1} << 60;
constexpr std::size_t kReadSize = 1 << 16;
// How far the header's reader may look ahead of what it has read, keeping
// all of it: far enough for any chunk before the audio (metadata, padding,
// a picture), and for the audio itself of a file shorter than this, past
// which a reader looks for the chunks that follow and then comes back.
constexpr sf_count_t kMostKept = sf_count_t{64} << 20;

template <class Stream>
Stream& streamOf(void* user) {
    return *static_cast<Stream*>(user);
}

}  // namespace

bool seeksFromStart(int fd) {
    // Appending would send header rewrites to the end of the file. A pipe fails lseek, and a file
    // already written to is not at 0, so both are handled as streams.
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_APPEND) == 0 && lseek(fd, 0, SEEK_CUR) == 0;
}

SF_VIRTUAL_IO* PipeReader::io() {
    static SF_VIRTUAL_IO io = {
        [](void* user) {
            const auto& self = streamOf<PipeReader>(user);
            return self.lengthKnown() ? static_cast<sf_count_t>(self.kept_.size()) : kUnknownLength;
        },
        [](sf_count_t offset, int whence, void* user) { return streamOf<PipeReader>(user).seek(offset, whence); },
        [](void* to, sf_count_t size, void* user) { return streamOf<PipeReader>(user).read(to, size); },
        [](const void*, sf_count_t, void*) { return sf_count_t{0}; },
        [](void* user) { return streamOf<PipeReader>(user).position_; },
    };
    return &io;
}

// A pipe hands over whatever is ready, so this loops until the request is full. A short result
// means the end or an error, and ended_ then stops all later reads.
std::size_t PipeReader::fill(void* to, std::size_t size) {
    std::size_t got = 0;
    while (got < size && !ended_) {
        const ssize_t n = ::read(fd_, static_cast<char*>(to) + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error_ = errno;
        if (n <= 0) {
            ended_ = true;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return got;
}

sf_count_t PipeReader::read(void* to, sf_count_t size) {
    auto* out = static_cast<std::uint8_t*>(to);
    std::size_t done = 0;
    const auto wanted = static_cast<std::size_t>(std::max<sf_count_t>(size, 0));
    while (done < wanted) {
        const sf_count_t keptEnd = keptFrom_ + static_cast<sf_count_t>(kept_.size());
        // Kept bytes are served first. A request that runs past them takes what is there and comes
        // round again for the rest.
        if (position_ < keptEnd) {
            const auto at = static_cast<std::size_t>(position_ - keptFrom_);
            const std::size_t n = std::min(wanted - done, kept_.size() - at);
            std::memcpy(out + done, kept_.data() + at, n);
            done += n;
            position_ += static_cast<sf_count_t>(n);
            continue;
        }
        if (ended_) break;
        if (keeping_) {
            const std::size_t before = kept_.size();
            // Grown to make room, then cut to what arrived. A first request for 12 bytes asks for
            // 65536, returns 12 and leaves the others kept for later reads and seeks.
            kept_.resize(before + std::max(wanted - done, kReadSize));
            kept_.resize(before + fill(kept_.data() + before, kept_.size() - before));
        } else {
            // Past what was kept: nothing behind is needed any more.
            kept_.clear();
            kept_.shrink_to_fit();
            keptFrom_ = position_;
            const std::size_t n = fill(out + done, wanted - done);
            done += n;
            position_ += static_cast<sf_count_t>(n);
        }
    }
    return static_cast<sf_count_t>(done);
}

void PipeReader::readAhead(std::size_t bytes) {
    const std::size_t before = kept_.size();
    kept_.resize(before + bytes);
    kept_.resize(before + fill(kept_.data() + before, bytes));
}

std::size_t PipeReader::peek(std::uint64_t offset, void* to, std::size_t size) const {
    const auto from = static_cast<std::uint64_t>(keptFrom_);
    if (offset < from || offset >= from + kept_.size()) return 0;
    const std::size_t n = std::min<std::size_t>(size, kept_.size() - static_cast<std::size_t>(offset - from));
    std::memcpy(to, kept_.data() + (offset - from), n);
    return n;
}

sf_count_t PipeReader::seek(sf_count_t offset, int whence) {
    sf_count_t target = offset;
    if (whence == SEEK_CUR) target = position_ + offset;
    else if (whence != SEEK_SET) return -1;
    // Forward past what has been read while the header is read: the stream
    // is read up to there and kept, within kMostKept.
    if (keeping_ && target > keptFrom_ + static_cast<sf_count_t>(kept_.size()) && target - keptFrom_ <= kMostKept) {
        while (!ended_ && keptFrom_ + static_cast<sf_count_t>(kept_.size()) < target) {
            const std::size_t before = kept_.size();
            const auto wanted = static_cast<std::size_t>(target - keptFrom_) - before;
            kept_.resize(before + std::max(wanted, kReadSize));
            kept_.resize(before + fill(kept_.data() + before, kept_.size() - before));
        }
    }
    // Past the end of a stream of known length, as past the end of a file:
    // reading there gives nothing.
    if (lengthKnown() && target >= 0) {
        position_ = target;
        return position_;
    }
    // Back into what was kept, or forward to where reading has reached; a
    // seek past it fails, as the end of a file does, and reading goes on.
    if (target < keptFrom_ || target > keptFrom_ + static_cast<sf_count_t>(kept_.size())) return -1;
    position_ = target;
    return position_;
}

SF_VIRTUAL_IO* PipeWriter::io() {
    static SF_VIRTUAL_IO io = {
        [](void* user) { return streamOf<PipeWriter>(user).written_; },
        [](sf_count_t offset, int whence, void* user) { return streamOf<PipeWriter>(user).seek(offset, whence); },
        [](void*, sf_count_t, void*) { return sf_count_t{0}; },
        [](const void* from, sf_count_t size, void* user) { return streamOf<PipeWriter>(user).write(from, size); },
        [](void* user) { return streamOf<PipeWriter>(user).position_; },
    };
    return &io;
}

// With 100 bytes sent and the position back at 0, a write of 120 skips 100 and sends the last 20.
sf_count_t PipeWriter::write(const void* from, sf_count_t size) {
    if (size <= 0) return 0;
    // Bytes already in the pipe stay as they went (a header rewrite is lost);
    // the rest goes on.
    const sf_count_t skip = std::min(std::max<sf_count_t>(written_ - position_, 0), size);
    const auto* bytes = static_cast<const char*>(from) + skip;
    auto left = static_cast<std::size_t>(size - skip);
    if (left > 0 && position_ + skip != written_) return 0;  // never leaves a gap
    while (left > 0) {
        const ssize_t n = ::write(fd_, bytes, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error_ = errno;
            // position_ stays put, while written_ already counts the part that went out.
            return 0;
        }
        bytes += n;
        left -= static_cast<std::size_t>(n);
        written_ += n;
    }
    // Moves by the full size, dropped bytes included, so libsndfile takes a rewrite as done and
    // carries on.
    position_ += size;
    return size;
}

sf_count_t PipeWriter::seek(sf_count_t offset, int whence) {
    sf_count_t target = offset;
    if (whence == SEEK_CUR) target = position_ + offset;
    else if (whence == SEEK_END) target = written_ + offset;
    // The position may go back but not beyond what was sent, as a pipe cannot hold a gap.
    if (target < 0 || target > written_) return -1;
    position_ = target;
    return position_;
}

}  // namespace ferrowind::render
