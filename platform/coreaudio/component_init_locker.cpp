#include "platform/coreaudio/component_init_locker.h"

namespace {
std::mutex sComponentOpenMutex;  // constant-initialized: usable before any static constructor runs
}

std::mutex& ComponentInitLocker::Mutex() { return sComponentOpenMutex; }
