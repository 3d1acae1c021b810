/*
 * Lays out a figure and draws it with cairo as PNG, SVG or PDF. drawFigure makes the surface and
 * drawAll paints the headings and shared legend, then divides the page into rectangles that
 * drawPanel fills. A panel first builds its scales, from fixed ranges or from the data, and finds
 * a place for its legend; grid, curves, frame and labels then all go through the same two scales.
 * Fonts, colours and dashes are state of the cairo context, so text must be measured in the font
 * it will be drawn in. Failed writes come back through a Sink and leave drawFigure as a
 * RenderError.
 */
#include "tools/analyze/plot.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <optional>

#include "tools/render/render_error.h"

namespace ferrowind::analyze {

namespace {

using render::inQuotes;
using render::RenderError;

struct Colour {
    double r, g, b;
};
// Brings channels of 0 to 255 into cairo's range of 0 to 1, so 235, 110, 0 becomes about 0.92,
// 0.43, 0.
constexpr Colour rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

// Saturated colours that stay apart from each other and from the greys of
// the text, frame and grid.
constexpr std::array<Colour, kPaletteSize> kPalette = {
    rgb(0, 90, 200),  rgb(235, 110, 0), rgb(0, 150, 60),  rgb(210, 30, 40),  rgb(130, 50, 190),
    rgb(150, 80, 10), rgb(220, 40, 160), rgb(130, 140, 0), rgb(0, 160, 190), rgb(90, 90, 240),
};
constexpr Colour kText = rgb(40, 40, 40);
constexpr Colour kFrame = rgb(40, 40, 40);
constexpr Colour kMajorGrid = rgb(215, 215, 215);
constexpr Colour kMinorGrid = rgb(238, 238, 238);
constexpr Colour kLegendBorder = rgb(170, 170, 170);

// DejaVu Sans, from fonts-dejavu-core, found through fontconfig.
constexpr const char* kFont = "DejaVu Sans";
constexpr double kTitleSize = 21.0;
constexpr double kSubtitleSize = 14.0;
constexpr double kLabelSize = 16.0;
constexpr double kTickSize = 14.0;
constexpr double kLegendSize = 14.0;

constexpr double kLeft = 92.0;      // room for the y tick labels and the y axis label
constexpr double kRight = 28.0;
constexpr double kPanelsTop = 78.0;  // below the title and subtitle
constexpr double kBelowPlot = 58.0;  // x tick labels and the x axis label
constexpr double kAbovePlot = 10.0;
constexpr double kGridLeft = 40.0;   // a grid of panels: room for the y axis label
constexpr double kGridBelow = 30.0;  // and for the x axis label

void setColour(cairo_t* cr, const Colour& c, double alpha = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// The font stays set in the context until the next call, and both textWidth and drawText use
// whatever is set, so call this before either.
void setFont(cairo_t* cr, double size, bool bold = false) {
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

double textWidth(cairo_t* cr, const std::string& text) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    // The advance rather than the inked width, so that spaces at the ends count and text can be
    // lined up after it.
    return e.x_advance;
}

// Text at (x, y) with its baseline at y, aligned left (0), centred (0.5) or right (1).
void drawText(cairo_t* cr, const std::string& text, double x, double y, double align = 0.0) {
    cairo_move_to(cr, x - align * textWidth(cr, text), y);
    cairo_show_text(cr, text.c_str());
}

std::string formatTick(double value, bool frequency) {
    char text[32];
    // With 'frequency' set, 2000 reads "2k" and 1500 reads "1.5k", while 500 stays "500". In the
    // other branch a remainder such as 1e-17, left by adding up steps, is printed as a plain 0.
    if (frequency && std::abs(value) >= 1000.0) std::snprintf(text, sizeof text, "%gk", value / 1000.0);
    else std::snprintf(text, sizeof text, "%g", std::abs(value) < 1e-9 ? 0.0 : value);
    return text;
}

// The axis range in use and the ticks that carry labels.
struct Scale {
    bool logarithmic = false;
    double low = 0.0, high = 1.0;
    std::vector<double> labelled;  // ticks with a label and a major grid line
    std::vector<double> minor;     // grid lines only
    double start = 0.0, end = 1.0;  // pixels: low maps to start, high to end

    // On a logarithmic scale v must be above zero to have a finite position.
    double transform(double v) const { return logarithmic ? std::log10(v) : v; }
    // Linear in the transformed value. With a logarithmic range of 20 to 20000 over pixels 92 to
    // 1172, 200 lies a third of the way along, at 452. Low and high must differ, and start may be
    // greater than end, which is how larger y values come out higher on the page.
    double toPixel(double v) const {
        return start + (transform(v) - transform(low)) / (transform(high) - transform(low)) * (end - start);
    }
};

// The smallest of 1, 2, 5 or 10 times a power of ten that cuts a span into about seven parts or
// fewer. A span of 100 gives 14.3 raw, a decade of 10 and so a step of 20. The span must be
// positive for the logarithm.
double niceStep(double span) {
    const double raw = span / 7.0;
    const double decade = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * decade >= raw) return m * decade;
    // Reached only when rounding leaves ten decades' worth a hair below the raw step.
    return 10.0 * decade;
}

// With 'fromData' the ends move outwards to whole steps; otherwise they are kept exactly and only
// the ticks fall on multiples of the step.
Scale linearScale(double low, double high, bool fromData) {
    Scale s;
    // A range of a single value is opened by one on each side, 5 to 5 becoming 4 to 6, since
    // niceStep needs a span above zero.
    if (!(high > low)) {
        low -= 1.0;
        high += 1.0;
    }
    double step = niceStep(high - low);
    if (fromData) {
        // A margin, so that no curve runs along the frame.
        const double margin = 0.04 * (high - low);
        low = std::floor((low - margin) / step) * step;
        high = std::ceil((high + margin) / step) * step;
        // Rounding outwards can widen the range enough to need a coarser step, so step and ends
        // are worked out again. Data from 0 to 64 first gives -10 to 70 in tens; that span of 80
        // asks for steps of 20, and the range ends up as -20 to 80.
        step = niceStep(high - low);
        // The small tolerance keeps an end that is already a multiple of the step from being
        // pushed out by a whole step through rounding.
        low = std::floor(low / step + 1e-9) * step;
        high = std::ceil(high / step - 1e-9) * step;
    }
    s.low = low;
    s.high = high;
    // Starts at the first multiple of the step inside the range: -37 to 20 has a step of 10 and
    // its first tick at -30. The tolerance at the top keeps the last tick when the added steps
    // overshoot slightly.
    for (double t = std::ceil(low / step - 1e-9) * step; t <= high + step * 1e-9; t += step) s.labelled.push_back(t);
    return s;
}

// Ticks at 1, 2 and 5 of each decade, or at the decades alone in a small panel.
Scale logScale(double low, double high, bool decadesOnly) {
    // The range is kept as given, and low must be above zero, because the first decade comes from
    // its logarithm and the later ones from multiplying by ten.
    Scale s;
    s.logarithmic = true;
    s.low = low;
    s.high = high;
    for (double decade = std::pow(10.0, std::floor(std::log10(low))); decade <= high; decade *= 10.0)
        for (int m = 1; m <= 9; ++m) {
            const double v = m * decade;
            // The first and last decades usually stick out of the range. For 20 to 20000 the loop
            // begins at 10, which is dropped here, and the labels run 20, 50, 100 up to 20000. The
            // tolerance keeps ticks that lie exactly on an end.
            if (v < low * (1 - 1e-9) || v > high * (1 + 1e-9)) continue;
            if (m == 1 || (!decadesOnly && (m == 2 || m == 5))) s.labelled.push_back(v);
            else s.minor.push_back(v);
        }
    return s;
}

// The scale of an axis. 'headroom', for a vertical range from the data: the
// share of the plot's height to keep clear above the highest point (for a
// legend).
Scale scaleFor(const Axis& axis, const Panel& panel, bool vertical, bool compact, double headroom = 0.0) {
    // A range given at both ends is used as it stands, without headroom or the limits below. If
    // either end is NaN, both are taken from the data.
    if (!std::isnan(axis.low) && !std::isnan(axis.high))
        return axis.logarithmic ? logScale(axis.low, axis.high, compact) : linearScale(axis.low, axis.high, false);
    // Infinities mark that nothing has been found yet; low stays infinite if the panel has no
    // finite value, and a range of -1 to 1 then stands in.
    double low = INFINITY, high = -INFINITY;
    for (const Series& s : panel.series)
        for (double v : vertical ? s.y : s.x)
            if (std::isfinite(v)) {
                low = std::min(low, v);
                high = std::max(high, v);
            }
    if (!std::isfinite(low)) {
        low = -1.0;
        high = 1.0;
    }
    // Keeps the range from reaching further than 'deepest' below the highest value, so that one
    // very low point cannot flatten the rest.
    low = std::max(low, high - axis.deepest);
    // Widens a short range evenly about its middle: 0 to 1 with a 'narrowest' of 4 becomes -1.5 to
    // 2.5.
    if (high - low < axis.narrowest) {
        const double middle = (low + high) / 2;
        low = middle - axis.narrowest / 2;
        high = middle + axis.narrowest / 2;
    }
    // Raises the top so that the data keep a share of 1 - headroom of the new range. For 0 to 60
    // and a headroom of 0.25 the top becomes 80, and the quarter from 60 to 80 is clear.
    if (headroom > 0.0 && headroom < 1.0) high += headroom * (high - low) / (1.0 - headroom);
    Scale s = linearScale(low, high, true);
    // Margin and rounding may carry the low end past the axis floor. The scale is then rebuilt as
    // a fixed range from the floor to the same top: with a floor of 0, -20 to 80 becomes 0 to 80.
    if (s.low < axis.floor) s = linearScale(axis.floor, s.high, false);
    return s;
}

struct Rect {
    double left, top, right, bottom;
    bool contains(double x, double y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// Lengths follow the line width: at 2.5, dashes are 10 long with gaps of 6.25. The dash and the
// cap stay set in the context, so callers wrap this in cairo_save and cairo_restore.
void setDash(cairo_t* cr, LineStyle style, double width) {
    if (style == LineStyle::Dashed) {
        const double d[] = {4.0 * width, 2.5 * width};
        cairo_set_dash(cr, d, 2, 0.0);
    } else if (style == LineStyle::Dotted) {
        // Almost no length at all; the round caps turn each dash into a dot as wide as the line.
        const double d[] = {0.01, 2.0 * width};
        cairo_set_dash(cr, d, 2, 0.0);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    } else {
        cairo_set_dash(cr, nullptr, 0, 0.0);
    }
}

// A negative index means the text colour, as the notes of a legend use; an index past the
// palette's end wraps round to its beginning.
const Colour& colourOf(int index) { return index < 0 ? kText : kPalette[static_cast<std::size_t>(index) % kPaletteSize]; }

// Points are counted by s.x, so s.y must be at least as long; s.pointLabels may be shorter.
// Markers are drawn after the line and so lie on top of it.
void drawSeries(cairo_t* cr, const Series& s, const Scale& xs, const Scale& ys) {
    const Colour& colour = colourOf(s.colour);
    if (s.style != LineStyle::None) {
        cairo_save(cr);
        setColour(cr, colour);
        cairo_set_line_width(cr, s.width);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        setDash(cr, s.style, s.width);
        bool drawing = false;
        for (std::size_t i = 0; i < s.x.size(); ++i) {
            // A value that is not finite breaks the line: the next finite point starts a new piece
            // with a move, and no stroke bridges the gap.
            if (!std::isfinite(s.y[i]) || !std::isfinite(s.x[i])) {
                drawing = false;
                continue;
            }
            // Far outside the range the clip removes it anyway; kept finite for the surfaces.
            const double y = std::clamp(ys.toPixel(s.y[i]), -1e5, 1e5);
            const double x = xs.toPixel(s.x[i]);
            if (drawing) cairo_line_to(cr, x, y);
            else cairo_move_to(cr, x, y);
            drawing = true;
        }
        cairo_stroke(cr);
        cairo_restore(cr);
    }
    if (s.markers) {
        for (std::size_t i = 0; i < s.x.size(); ++i) {
            if (!std::isfinite(s.y[i])) continue;
            const double x = xs.toPixel(s.x[i]), y = ys.toPixel(s.y[i]);
            setColour(cr, colour);
            // A label drawn for the previous point leaves a current point behind, and cairo_arc
            // would join its circle to it with a line.
            cairo_new_sub_path(cr);
            cairo_arc(cr, x, y, 4.0, 0.0, 2.0 * std::numbers::pi);
            cairo_fill(cr);
            if (i < s.pointLabels.size() && !s.pointLabels[i].empty()) {
                setColour(cr, kText);
                setFont(cr, kTickSize - 1.0);
                drawText(cr, s.pointLabels[i], x, y - 9.0, 0.5);
            }
        }
    }
}

std::vector<LegendEntry> legendOf(const Panel& panel) {
    // A legend given by the panel replaces the one made from the series' labels, and unlabelled
    // series get no entry. Notes are added in either case, without a line sample.
    std::vector<LegendEntry> entries = panel.legend;
    if (entries.empty())
        for (const Series& s : panel.series)
            if (!s.label.empty()) entries.push_back({s.label, s.colour, s.style, s.markers, false});
    for (const std::string& note : panel.notes) entries.push_back({note, -1, LineStyle::None, false, true});
    return entries;
}

// Baseline to baseline of entries one under another, length of the line sample, space inside the
// border, and space between entries in a row.
constexpr double kLegendRow = 21.0, kLegendSample = 30.0, kLegendPad = 9.0, kLegendGap = 18.0;

struct Extent {
    double width, height;
};

// The size of a legend box: its entries one under another, or in a row.
Extent legendExtent(cairo_t* cr, const std::vector<LegendEntry>& entries, bool inRow) {
    // Leaves the legend font set in the context. The sizes worked out here must stay in step with
    // the positions in drawLegendBox.
    setFont(cr, kLegendSize);
    double width = 0.0;
    for (const auto& e : entries) {
        const double entry = (e.note ? 0.0 : kLegendSample + 8.0) + textWidth(cr, e.label);
        // The gap is added only between entries, not before the first.
        width = inRow ? width + entry + (width > 0.0 ? kLegendGap : 0.0) : std::max(width, entry);
    }
    const double rows = inRow ? 1.0 : static_cast<double>(entries.size());
    // Three entries under one another give 18 + 63 - 4 = 77 high, and a row gives 35. Rounding up
    // keeps the sides of the box on whole pixels.
    return {std::ceil(kLegendPad * 2 + width), std::ceil(kLegendPad * 2 + kLegendRow * rows - 4.0)};
}

// The box must come from legendExtent with the same entries and 'inRow', as nothing here wraps or
// shrinks text to fit.
void drawLegendBox(cairo_t* cr, const std::vector<LegendEntry>& entries, const Rect& box, bool inRow) {
    // On whole pixels, so that the border stays one pixel of its own grey.
    cairo_rectangle(cr, box.left + 0.5, box.top + 0.5, box.right - box.left, box.bottom - box.top);
    // Not quite opaque, so that a curve under the box still shows faintly.
    cairo_set_source_rgba(cr, 1, 1, 1, 0.92);
    cairo_fill_preserve(cr);
    setColour(cr, kLegendBorder);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);

    // y is the baseline of the text; the samples sit 5 above it, near the middle of the letters.
    double x = box.left + kLegendPad, y = box.top + kLegendPad + 12.0;
    for (const auto& e : entries) {
        if (!e.note) {
            // Confines the dash and round cap of this sample, which would otherwise carry over to
            // the next entry.
            cairo_save(cr);
            setColour(cr, colourOf(e.colour));
            if (e.style != LineStyle::None) {
                cairo_set_line_width(cr, 2.5);
                setDash(cr, e.style, 2.5);
                cairo_move_to(cr, x, y - 5.0);
                cairo_line_to(cr, x + kLegendSample, y - 5.0);
                cairo_stroke(cr);
            }
            if (e.markers) {
                cairo_new_sub_path(cr);
                cairo_arc(cr, x + kLegendSample / 2, y - 5.0, 4.0, 0.0, 2.0 * std::numbers::pi);
                cairo_fill(cr);
            }
            cairo_restore(cr);
        }
        setColour(cr, kText);
        setFont(cr, kLegendSize);
        const double textLeft = e.note ? x : x + kLegendSample + 8.0;
        drawText(cr, e.label, textLeft, y);
        if (inRow) x = textLeft + textWidth(cr, e.label) + kLegendGap;
        else y += kLegendRow;
    }
}

// Whether the segment from (x0, y0) to (x1, y1) passes through r (Liang and Barsky's clip).
bool crosses(const Rect& r, double x0, double y0, double x1, double y1) {
    // t0 to t1 is the part of the segment still inside after the sides tried so far, as fractions
    // of its length. For a box of 0 to 10 both ways and a segment from (-5, 5) to (5, 5), the left
    // side raises t0 to 0.5 and the right leaves t1 at 1, so it crosses.
    double t0 = 0.0, t1 = 1.0;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {x0 - r.left, r.right - x0, y0 - r.top, r.bottom - y0};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side: the segment is either wholly outside it, which settles the
        // matter, or the side sets no limit.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}

// How many of the curves' segments, dots and dot labels a box over the plot would hide.
std::size_t hiddenBy(const Rect& box, const Panel& panel, const Scale& xs, const Scale& ys) {
    // Four pixels of clearance, so that a curve just brushing the box counts as hidden too.
    const Rect near = {box.left - 4, box.top - 4, box.right + 4, box.bottom + 4};
    // The same limit as in drawSeries, so that the test follows the line as it is drawn.
    auto pixelY = [&](double v) { return std::clamp(ys.toPixel(v), -1e5, 1e5); };
    std::size_t hidden = 0;
    for (const Series& s : panel.series)
        for (std::size_t i = 0; i < s.x.size(); ++i) {
            if (!std::isfinite(s.x[i]) || !std::isfinite(s.y[i])) continue;
            const double x = xs.toPixel(s.x[i]), y = pixelY(s.y[i]);
            if (s.style != LineStyle::None && i + 1 < s.x.size() && std::isfinite(s.x[i + 1]) && std::isfinite(s.y[i + 1]))
                hidden += crosses(near, x, y, xs.toPixel(s.x[i + 1]), pixelY(s.y[i + 1]));
            // Counted besides the segments, so that a lone point between two gaps is seen as well.
            if (s.style != LineStyle::None) hidden += near.contains(x, y);
            if (s.markers) {
                const bool labelled = i < s.pointLabels.size() && !s.pointLabels[i].empty();
                // A marker takes a fixed area, taller when it has a label above it; the label's
                // real width is not measured.
                const Rect dot = {x - 14, y - (labelled ? 24 : 5), x + 14, y + 5};
                hidden += dot.left <= near.right && dot.right >= near.left && dot.top <= near.bottom && dot.bottom >= near.top;
            }
        }
    return hidden;
}

// A panel in 'plot', its frame's inside. A compact one (in a grid) labels
// only the decades of a frequency axis and leaves the axis labels to the figure.
void drawPanel(cairo_t* cr, const Panel& panel, const Rect& plot, bool compact) {
    // The legend is measured before the scales are settled, because its height decides how much
    // headroom the vertical range may need.
    const std::vector<LegendEntry> entries = legendOf(panel);
    const Extent legend = entries.empty() ? Extent{0.0, 0.0} : legendExtent(cr, entries, false);
    auto cornersOf = [&]() {
        const double w = legend.width, h = legend.height;
        const double left = std::round(plot.left) + 10, right = std::round(plot.right) - 10 - w;
        const double top = std::round(plot.top) + 10, bottom = std::round(plot.bottom) - 10 - h;
        // The order is the order of preference: top right, top left, bottom right, bottom left.
        return std::array<Rect, 4>{Rect{right, top, right + w, top + h}, Rect{left, top, left + w, top + h},
                                   Rect{right, bottom, right + w, bottom + h}, Rect{left, bottom, left + w, bottom + h}};
    };
    Scale xs = scaleFor(panel.x, panel, false, compact);
    xs.start = plot.left;
    xs.end = plot.right;
    auto verticalScale = [&](double headroom) {
        Scale ys = scaleFor(panel.y, panel, true, compact, headroom);
        // Pixels grow downwards in cairo, so the low end of the range belongs to the bottom of the
        // plot.
        ys.start = plot.bottom;
        ys.end = plot.top;
        return ys;
    };
    Scale ys = verticalScale(0.0);

    // The legend goes in the first corner where it hides nothing; where every
    // corner would hide some of a curve, a range from the data grows upwards
    // to leave room above the curves; failing that, the corner hiding least.
    Rect box{};
    if (!entries.empty()) {
        std::optional<Rect> free;
        // Matches the test in scaleFor: a range fixed at both ends ignores headroom, and trying
        // again would change nothing.
        const bool growable = std::isnan(panel.y.low) || std::isnan(panel.y.high);
        for (int attempt = 0; attempt < 4 && !free; ++attempt) {
            if (attempt > 0) {
                if (!growable) break;
                // Each attempt asks for 24 pixels more. For a legend 77 high in a plot of 554, the
                // shares are about 0.18, 0.23 and 0.27.
                const double share = (legend.height + 24.0 * attempt) / (plot.bottom - plot.top);
                // Stops before the legend squeezes the curves into less than a fifth of the
                // height.
                if (share >= 0.8) break;
                ys = verticalScale(share);
            }
            for (const Rect& corner : cornersOf())
                if (hiddenBy(corner, panel, xs, ys) == 0) {
                    free = corner;
                    break;
                }
        }
        if (free) {
            box = *free;
        } else {
            // The headroom did not help, so the range goes back to its normal size before the
            // corners are compared. On a tie the earlier corner wins.
            ys = verticalScale(0.0);
            std::size_t fewest = SIZE_MAX;
            for (const Rect& corner : cornersOf())
                if (const std::size_t hidden = hiddenBy(corner, panel, xs, ys); hidden < fewest) {
                    fewest = hidden;
                    box = corner;
                }
        }
    }

    // Grid lines on whole pixels, so that they stay one pixel wide.
    auto vertical = [&](double v, const Colour& c) {
        // A line one pixel wide centred on a half coordinate covers one column of pixels; on a
        // whole one it would be smeared over two.
        const double x = std::round(xs.toPixel(v)) + 0.5;
        setColour(cr, c);
        cairo_move_to(cr, x, plot.top);
        cairo_line_to(cr, x, plot.bottom);
        cairo_stroke(cr);
    };
    auto horizontal = [&](double v, const Colour& c) {
        const double y = std::round(ys.toPixel(v)) + 0.5;
        setColour(cr, c);
        cairo_move_to(cr, plot.left, y);
        cairo_line_to(cr, plot.right, y);
        cairo_stroke(cr);
    };
    cairo_set_line_width(cr, 1.0);
    // Minor lines first, so that the major ones stay unbroken where they cross.
    for (double v : xs.minor) vertical(v, kMinorGrid);
    for (double v : ys.minor) horizontal(v, kMinorGrid);
    for (double v : xs.labelled) vertical(v, kMajorGrid);
    for (double v : ys.labelled) horizontal(v, kMajorGrid);

    // The clip cuts off curves that leave the plot. It has to be undone before the frame and tick
    // labels, which lie outside it.
    cairo_save(cr);
    cairo_rectangle(cr, plot.left, plot.top, plot.right - plot.left, plot.bottom - plot.top);
    cairo_clip(cr);
    for (const Series& s : panel.series) drawSeries(cr, s, xs, ys);
    if (!entries.empty()) drawLegendBox(cr, entries, box, false);
    cairo_restore(cr);

    setColour(cr, kFrame);
    cairo_set_line_width(cr, 1.0);
    // Half a pixel outside the plot, so that the frame's line surrounds the area and does not
    // cover its edge.
    cairo_rectangle(cr, plot.left - 0.5, plot.top - 0.5, plot.right - plot.left + 1.0, plot.bottom - plot.top + 1.0);
    cairo_stroke(cr);

    setColour(cr, kText);
    if (!panel.title.empty()) {
        setFont(cr, kLegendSize, true);
        drawText(cr, panel.title, plot.left, plot.top - 7.0);
    }
    setFont(cr, kTickSize);
    // A logarithmic x axis is taken to be a frequency axis, and its labels are shortened with "k".
    const bool frequency = panel.x.logarithmic;
    for (double v : xs.labelled) drawText(cr, formatTick(v, frequency), xs.toPixel(v), plot.bottom + 20.0, 0.5);
    for (double v : ys.labelled) drawText(cr, formatTick(v, false), plot.left - 8.0, ys.toPixel(v) + 5.0, 1.0);
    if (compact) return;
    setFont(cr, kLabelSize);
    drawText(cr, panel.x.label, (plot.left + plot.right) / 2, plot.bottom + 44.0, 0.5);
    cairo_save(cr);
    // The origin moves to the place of the label and is then turned, so that drawing at (0, 0)
    // centres the text beside the plot, reading upwards.
    cairo_translate(cr, 28.0, (plot.top + plot.bottom) / 2);
    cairo_rotate(cr, -std::numbers::pi / 2);
    drawText(cr, panel.y.label, 0.0, 0.0, 0.5);
    cairo_restore(cr);
}

// The axis labels of a grid of panels, once: x under the grid, y at its left.
void drawGridLabels(cairo_t* cr, const Panel& first, double top, double bottom) {
    setColour(cr, kText);
    setFont(cr, kLabelSize);
    // The first panel's axis labels stand for the whole grid.
    drawText(cr, first.x.label, (kGridLeft + kWidth - kRight) / 2, bottom + 18.0, 0.5);
    cairo_save(cr);
    cairo_translate(cr, 24.0, (top + bottom) / 2);
    cairo_rotate(cr, -std::numbers::pi / 2);
    drawText(cr, first.y.label, 0.0, 0.0, 0.5);
    cairo_restore(cr);
}

void drawAll(cairo_t* cr, const Figure& figure) {
    // Paints the whole page white first; a new image surface would otherwise start out black.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    setColour(cr, kText);
    setFont(cr, kTitleSize, true);
    drawText(cr, figure.title, kLeft, 32.0);
    setFont(cr, kSubtitleSize);
    drawText(cr, figure.subtitle, kLeft, 56.0);
    // The figure's legend beside the title where the title and subtitle
    // leave room, else under the panels, right of the x axis label.
    double gridBelow = kGridBelow;
    if (!figure.legend.empty()) {
        const Extent size = legendExtent(cr, figure.legend, true);
        setFont(cr, kTitleSize, true);
        double heading = textWidth(cr, figure.title);
        setFont(cr, kSubtitleSize);
        heading = std::max(heading, textWidth(cr, figure.subtitle));
        const double right = kWidth - kRight, left = right - size.width;
        // Needs 20 pixels between heading and legend. A legend 400 wide begins at 772, so title
        // and subtitle may be up to 660 wide.
        if (kLeft + heading + 20.0 <= left) {
            drawLegendBox(cr, figure.legend, {left, 14.0, right, 14.0 + size.height}, true);
        } else {
            // Read by the grid layout below. A legend 35 high reserves 47: the grid ends at 653
            // and the box runs from 659 to 694.
            gridBelow = size.height + 12.0;
            drawLegendBox(cr, figure.legend, {left, kHeight - 6.0 - size.height, right, kHeight - 6.0}, true);
        }
    }
    const std::size_t count = figure.panels.size();
    if (figure.columns > 1 && count > 0) {
        const std::size_t columns = static_cast<std::size_t>(figure.columns);
        // Rounds up, so that 7 panels in 3 columns get 3 rows, the last one partly empty.
        const std::size_t rows = (count + columns - 1) / columns;
        const double top = kPanelsTop, bottom = kHeight - gridBelow;
        const double width = (kWidth - kRight - kGridLeft) / static_cast<double>(columns);
        const double height = (bottom - top) / static_cast<double>(rows);
        for (std::size_t i = 0; i < count; ++i) {
            const double left = kGridLeft + width * static_cast<double>(i % columns);
            const double cellTop = top + height * static_cast<double>(i / columns);
            // Leaves room in the cell for tick labels at the left and below and for the title
            // above. Whole pixels keep the frame sharp: in 3 columns the second plot runs from 465
            // to 781.
            const Rect plot = {std::round(left + 48.0), std::round(cellTop + 26.0), std::round(left + width - 14.0),
                               std::round(cellTop + height - 28.0)};
            drawPanel(cr, figure.panels[i], plot, true);
        }
        drawGridLabels(cr, figure.panels.front(), top, bottom);
        return;
    }
    // Panels share the height below the headings equally, two of them getting 311 each. A figure
    // without panels counts as one here, to avoid dividing by zero, and shows only its headings.
    const double each = (kHeight - kPanelsTop) / static_cast<double>(std::max<std::size_t>(count, 1));
    for (std::size_t i = 0; i < count; ++i) {
        const double top = kPanelsTop + each * static_cast<double>(i), bottom = top + each;
        const double titled = figure.panels[i].title.empty() ? 0.0 : 18.0;
        drawPanel(cr, figure.panels[i], {kLeft, top + kAbovePlot + titled, kWidth - kRight, bottom - kBelowPlot}, false);
    }
}

// Where cairo's output goes: the file, with the first failure kept to be
// reported once cairo has finished (no exception may cross cairo's C code).
struct Sink {
    // Not owned; the file must outlive the surface that writes through this.
    render::AtomicFile* file;
    std::optional<std::string> error;
};

cairo_status_t writeToSink(void* closure, const unsigned char* data, unsigned int length) {
    auto* sink = static_cast<Sink*>(closure);
    // After one failure all further data is refused, so the first message is the one kept.
    if (sink->error) return CAIRO_STATUS_WRITE_ERROR;
    try {
        sink->file->write(data, length);
        return CAIRO_STATUS_SUCCESS;
    } catch (const std::exception& e) {
        sink->error = e.what();
        return CAIRO_STATUS_WRITE_ERROR;
    }
}

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

}  // namespace

void drawFigure(const Figure& figure, OutputKind kind, render::AtomicFile& file) {
    // Declared before the surface so that it is destroyed after it: a stream surface may still
    // write through the sink while it is being destroyed.
    Sink sink{&file, std::nullopt};
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface;
    switch (kind) {
        // Drawn in memory; nothing reaches the file until the PNG is encoded after drawing.
        case OutputKind::Png: surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight)); break;
        case OutputKind::Svg:
            surface.reset(cairo_svg_surface_create_for_stream(writeToSink, &sink, kWidth, kHeight));
            break;
        case OutputKind::Pdf:
            surface.reset(cairo_pdf_surface_create_for_stream(writeToSink, &sink, kWidth, kHeight));
            cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, figure.title.c_str());
            cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "ferrowind-analyze");
            break;
        case OutputKind::Csv: throw RenderError("a CSV file holds no plot");
    }
    // A write the file refused already names it (AtomicFile::write).
    auto failed = [&](cairo_status_t status) {
        // The message kept in the sink says more than cairo's status, which is only a general
        // write error in that case.
        return sink.error ? RenderError(*sink.error)
                          : RenderError("cannot write " + inQuotes(file.target()) + ": cairo: " +
                                        cairo_status_to_string(status));
    };
    // cairo reports a failed creation through the status of the surface it returns, not through a
    // null pointer.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw failed(cairo_surface_status(surface.get()));
    {
        // The inner scope releases the context before the surface is encoded or finished.
        std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
        drawAll(cr.get(), figure);
        // An error stays set in a cairo context and later calls do nothing, so one check after all
        // the drawing is enough.
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) throw failed(cairo_status(cr.get()));
    }
    if (kind == OutputKind::Png) {
        const cairo_status_t status = cairo_surface_write_to_png_stream(surface.get(), writeToSink, &sink);
        if (status != CAIRO_STATUS_SUCCESS || sink.error) throw failed(status);
    } else {
        // Finishing writes what is left of the SVG or PDF. Left to the surface's destructor, a
        // failure at this point would go unreported.
        cairo_surface_finish(surface.get());
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS || sink.error)
            throw failed(cairo_surface_status(surface.get()));
    }
}

}  // namespace ferrowind::analyze
