/*
 * Starts the analyser as a subprocess, reads its CSV files back and computes the response of a
 * first-order low-pass in closed form. analyzeKnown adds the plug-in and output arguments and goes
 * through runAnalyzer; readCsv splits each line into text fields and parses the same fields as
 * numbers, which Csv::values then picks by header name. Problems are recorded as non-fatal test
 * failures, so the calling test carries on with whatever was returned.
 */
#include "analyze/analyze_harness.h"

#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>

namespace ferrowind::testing {

RunResult runAnalyzer(const std::vector<std::string>& args) { return runRenderer(args, FERROWIND_ANALYZE_EXE); }

void analyzeKnown(const std::vector<std::string>& args, const std::string& output) {
    std::vector<std::string> all = {"--plugin", kKnown, "--quiet"};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back(output);
    EXPECT_TRUE(succeeded(runAnalyzer(all)));
}

namespace {

// Splits one line of RFC 4180 CSV (no line breaks inside fields here).
std::vector<std::string> splitCsv(const std::string& line) {
    // Starting with one empty field means an empty line gives one field, and "a," gives "a" and an
    // empty one.
    std::vector<std::string> out(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Must come before the closing-quote test: a doubled quote stands for one literal
            // quote, and ++i skips its partner.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') out.back() += line[++i];
            else if (c == '"') quoted = false;
            else out.back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

}  // namespace

Csv readCsv(const std::string& path) {
    Csv csv;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return csv;
    }
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        // getline removes only the LF, and binary mode keeps the CR for this check.
        EXPECT_TRUE(!line.empty() && line.back() == '\r') << "a CSV line ends in CR LF: " << line;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto fields = splitCsv(line);
        if (first) {
            csv.header = fields;
            first = false;
            continue;
        }
        EXPECT_EQ(fields.size(), csv.header.size()) << "a row with another number of fields: " << line;
        std::vector<double> numbers;
        for (const auto& f : fields) {
            char* end = nullptr;
            const double v = std::strtod(f.c_str(), &end);
            // Only a field consumed whole is a number: "12" gives 12, "12 Hz" gives NaN. Without
            // the empty test, an empty field would count as 0.
            numbers.push_back(!f.empty() && end == f.c_str() + f.size() ? v : std::nan(""));
        }
        csv.fields.push_back(std::move(fields));
        csv.numbers.push_back(std::move(numbers));
    }
    return csv;
}

std::size_t Csv::column(const std::string& name) const {
    for (std::size_t i = 0; i < header.size(); ++i)
        if (header[i] == name) return i;
    ADD_FAILURE() << "no column " << name;
    return 0;
}

std::vector<double> Csv::values(const std::string& name) const {
    const std::size_t c = column(name);
    std::vector<double> out;
    for (const auto& row : numbers) out.push_back(row[c]);
    return out;
}

namespace {
std::complex<double> lowPass(double frequency, double corner, double rate) {
    // Pre-warping puts the -3.01 dB, -45 degree point exactly at 'corner'; at 0 Hz the gain is 1.
    const double w = std::tan(std::numbers::pi * corner / rate);
    const double b = w / (1.0 + w), a = (w - 1.0) / (w + 1.0);
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * frequency / rate);
    return b * (1.0 + z1) / (1.0 + a * z1);
}
}  // namespace

double lowPassGainDb(double frequency, double corner, double rate) { return dB(std::abs(lowPass(frequency, corner, rate))); }
double lowPassPhaseDegrees(double frequency, double corner, double rate) {
    return std::arg(lowPass(frequency, corner, rate)) * 180.0 / std::numbers::pi;
}

// The sign is dropped, so 0.5 and -0.5 both give -6.02; 0 gives minus infinity.
double dB(double ratio) { return 20.0 * std::log10(std::abs(ratio)); }

}  // namespace ferrowind::testing
