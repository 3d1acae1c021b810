// A file that appears under its name only when it is complete. It is written
// under a temporary name in the target's own directory (so the final rename
// stays on one file system) and renamed over the target at commit; until
// then an existing file of that name is untouched. A target that is a
// symbolic link is written through it: the file it names is replaced (or
// created) beside that file, and the link stays. Only a regular file is
// replaced, a write-protected one only when asked to, and the new one takes
// its permission bits and, where the caller may give them, its owner and
// group. The temporary file is removed when the object goes without a
// commit, and also when the process ends by a signal or an early exit (see
// crash_report.h).
//
// Each object is used by one thread at a time; objects on different threads
// are independent.
#pragma once

#include <string>

namespace ferrowind::render {

class AtomicFile {
public:
    // Creates the temporary file. Throws RenderError when the target's
    // directory does not exist or cannot be written, or the target cannot be
    // replaced (see checkReplaceable).
    explicit AtomicFile(const std::string& target, bool force = false);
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

    std::string target_;    // as given, for messages
    std::string file_;      // the file it names, links followed
    std::string temporary_;
    int fd_ = -1;
    int slot_ = -1;  // in the list the signal handler cleans up
};

// Throws RenderError when 'target' (its links followed) exists and is not a
// regular file, which an AtomicFile does not replace, or is write-protected
// (its mode lets nobody write it, which holds for root too, or the caller
// may not) and 'force' is not given; and when a link on the way is one of /proc's links to an open
// descriptor (/dev/stdout, /proc/self/fd/1), which names no file to replace.
// For checking before anything is written.
void checkReplaceable(const std::string& target, bool force);

// The path 'target' names once its symbolic links are followed; the file
// need not exist. Throws RenderError as checkReplaceable does for a link to
// an open descriptor or a loop.
std::string linkTarget(const std::string& target);

// Removes every temporary file not yet committed. Async-signal-safe: the
// signal handlers call it before the process ends.
void removePendingFiles();


}  // namespace ferrowind::render
