// What the thread tests share: how long their threads run, running tasks on
// threads of their own side by side, and the values writers write and
// readers must find again.
#pragma once

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace ferrowind::testing {

// Long enough for ThreadSanitizer to see the threads' accesses interleave.
inline constexpr auto kRunTime = std::chrono::milliseconds(1500);

// A thread's work: it runs until stop is set and gives an empty string or
// what went wrong.
using ThreadTask = std::function<std::string(const std::atomic<bool>& stop)>;

// Runs every task on its own thread for kRunTime; their answers, in order.
inline std::vector<std::string> runTogether(const std::vector<ThreadTask>& tasks) {
    std::atomic<bool> stop{false};
    std::vector<std::string> results(tasks.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < tasks.size(); ++i) threads.emplace_back([&, i] { results[i] = tasks[i](stop); });
    std::this_thread::sleep_for(kRunTime);
    stop = true;
    for (auto& t : threads) t.join();
    return results;
}

// What writers write: sixteenths, plus values outside the range and NaN,
// which are stored limited (as 0, 0 and 1) where the plug-in limits them.
template <class T>
T writtenValue(std::mt19937& rng) {
    const unsigned pick = rng() % 20;
    if (pick == 17) return T(-0.5);
    if (pick == 18) return std::numeric_limits<T>::quiet_NaN();
    if (pick == 19) return T(3.0);
    return T(pick % 17) / T(16);
}

// A sixteenth from 0 to 1: a value writtenValue() stores (the default, 0.5,
// is one too).
template <class T>
bool isSixteenth(T v) {
    const T scaled = v * T(16);
    return scaled >= T(0) && scaled <= T(16) && scaled == std::floor(scaled);
}

}  // namespace ferrowind::testing
