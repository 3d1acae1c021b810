// How the renderer and the analyser end when they do not return from main,
// which in a host is most often the plug-in's doing. Every way removes every
// unfinished file first (see AtomicFile):
// - a crash (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS)
//   prints one line naming the plug-in and ends with the same signal, so that
//   the exit status shows it;
// - any other signal whose default is to end the process (SIGINT, SIGTERM,
//   SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, the real-time signals, ...)
//   ends it with that signal, saying nothing; one the caller ignores (nohup)
//   stays ignored, and one that already has a handler keeps it;
// - exit() or quick_exit() called before the program has finished (a plug-in
//   ending the process from inside its processing) prints one line and ends
//   with exit code 1: the work was not done. (_exit cannot be caught.)
// SIGPIPE and SIGXFSZ do not end it: the write to a closed pipe, or past a
// file size limit, fails and is reported as every failed write is.
#pragma once

#include <csignal>
#include <string>

namespace ferrowind::render {

// [main thread] Installs all of the above; first thing in main. 'program'
// starts each line ("ferrowind-render"), 'tool' names it in them ("the
// renderer"). Also gives a closed standard descriptor to /dev/null, opened
// so that it still fails as a closed one, and no file the run opens takes
// its number; standardOutputWasClosed() tells.
void guardProcess(const char* program, const char* tool);

// [main thread] The plug-in the lines name: first the library's path, then
// the plug-in's own name once it has one.
void reportCrashesOf(const std::string& pluginName);

// [main thread] Called as main returns: an exit from here on is the
// program's own.
void processFinished();

// Whether standard output was closed when the program started.
bool standardOutputWasClosed();

// Every signal that removes the unfinished files, for blocking them while a
// file is created and entered in the list. [any thread]
void endingSignals(sigset_t* set);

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
