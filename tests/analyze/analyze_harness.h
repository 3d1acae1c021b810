// What the analyser's tests share: running ferrowind-analyze (with the
// renderer's harness: subprocesses, scratch directories, audio files), its
// CSV tables read back, and the closed forms of the known plug-in.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/render_harness.h"

namespace ferrowind::testing {

inline const std::string kKnown = KNOWN_PLUGIN;

RunResult runAnalyzer(const std::vector<std::string>& args);
// Runs it quietly on the known plug-in with 'args', writing 'output'; fails
// the test unless it succeeds.
void analyzeKnown(const std::vector<std::string>& args, const std::string& output);

// A CSV file as the analyser writes it: the header and each row's fields,
// with the numeric ones also as numbers (NaN where a field is not a number).
struct Csv {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> fields;
    std::vector<std::vector<double>> numbers;
    // The index of a column by its header; fails the test if there is none.
    std::size_t column(const std::string& name) const;
    std::vector<double> values(const std::string& name) const;
};
Csv readCsv(const std::string& path);

// The known plug-in's first-order low-pass (bilinear, pre-warped to 'corner').
double lowPassGainDb(double frequency, double corner, double rate);
double lowPassPhaseDegrees(double frequency, double corner, double rate);

// 20 log10 |x|.
double dB(double ratio);

}  // namespace ferrowind::testing
