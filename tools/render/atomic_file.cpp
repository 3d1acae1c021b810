#include "tools/render/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "tools/render/crash_report.h"
#include "tools/render/render_error.h"

namespace ferrowind::render {

namespace {

// Temporary paths the signal handlers remove, far more slots than a run
// keeps files open (a batch has at most a few per job). A slot is claimed
// (kClaimed) before its path is written, raised (kReady) once the path is
// complete and freed before the path changes, so a handler never reads a
// path being written.
constexpr int kSlots = 1024;
constexpr int kFree = 0, kClaimed = 1, kReady = 2;
char pendingPaths[kSlots][PATH_MAX];
std::atomic<int> pendingState[kSlots];

int claimSlot(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!pendingState[i].compare_exchange_strong(expected, kClaimed)) continue;
        std::memcpy(pendingPaths[i], path.c_str(), path.size() + 1);
        pendingState[i].store(kReady);
        return i;
    }
    return -1;
}

void releaseSlot(int slot) {
    if (slot >= 0) pendingState[slot].store(kFree);
}

// The hidden name a target is written under: ".NAME.partial-XXXXXX", with
// NAME cut (at a character boundary of UTF-8) where the whole would be longer
// than the directory's longest name.
std::string hiddenName(const std::string& name, const std::filesystem::path& directory) {
    static constexpr std::string_view kTail = ".partial-XXXXXX";
    const long limit = pathconf(directory.c_str(), _PC_NAME_MAX);
    const std::size_t longest = limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
    std::size_t keep = name.size();
    if (1 + keep + kTail.size() > longest) {
        keep = longest > 1 + kTail.size() ? longest - 1 - kTail.size() : 0;
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xc0) == 0x80) --keep;
    }
    std::string hidden = ".";
    hidden.append(name, 0, keep);
    hidden.append(kTail);
    return hidden;
}

const char* kindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    return "not a regular file";
}

// Write-protected: its mode lets nobody write it (0444), which even root
// is asked about, or it does not let the caller.
bool writeProtected(const std::string& file, const struct stat& info) {
    return (info.st_mode & 0222) == 0 || faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0;
}

}  // namespace

std::string linkTarget(const std::string& target) {
    namespace fs = std::filesystem;
    std::string current = target;
    for (int hops = 0;; ++hops) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::error_code error;
        const fs::path directory = fs::weakly_canonical(fs::absolute(fs::path(current).parent_path(), error), error);
        if (!error && (directory == "/proc" || directory.string().starts_with("/proc/")))
            throw RenderError("cannot write " + inQuotes(target) + ": it is a link to an open descriptor (" +
                              current + "): give '-' to write standard output");
        if (hops == 40) throw RenderError("cannot write " + inQuotes(target) + ": too many levels of symbolic links");
        char text[PATH_MAX];
        const ssize_t n = readlink(current.c_str(), text, sizeof text - 1);
        if (n < 0) return current;
        const fs::path next(std::string(text, static_cast<std::size_t>(n)));
        current = (next.is_absolute() ? next : fs::path(current).parent_path() / next).string();
    }
}

void checkReplaceable(const std::string& target, bool force) {
    struct stat info {};
    const std::string file = linkTarget(target);
    if (stat(file.c_str(), &info) != 0) return;
    if (S_ISDIR(info.st_mode)) throw RenderError("cannot write " + inQuotes(target) + ": it is a directory");
    if (!S_ISREG(info.st_mode))
        throw RenderError("cannot write " + inQuotes(target) + ": it exists and is not a regular file (it is " +
                          kindOf(info.st_mode) + ")");
    if (!force && writeProtected(file, info)) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        throw RenderError("cannot write " + inQuotes(target) + ": it is write-protected (mode " + mode +
                          "): --force replaces it");
    }
}

AtomicFile::AtomicFile(const std::string& target, bool force) : target_(target) {
    namespace fs = std::filesystem;
    if (fs::path(target).filename().empty())
        throw RenderError("output " + inQuotes(target) + " names a directory, not a file");
    checkReplaceable(target, force);
    file_ = linkTarget(target);
    const fs::path path(file_);
    if (path.filename().empty()) throw RenderError("output " + inQuotes(target) + " names a directory, not a file");
    const fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
    struct stat info {};
    if (stat(directory.c_str(), &info) != 0)
        throw RenderError("cannot write " + inQuotes(target) + ": directory " + inQuotes(directory.string()) +
                          (errno == ENOENT ? " does not exist" : std::string(": ") + std::strerror(errno)));
    if (!S_ISDIR(info.st_mode))
        throw RenderError("cannot write " + inQuotes(target) + ": " + inQuotes(directory.string()) +
                          " is not a directory");
    const bool exists = stat(file_.c_str(), &info) == 0;

    std::string pattern = (directory / hiddenName(path.filename().string(), directory)).string();
    // No stop between the file's creation and its entry in the clean-up list.
    sigset_t stops, previous;
    endingSignals(&stops);
    pthread_sigmask(SIG_BLOCK, &stops, &previous);
    fd_ = mkstemp(pattern.data());
    const int error = errno;
    if (fd_ >= 0) {
        temporary_ = pattern;
        slot_ = claimSlot(temporary_);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (fd_ < 0)
        throw RenderError("cannot write " + inQuotes(target) + ": cannot create a file in " +
                          inQuotes(directory.string()) + ": " + std::strerror(error));
    if (exists) {
        // The replacement keeps the file's owner, group and mode; where the
        // owner (or the group) cannot be kept, neither can the set-user-ID
        // (or set-group-ID) bit, which would then grant our own identity.
        mode_t mode = info.st_mode & 07777;
        if (fchown(fd_, info.st_uid, info.st_gid) != 0) {
            mode &= ~S_ISUID;
            if (fchown(fd_, static_cast<uid_t>(-1), info.st_gid) != 0) mode &= ~S_ISGID;
        }
        fchmod(fd_, mode);
    } else {
        // mkstemp makes the file private; a new file gets the usual mode.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd_, 0666 & ~mask);
    }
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

void removePendingFiles() {
    for (int i = 0; i < kSlots; ++i)
        if (pendingState[i].load() == kReady) unlink(pendingPaths[i]);  // async-signal-safe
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
    if (std::rename(temporary_.c_str(), file_.c_str()) != 0)
        throw RenderError("cannot write " + inQuotes(target_) + ": " + std::strerror(errno));
    temporary_.clear();
    releaseSlot(slot_);
    slot_ = -1;
}

}  // namespace ferrowind::render
