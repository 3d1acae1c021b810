// Spectra of measurement windows, computed by FFTW. One plan per window
// length, made once and kept; single-threaded, as FFTW's planner requires.
#pragma once

#include <complex>
#include <cstddef>
#include <map>
#include <memory>
#include <vector>

namespace ferrowind::analyze {

class Spectrum {
public:
    Spectrum();
    ~Spectrum();
    Spectrum(const Spectrum&) = delete;
    Spectrum& operator=(const Spectrum&) = delete;

    // Bins 0 to length/2 of the discrete Fourier transform of 'samples',
    // scaled to peak amplitude: a sine of amplitude A whose whole cycles fill
    // the window reads A in its bin (bin 0 and the Nyquist bin read the
    // value itself). Valid until the next call.
    const std::vector<std::complex<double>>& transform(const double* samples, std::size_t length);

private:
    struct Plan;
    std::map<std::size_t, std::unique_ptr<Plan>> plans_;
    std::vector<std::complex<double>> bins_;
};

}  // namespace ferrowind::analyze
