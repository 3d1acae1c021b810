// Standard output as the renderer uses it: for text (--list, --help,
// --version, the summary) unless it carries the audio, and checked at the
// end, so that text lost on a full device or a closed stream is an error.
#pragma once

#include <cstdio>

namespace ferrowind::render {

// Where messages go: standard error when standard output carries audio.
inline std::FILE* messageStream(bool audioOnStandardOutput) { return audioOnStandardOutput ? stderr : stdout; }

// [main thread] Flushes standard output. Returns false, having printed one
// line on standard error in the program's name, when anything written there
// was lost.
bool finishStandardOutput(const char* program = "ferrowind-render");

}  // namespace ferrowind::render
