// What the renderer does when the process crashes, which in a host is most
// often the plug-in's doing: on SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT
// it removes every unfinished file, prints one line naming the plug-in and
// ends with the same signal, so that the exit status shows it. A file size
// limit (SIGXFSZ) does not end it: the write fails and is reported.
#pragma once

#include <string>

namespace ferrowind::render {

// [main thread] Installs the handlers (again with a new name: first the
// library's path, then the plug-in's own name once it has one).
void reportCrashesOf(const std::string& pluginName);

// A signal stack for the calling thread while the object lives, so that a
// crash by stack overflow is reported too. [the thread it guards]
class CrashStack {
public:
    CrashStack();
    ~CrashStack();
    CrashStack(const CrashStack&) = delete;
    CrashStack& operator=(const CrashStack&) = delete;

private:
    void* memory_ = nullptr;
};

}  // namespace ferrowind::render
