// What one block derives, spread over whole vectors of the instruction set, so
// that the cascade loads each section's coefficients as a vector.
//
// [audio thread] No allocation, no lock.
#pragma once

#include "core/coefficients.h"
#include "core/wavefront/instruction_set.h"

namespace ferrowind::wavefront {

template <InstructionSet A>
struct SpreadCoefficients {
    static constexpr int W = A::kWidth;

    double w[kSectionCount][W];     // section coefficients, each from the one before
    double u[kSectionCount][W];     // 1 - w
    double gain[kSectionCount][W];  // band gains
    double drive[W];
    double trim;
    bool trimmed;  // trim < 1: the output shaper's input is multiplied by it
    int stages;    // stageCount, limited to 0..kMaxStages

    explicit SpreadCoefficients(const DerivedCoefficients& coefficients) {
        double section = coefficients.firstSectionCoefficient;
        for (int i = 0; i < kSectionCount; ++i) {
            fill(w[i], section);
            fill(u[i], 1.0 - section);
            fill(gain[i], coefficients.bandGain[i]);
            section = section * coefficients.sectionRatio;
        }
        fill(drive, coefficients.drive);
        trim = coefficients.trim;
        trimmed = coefficients.trim < 1.0;
        const int s = coefficients.stageCount;
        stages = s < 0 ? 0 : (s > kMaxStages ? kMaxStages : s);
    }

private:
    static void fill(double (&to)[W], double value) {
        for (double& d : to) d = value;
    }
};

}  // namespace ferrowind::wavefront
