#include "tools/render/standard_output.h"

#include <cerrno>
#include <cstring>

namespace ferrowind::render {

bool finishStandardOutput(const char* program) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (flushed && !std::ferror(stdout)) return true;
    // A write that failed earlier left its error on the stream; the flush
    // then has nothing left to fail on and leaves errno alone.
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program,
                 error != 0 ? std::strerror(error) : "a write failed");
    return false;
}

}  // namespace ferrowind::render
