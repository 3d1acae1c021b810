// What a plot shows, independent of how it is drawn: panels stacked top to
// bottom, or small panels in a grid, each with two axes, its curves and a
// legend. The numbers in a Figure are the numbers the CSV of the same
// measurement holds.
#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ferrowind::analyze {

enum class LineStyle { Solid, Dashed, Dotted, None };

struct Series {
    std::string label;           // empty: not in the legend of its own
    std::vector<double> x, y;    // a point whose y is not finite breaks the line
    int colour = 0;              // index into the palette (kPaletteSize colours)
    LineStyle style = LineStyle::Solid;
    double width = 2.0;          // pixels at 1200 x 700
    bool markers = false;        // a dot at each point
    std::vector<std::string> pointLabels;  // with markers: a text above each dot (empty: none)
};

// A legend line that is not one series: a colour, a style, or a note.
struct LegendEntry {
    std::string label;
    int colour = -1;             // -1: a line in the text colour
    LineStyle style = LineStyle::Solid;
    bool markers = false;
    bool note = false;           // text only
};

struct Axis {
    std::string label;
    bool logarithmic = false;
    // The range; NaN: from the data, widened to whole ticks.
    double low = std::numeric_limits<double>::quiet_NaN();
    double high = std::numeric_limits<double>::quiet_NaN();
    // For a range from the data: the widest it may span below its top, and
    // the narrowest it may be (a flat curve is not drawn as a wild one).
    double deepest = 200.0;
    double narrowest = 0.0;
    // For a range from the data: the lowest value it may reach.
    double floor = -std::numeric_limits<double>::infinity();
};

struct Panel {
    std::string title;                // above the plot area; empty: none
    Axis x, y;
    std::vector<Series> series;
    std::vector<LegendEntry> legend;  // empty: one entry per labelled series
    std::vector<std::string> notes;   // lines of text after the legend's entries
};

struct Figure {
    std::string title;
    std::string subtitle;
    std::vector<Panel> panels;
    // More than 1: the panels are small, laid out row by row in this many
    // columns, with the axis labels of the first panel once for all of them.
    int columns = 1;
    // Entries for every panel, in one row at the top right, beside the title.
    std::vector<LegendEntry> legend;
};

inline constexpr int kPaletteSize = 10;

}  // namespace ferrowind::analyze
