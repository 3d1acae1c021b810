// Standard input and output when they are pipes, as libsndfile's virtual
// I/O. libsndfile's own pipe handling loses the first bytes of a FLAC stream
// it reads, and appends the header fields it fails to rewrite to a FLAC
// stream it writes; through these it sees a stream it may look back into
// while it reads the header, and whose rewrites of earlier bytes are
// dropped (a pipe cannot take them back).
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <vector>

namespace ferrowind::render {

// Whether 'fd' can be written and read back in place: a regular file (or a
// device that seeks) at its start, not opened for appending.
bool seeksFromStart(int fd);

// [one thread at a time]
class PipeReader {
public:
    explicit PipeReader(int fd) : fd_(fd) {}
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    SF_VIRTUAL_IO* io();
    // Reads up to 'bytes' of the stream before libsndfile looks at it: a
    // stream that ends within them has a known length, and reads as the
    // same bytes in a file do, seeks past its end included.
    void readAhead(std::size_t bytes);
    bool lengthKnown() const { return ended_ && keptFrom_ == 0; }
    std::size_t keptBytes() const { return kept_.size(); }  // the stream's length, when known
    // Called once libsndfile has read the header: what was kept for it to
    // look back at is let go as it is read, and the stream goes straight on.
    void headerRead() { keeping_ = false; }
    // Copies what is still kept of the stream's bytes from 'offset' (the
    // header, just after it is read); returns how many were.
    std::size_t peek(std::uint64_t offset, void* to, std::size_t size) const;
    int error() const { return error_; }  // errno of a failed read, else 0

private:
    sf_count_t read(void* to, sf_count_t size);
    sf_count_t seek(sf_count_t offset, int whence);
    std::size_t fill(void* to, std::size_t size);

    int fd_;
    std::vector<std::uint8_t> kept_;  // the stream's bytes from keptFrom_
    sf_count_t keptFrom_ = 0;
    sf_count_t position_ = 0;
    bool keeping_ = true;
    bool ended_ = false;
    int error_ = 0;
};

// [one thread at a time]
class PipeWriter {
public:
    explicit PipeWriter(int fd) : fd_(fd) {}
    PipeWriter(const PipeWriter&) = delete;
    PipeWriter& operator=(const PipeWriter&) = delete;

    SF_VIRTUAL_IO* io();
    int error() const { return error_; }  // errno of a failed write, else 0

private:
    sf_count_t write(const void* from, sf_count_t size);
    sf_count_t seek(sf_count_t offset, int whence);

    int fd_;
    sf_count_t written_ = 0;   // bytes gone into the pipe
    sf_count_t position_ = 0;  // where libsndfile believes it writes
    int error_ = 0;
};

}  // namespace ferrowind::render
