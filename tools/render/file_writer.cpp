/*
 * Gives libsndfile a table of callbacks that work on a plain descriptor. Each one gets its
 * FileWriter back from the user pointer, so that pointer must be the writer itself. Failed system
 * calls go through failed(), and the write callback also mirrors the start of the file into head_.
 */
#include "tools/render/file_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ferrowind::render {

namespace {

FileWriter& writerOf(void* user) { return *static_cast<FileWriter*>(user); }

}  // namespace

sf_count_t FileWriter::failed() {
    // Only the first error is kept, as later ones may merely follow from it. Call this before
    // anything else can change errno.
    if (error_ == 0) error_ = errno;
    return -1;
}

SF_VIRTUAL_IO* FileWriter::io() {
    // One table serves every writer: the lambdas capture nothing and hold no state.
    static SF_VIRTUAL_IO io = {
        [](void* user) -> sf_count_t {
            struct stat info {};
            auto& self = writerOf(user);
            return fstat(self.fd_, &info) == 0 ? info.st_size : self.failed();
        },
        [](sf_count_t offset, int whence, void* user) -> sf_count_t {
            auto& self = writerOf(user);
            const off_t at = lseek(self.fd_, offset, whence);
            return at >= 0 ? at : self.failed();
        },
        [](void* to, sf_count_t size, void* user) -> sf_count_t {
            auto& self = writerOf(user);
            sf_count_t done = 0;
            while (done < size) {
                const ssize_t n = ::read(self.fd_, static_cast<char*>(to) + done, static_cast<std::size_t>(size - done));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;  // a short read, not a failed write
                done += n;
            }
            return done;
        },
        [](const void* from, sf_count_t size, void* user) -> sf_count_t {
            auto& self = writerOf(user);
            // Taken before the loop, since writing moves the offset; it places the bytes in head_.
            const off_t at = lseek(self.fd_, 0, SEEK_CUR);
            sf_count_t done = 0;
            while (done < size) {
                const ssize_t n =
                    ::write(self.fd_, static_cast<const char*>(from) + done, static_cast<std::size_t>(size - done));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    // A write of 0 bytes sets no errno, so one is supplied; otherwise a stale
                    // value, or 0, would be recorded.
                    if (n == 0) errno = ENOSPC;
                    self.failed();
                    break;
                }
                done += n;
            }
            // 100 bytes written at 4090 put 6 in head_. A header rewritten at 0 replaces the
            // earlier copy.
            if (done > 0 && at >= 0 && static_cast<std::size_t>(at) < kHeadBytes) {
                const auto start = static_cast<std::size_t>(at);
                const std::size_t n = std::min(static_cast<std::size_t>(done), kHeadBytes - start);
                if (self.head_.size() < start + n) self.head_.resize(start + n);
                std::memcpy(self.head_.data() + start, from, n);
            }
            return done;
        },
        [](void* user) -> sf_count_t {
            auto& self = writerOf(user);
            const off_t at = lseek(self.fd_, 0, SEEK_CUR);
            return at >= 0 ? at : self.failed();
        },
    };
    return &io;
}

}  // namespace ferrowind::render
