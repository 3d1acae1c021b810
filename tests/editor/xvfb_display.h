// An X server of the test's own: Xvfb on a free display, started for a test
// and stopped by its process id.
#pragma once

#include <string>
#include <sys/types.h>

namespace ferrowind::testing {

class XvfbDisplay {
public:
    // Starts Xvfb with one screen of 'width' x 'height' at 24 bits and sets
    // DISPLAY to it; ok() says whether it came up.
    XvfbDisplay(int width = 2600, int height = 1600);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool ok() const { return pid_ > 0 && !name_.empty(); }
    const std::string& name() const { return name_; }  // ":N"
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace ferrowind::testing
