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
#include <string_view>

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

extern "C" void removePendingAndReraise(int number) {
    removePendingFiles();
    signal(number, SIG_DFL);
    raise(number);
}

void installHandlersOnce() {
    static const bool installed = [] {
        // A stop the user has chosen to ignore (nohup) stays ignored, and one
        // the program handles itself (a Python interpreter's SIGINT, when the
        // Python module writes) stays its own.
        for (int s : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction current {};
            if (sigaction(s, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
                current.sa_handler == SIG_DFL)
                signal(s, removePendingAndReraise);
        }
        return true;
    }();
    (void)installed;
}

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

}  // namespace

void checkReplaceable(const std::string& target) {
    struct stat info {};
    if (stat(target.c_str(), &info) != 0) return;
    if (S_ISDIR(info.st_mode)) throw RenderError("cannot write " + inQuotes(target) + ": it is a directory");
    if (!S_ISREG(info.st_mode))
        throw RenderError("cannot write " + inQuotes(target) + ": it exists and is not a regular file (it is " +
                          kindOf(info.st_mode) + ")");
}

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
    checkReplaceable(target);
    const bool exists = stat(target.c_str(), &info) == 0;

    installHandlersOnce();
    std::string pattern = (directory / hiddenName(path.filename().string(), directory)).string();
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
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
        throw RenderError("cannot write " + inQuotes(target_) + ": " + std::strerror(errno));
    temporary_.clear();
    releaseSlot(slot_);
    slot_ = -1;
}

}  // namespace ferrowind::render
