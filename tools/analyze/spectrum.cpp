/*
 * Computes amplitude-scaled spectra of real samples. transform() looks up or makes the plan for
 * the window length, copies the samples into that plan's own array, runs it and scales the result
 * into bins_, which the next call overwrites whatever its length.
 */
#include "tools/analyze/spectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <new>

namespace ferrowind::analyze {

struct Spectrum::Plan {
    explicit Plan(std::size_t n) : length(n) {
        in = static_cast<double*>(fftw_malloc(sizeof(double) * n));
        out = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * (n / 2 + 1)));
        // FFTW_ESTIMATE plans without running trial transforms, so planning
        // is quick and the same on every run.
        if (in && out) plan = fftw_plan_dft_r2c_1d(static_cast<int>(n), in, out, FFTW_ESTIMATE);
        // Also true when an allocation failed. The destructor does not run for an object whose
        // constructor throws, so the arrays are released here.
        if (plan == nullptr) {
            release();
            throw std::bad_alloc();
        }
    }
    ~Plan() { release(); }
    void release() {
        if (plan) fftw_destroy_plan(plan);
        fftw_free(in);
        fftw_free(out);
        plan = nullptr;
        in = nullptr;
        out = nullptr;
    }
    std::size_t length;
    double* in = nullptr;
    fftw_complex* out = nullptr;
    fftw_plan plan = nullptr;
};

// Defined here, where Plan is complete, as unique_ptr needs to delete it.
Spectrum::Spectrum() = default;
Spectrum::~Spectrum() = default;

const std::vector<std::complex<double>>& Spectrum::transform(const double* samples, std::size_t length) {
    // A new length inserts a null entry; if making the plan throws, the entry stays null and the
    // next call tries again.
    auto& plan = plans_[length];
    if (!plan) plan = std::make_unique<Plan>(length);
    std::copy(samples, samples + length, plan->in);
    fftw_execute(plan->plan);
    const std::size_t bins = length / 2 + 1;
    bins_.resize(bins);
    const double scale = 2.0 / static_cast<double>(length);
    for (std::size_t k = 0; k < bins; ++k)
        bins_[k] = std::complex<double>(plan->out[k][0], plan->out[k][1]) * scale;
    // These two bins have no mirror image, so doubling them would be wrong: four samples of 1 sum
    // to 4, scale to 2 and halve to 1. An odd length has no Nyquist bin.
    bins_[0] *= 0.5;
    if (length % 2 == 0) bins_[bins - 1] *= 0.5;
    return bins_;
}

}  // namespace ferrowind::analyze
