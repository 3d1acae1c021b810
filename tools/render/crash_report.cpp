#include "tools/render/crash_report.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "tools/render/atomic_file.h"

namespace ferrowind::render {

namespace {

constexpr std::size_t kLineSize = 1024;
constexpr std::size_t kStackSize = 1 << 16;

// The line around the signal's name, written before any handler can run.
char linePrefix[kLineSize];
char lineSuffix[kLineSize];
std::size_t prefixLength = 0;
std::size_t suffixLength = 0;

constexpr struct {
    int number;
    const char* name;
} kCrashes[] = {{SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGILL, "SIGILL"}, {SIGFPE, "SIGFPE"}, {SIGABRT, "SIGABRT"}};

void writeAll(const char* text, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(STDERR_FILENO, text, size);
        if (n <= 0) return;
        text += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Async-signal-safe throughout: unlink, write, signal and raise only.
extern "C" void reportCrash(int number) {
    removePendingFiles();
    const char* name = "a signal";
    for (const auto& crash : kCrashes)
        if (crash.number == number) name = crash.name;
    writeAll(linePrefix, prefixLength);
    writeAll(name, std::strlen(name));
    writeAll(lineSuffix, suffixLength);
    // The handler was reset on entry (SA_RESETHAND); the signal is blocked
    // until it returns, then ends the process, or the fault recurs and does.
    raise(number);
}

void copyText(char* to, std::size_t& length, const std::string& text) {
    length = std::min(text.size(), kLineSize - 1);
    std::memcpy(to, text.data(), length);
    to[length] = '\0';
}

}  // namespace

void reportCrashesOf(const std::string& pluginName) {
    // Not while a handler could be reading the line.
    sigset_t crashes, previous;
    sigemptyset(&crashes);
    for (const auto& crash : kCrashes) sigaddset(&crashes, crash.number);
    pthread_sigmask(SIG_BLOCK, &crashes, &previous);
    copyText(linePrefix, prefixLength, "ferrowind-render: the renderer crashed with ");
    copyText(lineSuffix, suffixLength,
             " while running plug-in '" + pluginName + "'; no unfinished file is left\n");
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    static CrashStack mainStack;
    struct sigaction action {};
    action.sa_handler = reportCrash;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const auto& crash : kCrashes) sigaction(crash.number, &action, nullptr);
}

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
