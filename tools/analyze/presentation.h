// Each measurement as a plot, as a table for CSV, and as the summary
// printed when it is done. A plot and a table of the same measurement are
// made from the same numbers. A tone that never settled is marked in both:
// a dot on its curve, 0 in the table's last column, "settled".
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/analyze/figure.h"
#include "tools/analyze/measurements.h"
#include "tools/analyze/table.h"

namespace ferrowind::analyze {

// What was measured, for titles: the plug-in, the rate, the sample path and
// the settings as "Name=value".
struct Context {
    std::string plugin;
    int sampleRate = 48000;
    bool doublePrecision = false;
    std::vector<std::string> settings;
};

Figure figureOf(const Response& response, const Context& context);
Figure figureOf(const Harmonics& harmonics, const Context& context);
Figure figureOf(const Transfer& transfer, const Context& context);
Figure figureOf(const Bands& bands, const Context& context);

Table tableOf(const Response& response);
Table tableOf(const Harmonics& harmonics);
Table tableOf(const Transfer& transfer);
Table tableOf(const Bands& bands);

// One warning line, when any tone of the measurement never settled: how
// many, and where. Nothing when every tone settled.
void warnUnsettled(const Response& response, std::FILE* out);
void warnUnsettled(const Harmonics& harmonics, std::FILE* out);
void warnUnsettled(const Transfer& transfer, std::FILE* out);
void warnUnsettled(const Bands& bands, std::FILE* out);

void printSummary(const Response& response, std::FILE* out);
void printSummary(const Harmonics& harmonics, std::FILE* out);
void printSummary(const Transfer& transfer, std::FILE* out);
// The band table, as Markdown.
void printSummary(const Bands& bands, std::FILE* out);

// A level or gain for people: "-40", "-6.5"; "-inf" for silence.
std::string formatDecibels(double value, int decimals = 1);

}  // namespace ferrowind::analyze
