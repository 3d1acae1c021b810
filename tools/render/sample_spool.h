// Rendered samples held back until they can be written: an unnamed file in
// the temporary directory ($TMPDIR, else /tmp), which the system removes
// however the process ends. --match-loudness needs the whole render
// measured before its first sample is scaled.
#pragma once

#include <cstddef>
#include <string>

namespace ferrowind::render {

class SampleSpool {
public:
    // Throws RenderError.
    SampleSpool();
    ~SampleSpool();
    SampleSpool(const SampleSpool&) = delete;
    SampleSpool& operator=(const SampleSpool&) = delete;

    // [one thread at a time] Each throws RenderError.
    void write(const double* values, std::size_t count);
    void rewind();
    // Up to 'count' values; 0 at the end.
    std::size_t read(double* values, std::size_t count);

private:
    std::string directory_;
    int fd_ = -1;
};

}  // namespace ferrowind::render
