// A file that appears under its name only when it is complete. It is written
// under a temporary name in the target's own directory (so the final rename
// stays on one file system) and renamed over the target at commit; until
// then an existing file of that name is untouched. The temporary file is
// removed when the object goes without a commit, and also when the process
// is stopped by SIGINT, SIGTERM or SIGHUP.
#pragma once

#include <string>

namespace ferrowind::render {

class AtomicFile {
public:
    // Creates the temporary file. Throws RenderError when the target's
    // directory does not exist or cannot be written, or the target is a directory.
    explicit AtomicFile(const std::string& target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    int descriptor() const { return fd_; }
    const std::string& target() const { return target_; }

    // Writes all of 'size' bytes at the current position. Throws RenderError.
    void write(const void* data, std::size_t size);
    // Flushes, closes and renames onto the target. Throws RenderError.
    void commit();

private:
    void discard();

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    int slot_ = -1;  // in the list the signal handler cleans up
};

}  // namespace ferrowind::render
