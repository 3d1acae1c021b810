#include "tools/render/host_answers.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace ferrowind::render {

namespace {

// A lock on each callback is nothing next to a block of processing, and a
// batch holds a few dozen instances at most, so a plain list serves.
std::mutex answersLock;
std::vector<std::pair<const AEffect*, HostAnswers>> answersByEffect;
HostAnswers latest;

}  // namespace

HostAnswers answersFor(const AEffect* effect) {
    const std::lock_guard lock(answersLock);
    for (const auto& [known, answers] : answersByEffect)
        if (known == effect) return answers;
    return latest;
}

void setAnswers(const AEffect* effect, const HostAnswers& answers) {
    const std::lock_guard lock(answersLock);
    latest = answers;
    for (auto& [known, stored] : answersByEffect)
        if (known == effect) {
            stored = answers;
            return;
        }
    answersByEffect.emplace_back(effect, answers);
}

void forgetAnswers(const AEffect* effect) {
    const std::lock_guard lock(answersLock);
    std::erase_if(answersByEffect, [effect](const auto& entry) { return entry.first == effect; });
}

}  // namespace ferrowind::render
