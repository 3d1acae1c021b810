// Stands in for the Core Audio SDK's component-open lock on this platform: one
// process-wide mutex, held while a component object is constructed, so that
// opens from several threads construct their objects one after the other.
// [control thread]
#pragma once

#include <mutex>

class ComponentInitLocker {
public:
    ComponentInitLocker() { Mutex().lock(); }
    ~ComponentInitLocker() { Mutex().unlock(); }
    ComponentInitLocker(const ComponentInitLocker&) = delete;
    ComponentInitLocker& operator=(const ComponentInitLocker&) = delete;

    static std::mutex& Mutex();
};
