// The numbers of a measurement as a table, written as CSV (RFC 4180: a
// header row, commas, fields quoted where they hold a comma, a quote or a
// line break).
#pragma once

#include <string>
#include <vector>

namespace ferrowind::analyze {

struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};

// Nine significant digits, far finer than a plot can show; "nan", "inf" and "-inf"
// for the values that are not finite.
std::string csvNumber(double value);

std::string csvText(const Table& table);

}  // namespace ferrowind::analyze
