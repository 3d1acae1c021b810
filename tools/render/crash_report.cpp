#include "tools/render/crash_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/render/atomic_file.h"

namespace ferrowind::render {

namespace {

constexpr std::size_t kLineSize = 1024;
constexpr std::size_t kStackSize = 1 << 16;

// The lines, written before any handler can read them: the crash line
// around the signal's name, and the line of an early exit.
char linePrefix[kLineSize];
char lineSuffix[kLineSize];
char exitLine[kLineSize];
std::size_t prefixLength = 0;
std::size_t suffixLength = 0;
std::size_t exitLength = 0;
std::string programName = "ferrowind-render";
std::string toolName = "the renderer";
std::atomic<bool> finished{false};
bool outputWasClosed = false;

constexpr struct {
    int number;
    const char* name;
} kCrashes[] = {{SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGILL, "SIGILL"}, {SIGFPE, "SIGFPE"},
                {SIGABRT, "SIGABRT"}, {SIGTRAP, "SIGTRAP"}, {SIGSYS, "SIGSYS"}};

// The other signals whose default action ends the process; the real-time
// ones are added from SIGRTMIN to SIGRTMAX.
constexpr int kStops[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM, SIGTERM,
                          SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};

bool isCrash(int number) {
    return std::any_of(std::begin(kCrashes), std::end(kCrashes), [&](const auto& c) { return c.number == number; });
}

void writeAll(const char* text, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(STDERR_FILENO, text, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Async-signal-safe throughout: unlink, write and raise only.
extern "C" void endBySignal(int number) {
    removePendingFiles();
    if (isCrash(number)) {
        const char* name = "a signal";
        for (const auto& crash : kCrashes)
            if (crash.number == number) name = crash.name;
        writeAll(linePrefix, prefixLength);
        writeAll(name, std::strlen(name));
        writeAll(lineSuffix, suffixLength);
    }
    // The handler was reset on entry (SA_RESETHAND); the signal is blocked
    // until it returns, then ends the process (or the fault recurs and does).
    raise(number);
}

// Runs in exit(), before the C++ objects with static storage are destroyed.
extern "C" void endByExit(int, void*) {
    if (finished.load()) return;
    removePendingFiles();
    writeAll(exitLine, exitLength);
    _exit(1);
}

extern "C" void endByQuickExit() { endByExit(0, nullptr); }

void copyText(char* to, std::size_t& length, const std::string& text) {
    length = std::min(text.size(), kLineSize - 1);
    std::memcpy(to, text.data(), length);
    to[length] = '\0';
}

void blockCrashes(sigset_t* previous) {
    sigset_t crashes;
    sigemptyset(&crashes);
    for (const auto& crash : kCrashes) sigaddset(&crashes, crash.number);
    pthread_sigmask(SIG_BLOCK, &crashes, previous);
}

}  // namespace

void endingSignals(sigset_t* set) {
    sigemptyset(set);
    for (const auto& crash : kCrashes) sigaddset(set, crash.number);
    for (int s : kStops) sigaddset(set, s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(set, s);
}

void guardProcess(const char* program, const char* tool) {
    programName = program;
    toolName = tool;
    // A descriptor the caller closed is taken by /dev/null, so that the files
    // opened below never take its number (and text for standard output never
    // lands in one of them); opened the other way round, it still fails every
    // read or write as a closed one does (EBADF).
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (fd == STDOUT_FILENO) outputWasClosed = true;
        const int opened = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = endBySignal;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const auto& crash : kCrashes) sigaction(crash.number, &action, nullptr);
    std::vector<int> stops(std::begin(kStops), std::end(kStops));
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) stops.push_back(s);
    // Only where the signal would end the process as it is: one the caller
    // ignores (nohup) stays ignored, and one a library has a handler for
    // (a profiler's SIGPROF) keeps it.
    for (int s : stops) {
        struct sigaction old {};
        sigaction(s, nullptr, &old);
        if ((old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_DFL) sigaction(s, &action, nullptr);
    }
    on_exit(endByExit, nullptr);
    std::at_quick_exit(endByQuickExit);
    reportCrashesOf("");
}

void reportCrashesOf(const std::string& pluginName) {
    // Not while a handler could be reading the lines.
    sigset_t previous;
    blockCrashes(&previous);
    const std::string plugin = pluginName.empty() ? "" : " '" + pluginName + "'";
    copyText(linePrefix, prefixLength, programName + ": " + toolName + " crashed with ");
    copyText(lineSuffix, suffixLength, " while running plug-in" + plugin + "; no unfinished file is left\n");
    copyText(exitLine, exitLength,
             programName + ": plug-in" + plugin + " ended the process (it called exit) before " + toolName +
                 " had finished; no unfinished file is left\n");
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    static CrashStack mainStack;
}

void processFinished() { finished.store(true); }

bool standardOutputWasClosed() { return outputWasClosed; }

CrashStack::CrashStack() {
    memory_ = std::malloc(kStackSize);
    if (memory_ == nullptr) return;
    stack_t stack{};
    stack.ss_sp = memory_;
    stack.ss_size = kStackSize;
    sigaltstack(&stack, nullptr);
}

CrashStack::~CrashStack() {
    if (memory_ == nullptr) return;
    stack_t none{};
    none.ss_flags = SS_DISABLE;
    sigaltstack(&none, nullptr);
    std::free(memory_);
}

}  // namespace ferrowind::render
