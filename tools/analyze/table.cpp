/*
 * Builds CSV text in memory: csvText() sends the header and then the rows through appendRow(),
 * which quotes cells with field() where needed.
 */
#include "tools/analyze/table.h"

#include <cmath>
#include <cstdio>

namespace ferrowind::analyze {

namespace {

std::string field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        // A quote inside a quoted field is doubled: a"b becomes "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

void appendRow(std::string& out, const std::vector<std::string>& row) {
    for (std::size_t i = 0; i < row.size(); ++i) {
        // The comma depends on position, not content, so empty cells keep their columns:
        // THD,,,-60.
        if (i) out += ',';
        out += field(row[i]);
    }
    out += "\r\n";
}

}  // namespace

std::string csvNumber(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string csvText(const Table& table) {
    std::string out;
    appendRow(out, table.header);
    for (const auto& row : table.rows) appendRow(out, row);
    return out;
}

}  // namespace ferrowind::analyze
