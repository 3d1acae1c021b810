// A file (or a device that seeks) as libsndfile's virtual I/O, for writing:
// it keeps the system's own error of a failed write or seek for the
// message, where libsndfile's FLAC encoder would name only its own state,
// and a copy of the header as written.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <vector>

namespace ferrowind::render {

// [one thread at a time]
class FileWriter {
public:
    explicit FileWriter(int fd) : fd_(fd) {}
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    SF_VIRTUAL_IO* io();
    int error() const { return error_; }  // errno of the first failed write or seek, else 0
    // A copy of what was last written to the file's first kHeadBytes bytes
    // (its header), which a descriptor opened only for writing cannot read back.
    static constexpr std::size_t kHeadBytes = 4096;
    const std::vector<std::uint8_t>& head() const { return head_; }

private:
    sf_count_t failed();

    int fd_;
    int error_ = 0;
    std::vector<std::uint8_t> head_;
};

}  // namespace ferrowind::render
