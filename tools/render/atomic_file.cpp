#include "tools/render/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "tools/render/render_error.h"

namespace ferrowind::render {

namespace {

// Temporary paths the signal handler removes. A slot's path is complete
// before its flag is raised, and the flag drops before the path changes.
constexpr int kSlots = 4;
char pendingPaths[kSlots][PATH_MAX];
std::atomic<bool> pendingInUse[kSlots];

extern "C" void removePendingAndReraise(int number) {
    for (int i = 0; i < kSlots; ++i)
        if (pendingInUse[i].load()) unlink(pendingPaths[i]);  // async-signal-safe
    signal(number, SIG_DFL);
    raise(number);
}

void installHandlersOnce() {
    static const bool installed = [] {
        // A stop the user has chosen to ignore (nohup) stays ignored.
        for (int s : {SIGINT, SIGTERM, SIGHUP})
            if (signal(s, removePendingAndReraise) == SIG_IGN) signal(s, SIG_IGN);
        return true;
    }();
    (void)installed;
}

int claimSlot(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (pendingInUse[i].load()) continue;
        std::memcpy(pendingPaths[i], path.c_str(), path.size() + 1);
        pendingInUse[i].store(true);
        return i;
    }
    return -1;
}

void releaseSlot(int slot) {
    if (slot >= 0) pendingInUse[slot].store(false);
}

}  // namespace

AtomicFile::AtomicFile(const std::string& target) : target_(target) {
    namespace fs = std::filesystem;
    const fs::path path(target);
    if (path.filename().empty()) throw RenderError("output " + inQuotes(target) + " names a directory, not a file");
    const fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
    struct stat info {};
    if (stat(directory.c_str(), &info) != 0)
        throw RenderError("cannot write " + inQuotes(target) + ": directory " + inQuotes(directory.string()) +
                          (errno == ENOENT ? " does not exist" : std::string(": ") + std::strerror(errno)));
    if (!S_ISDIR(info.st_mode))
        throw RenderError("cannot write " + inQuotes(target) + ": " + inQuotes(directory.string()) +
                          " is not a directory");
    if (stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        throw RenderError("cannot write " + inQuotes(target) + ": it is a directory");

    installHandlersOnce();
    std::string hidden = ".";
    hidden += path.filename().string();
    hidden += ".partial-XXXXXX";
    std::string pattern = (directory / hidden).string();
    // No stop between the file's creation and its entry in the clean-up list.
    sigset_t stops, previous;
    sigemptyset(&stops);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, s);
    sigprocmask(SIG_BLOCK, &stops, &previous);
    fd_ = mkstemp(pattern.data());
    const int error = errno;
    if (fd_ >= 0) {
        temporary_ = pattern;
        slot_ = claimSlot(temporary_);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (fd_ < 0)
        throw RenderError("cannot write " + inQuotes(target) + ": cannot create a file in " +
                          inQuotes(directory.string()) + ": " + std::strerror(error));
    // mkstemp makes the file private; the finished file gets the usual mode.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
    releaseSlot(slot_);
    slot_ = -1;
}

void AtomicFile::write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw RenderError("cannot write " + inQuotes(target_) + ": " + std::strerror(errno));
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

void AtomicFile::commit() {
    int error = fsync(fd_) == 0 ? 0 : errno;
    if (close(fd_) != 0 && error == 0) error = errno;
    fd_ = -1;
    if (error != 0) throw RenderError("cannot write " + inQuotes(target_) + ": " + std::strerror(error));
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
        throw RenderError("cannot write " + inQuotes(target_) + ": " + std::strerror(errno));
    temporary_.clear();
    releaseSlot(slot_);
    slot_ = -1;
}

}  // namespace ferrowind::render
