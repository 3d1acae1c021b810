/*
 * Holds doubles in a temporary file through one descriptor, stored as raw bytes in the machine's
 * own layout. Writing and reading share a single file position, so the order is to write
 * everything, call rewind(), then read until 0 comes back.
 */
#include "tools/render/sample_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/render/render_error.h"

namespace ferrowind::render {

namespace {

// An empty TMPDIR counts as unset.
std::string temporaryDirectory() {
    const char* named = std::getenv("TMPDIR");
    return named != nullptr && named[0] != '\0' ? named : "/tmp";
}

}  // namespace

SampleSpool::SampleSpool() : directory_(temporaryDirectory()) {
    fd_ = open(directory_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Only errors that can mean O_TMPFILE is unsupported lead to the named file; others, such as a
    // missing directory, go straight to the throw.
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a named one, unlinked at once.
        std::string pattern = directory_ + "/ferrowind-render-XXXXXX";
        // mkostemp() replaces the X's in pattern itself, so unlink() below gets the name really
        // created. The open descriptor keeps the data reachable after that.
        fd_ = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ >= 0) unlink(pattern.c_str());
    }
    if (fd_ < 0)
        throw RenderError("cannot hold the render for --match-loudness in " + inQuotes(directory_) + ": " +
                          std::strerror(errno));
}

SampleSpool::~SampleSpool() {
    if (fd_ >= 0) close(fd_);
}

void SampleSpool::write(const double* values, std::size_t count) {
    const auto* bytes = reinterpret_cast<const char*>(values);
    std::size_t left = count * sizeof(double);
    // One call may take only part of the data, so the loop goes on from where it stopped; an
    // interrupted call is simply repeated.
    while (left > 0) {
        const ssize_t n = ::write(fd_, bytes, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            throw RenderError("cannot hold the render for --match-loudness in " + inQuotes(directory_) + ": " +
                              std::strerror(errno));
        bytes += n;
        left -= static_cast<std::size_t>(n);
    }
}

void SampleSpool::rewind() {
    if (lseek(fd_, 0, SEEK_SET) != 0)
        throw RenderError("cannot read back the render held for --match-loudness: " + std::string(std::strerror(errno)));
}

std::size_t SampleSpool::read(double* values, std::size_t count) {
    auto* bytes = reinterpret_cast<char*>(values);
    const std::size_t wanted = count * sizeof(double);
    std::size_t done = 0;
    while (done < wanted) {
        const ssize_t n = ::read(fd_, bytes + done, wanted - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            throw RenderError("cannot read back the render held for --match-loudness: " +
                              std::string(std::strerror(errno)));
        // End of file: with 800 bytes left and 512 values wanted, the result is 800 / 8 = 100, and
        // the next call returns 0.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done / sizeof(double);
}

}  // namespace ferrowind::render
