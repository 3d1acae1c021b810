// What the host callback answers each plug-in instance about its rate and
// block size. Instances of a batch run side by side at their own files'
// rates, so each gets its own answers; a call before the instance is known
// (from inside the entry, before it has returned its record) or from a
// record we never saw gets the latest configured, as a lone render does.
#pragma once

#include "platform/vst2/aeffect.h"

namespace ferrowind::render {

struct HostAnswers {
    double sampleRate = 44100.0;
    int blockSize = 512;
};

// [any thread]
HostAnswers answersFor(const AEffect* effect);
// [control thread] Set once the instance is configured, forgotten when it closes.
void setAnswers(const AEffect* effect, const HostAnswers& answers);
void forgetAnswers(const AEffect* effect);

}  // namespace ferrowind::render
