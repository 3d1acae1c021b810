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

void setColour(cairo_t* cr, const Colour& c, double alpha = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void setFont(cairo_t* cr, double size, bool bold = false) {
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

double textWidth(cairo_t* cr, const std::string& text) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    return e.x_advance;
}

// Text at (x, y) with its baseline at y, aligned left (0), centred (0.5) or right (1).
void drawText(cairo_t* cr, const std::string& text, double x, double y, double align = 0.0) {
    cairo_move_to(cr, x - align * textWidth(cr, text), y);
    cairo_show_text(cr, text.c_str());
}

std::string formatTick(double value, bool frequency) {
    char text[32];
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

    double transform(double v) const { return logarithmic ? std::log10(v) : v; }
    double toPixel(double v) const {
        return start + (transform(v) - transform(low)) / (transform(high) - transform(low)) * (end - start);
    }
};

double niceStep(double span) {
    const double raw = span / 7.0;
    const double decade = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * decade >= raw) return m * decade;
    return 10.0 * decade;
}

Scale linearScale(double low, double high, bool fromData) {
    Scale s;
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
        step = niceStep(high - low);
        low = std::floor(low / step + 1e-9) * step;
        high = std::ceil(high / step - 1e-9) * step;
    }
    s.low = low;
    s.high = high;
    for (double t = std::ceil(low / step - 1e-9) * step; t <= high + step * 1e-9; t += step) s.labelled.push_back(t);
    return s;
}

Scale logScale(double low, double high) {
    Scale s;
    s.logarithmic = true;
    s.low = low;
    s.high = high;
    for (double decade = std::pow(10.0, std::floor(std::log10(low))); decade <= high; decade *= 10.0)
        for (int m = 1; m <= 9; ++m) {
            const double v = m * decade;
            if (v < low * (1 - 1e-9) || v > high * (1 + 1e-9)) continue;
            if (m == 1 || m == 2 || m == 5) s.labelled.push_back(v);
            else s.minor.push_back(v);
        }
    return s;
}

Scale scaleFor(const Axis& axis, const Panel& panel, bool vertical) {
    if (!std::isnan(axis.low) && !std::isnan(axis.high))
        return axis.logarithmic ? logScale(axis.low, axis.high) : linearScale(axis.low, axis.high, false);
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
    low = std::max(low, high - axis.deepest);
    if (high - low < axis.narrowest) {
        const double middle = (low + high) / 2;
        low = middle - axis.narrowest / 2;
        high = middle + axis.narrowest / 2;
    }
    return linearScale(low, high, true);
}

struct Rect {
    double left, top, right, bottom;
    bool contains(double x, double y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

void setDash(cairo_t* cr, LineStyle style, double width) {
    if (style == LineStyle::Dashed) {
        const double d[] = {4.0 * width, 2.5 * width};
        cairo_set_dash(cr, d, 2, 0.0);
    } else if (style == LineStyle::Dotted) {
        const double d[] = {0.01, 2.0 * width};
        cairo_set_dash(cr, d, 2, 0.0);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    } else {
        cairo_set_dash(cr, nullptr, 0, 0.0);
    }
}

const Colour& colourOf(int index) { return index < 0 ? kText : kPalette[static_cast<std::size_t>(index) % kPaletteSize]; }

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
            cairo_new_sub_path(cr);
            cairo_arc(cr, x, y, 4.0, 0.0, 2.0 * std::numbers::pi);
            cairo_fill(cr);
            if (s.numbered) {
                setColour(cr, kText);
                setFont(cr, kTickSize - 1.0);
                drawText(cr, std::to_string(i + 1), x, y - 9.0, 0.5);
            }
        }
    }
}

std::vector<LegendEntry> legendOf(const Panel& panel) {
    std::vector<LegendEntry> entries = panel.legend;
    if (entries.empty())
        for (const Series& s : panel.series)
            if (!s.label.empty()) entries.push_back({s.label, s.colour, s.style, s.markers, false});
    for (const std::string& note : panel.notes) entries.push_back({note, -1, LineStyle::None, false, true});
    return entries;
}

void drawLegend(cairo_t* cr, const Panel& panel, const Rect& plot, const Scale& xs, const Scale& ys) {
    const std::vector<LegendEntry> entries = legendOf(panel);
    if (entries.empty()) return;
    constexpr double kRow = 21.0, kSample = 30.0, kPad = 9.0;
    setFont(cr, kLegendSize);
    double textSpan = 0.0;
    for (const auto& e : entries) textSpan = std::max(textSpan, textWidth(cr, e.label));
    const double width = kPad * 2 + kSample + 8.0 + textSpan;
    const double height = kPad * 2 + kRow * static_cast<double>(entries.size()) - 4.0;

    // The corner where the box hides the fewest points of the curves.
    const Rect corners[] = {
        {plot.right - 10 - width, plot.top + 10, plot.right - 10, plot.top + 10 + height},
        {plot.left + 10, plot.top + 10, plot.left + 10 + width, plot.top + 10 + height},
        {plot.right - 10 - width, plot.bottom - 10 - height, plot.right - 10, plot.bottom - 10},
        {plot.left + 10, plot.bottom - 10 - height, plot.left + 10 + width, plot.bottom - 10},
    };
    const Rect* best = &corners[0];
    std::size_t fewest = SIZE_MAX;
    for (const Rect& r : corners) {
        std::size_t hidden = 0;
        for (const Series& s : panel.series)
            for (std::size_t i = 0; i < s.x.size(); ++i)
                if (std::isfinite(s.y[i]) && r.contains(xs.toPixel(s.x[i]), ys.toPixel(s.y[i]))) ++hidden;
        if (hidden < fewest) {
            fewest = hidden;
            best = &r;
        }
    }
    const Rect& box = *best;
    cairo_rectangle(cr, box.left, box.top, box.right - box.left, box.bottom - box.top);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.92);
    cairo_fill_preserve(cr);
    setColour(cr, kLegendBorder);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);

    double y = box.top + kPad + 12.0;
    for (const auto& e : entries) {
        const double sampleLeft = box.left + kPad;
        if (!e.note) {
            const Colour& colour = colourOf(e.colour);
            cairo_save(cr);
            setColour(cr, colour);
            if (e.style != LineStyle::None) {
                cairo_set_line_width(cr, 2.5);
                setDash(cr, e.style, 2.5);
                cairo_move_to(cr, sampleLeft, y - 5.0);
                cairo_line_to(cr, sampleLeft + kSample, y - 5.0);
                cairo_stroke(cr);
            }
            if (e.markers) {
                cairo_new_sub_path(cr);
                cairo_arc(cr, sampleLeft + kSample / 2, y - 5.0, 4.0, 0.0, 2.0 * std::numbers::pi);
                cairo_fill(cr);
            }
            cairo_restore(cr);
        }
        setColour(cr, kText);
        setFont(cr, kLegendSize);
        drawText(cr, e.label, e.note ? sampleLeft : sampleLeft + kSample + 8.0, y);
        y += kRow;
    }
}

void drawPanel(cairo_t* cr, const Panel& panel, double top, double bottom) {
    const Rect plot = {kLeft, top + kAbovePlot, kWidth - kRight, bottom - kBelowPlot};
    Scale xs = scaleFor(panel.x, panel, false);
    Scale ys = scaleFor(panel.y, panel, true);
    xs.start = plot.left;
    xs.end = plot.right;
    ys.start = plot.bottom;
    ys.end = plot.top;

    // Grid lines on whole pixels, so that they stay one pixel wide.
    auto vertical = [&](double v, const Colour& c) {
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
    for (double v : xs.minor) vertical(v, kMinorGrid);
    for (double v : ys.minor) horizontal(v, kMinorGrid);
    for (double v : xs.labelled) vertical(v, kMajorGrid);
    for (double v : ys.labelled) horizontal(v, kMajorGrid);

    cairo_save(cr);
    cairo_rectangle(cr, plot.left, plot.top, plot.right - plot.left, plot.bottom - plot.top);
    cairo_clip(cr);
    for (const Series& s : panel.series) drawSeries(cr, s, xs, ys);
    drawLegend(cr, panel, plot, xs, ys);
    cairo_restore(cr);

    setColour(cr, kFrame);
    cairo_set_line_width(cr, 1.0);
    cairo_rectangle(cr, plot.left - 0.5, plot.top - 0.5, plot.right - plot.left + 1.0, plot.bottom - plot.top + 1.0);
    cairo_stroke(cr);

    setColour(cr, kText);
    setFont(cr, kTickSize);
    const bool frequency = panel.x.logarithmic;
    for (double v : xs.labelled) drawText(cr, formatTick(v, frequency), xs.toPixel(v), plot.bottom + 20.0, 0.5);
    for (double v : ys.labelled) drawText(cr, formatTick(v, false), plot.left - 8.0, ys.toPixel(v) + 5.0, 1.0);
    setFont(cr, kLabelSize);
    drawText(cr, panel.x.label, (plot.left + plot.right) / 2, plot.bottom + 44.0, 0.5);
    cairo_save(cr);
    cairo_translate(cr, 28.0, (plot.top + plot.bottom) / 2);
    cairo_rotate(cr, -std::numbers::pi / 2);
    drawText(cr, panel.y.label, 0.0, 0.0, 0.5);
    cairo_restore(cr);
}

void drawAll(cairo_t* cr, const Figure& figure) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    setColour(cr, kText);
    setFont(cr, kTitleSize, true);
    drawText(cr, figure.title, kLeft, 32.0);
    setFont(cr, kSubtitleSize);
    drawText(cr, figure.subtitle, kLeft, 56.0);
    const double each = (kHeight - kPanelsTop) / static_cast<double>(std::max<std::size_t>(figure.panels.size(), 1));
    for (std::size_t i = 0; i < figure.panels.size(); ++i)
        drawPanel(cr, figure.panels[i], kPanelsTop + each * static_cast<double>(i), kPanelsTop + each * static_cast<double>(i + 1));
}

// Where cairo's output goes: the file, with the first failure kept to be
// reported once cairo has finished (no exception may cross cairo's C code).
struct Sink {
    render::AtomicFile* file;
    std::optional<std::string> error;
};

cairo_status_t writeToSink(void* closure, const unsigned char* data, unsigned int length) {
    auto* sink = static_cast<Sink*>(closure);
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
    Sink sink{&file, std::nullopt};
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface;
    switch (kind) {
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
        return sink.error ? RenderError(*sink.error)
                          : RenderError("cannot write " + inQuotes(file.target()) + ": cairo: " +
                                        cairo_status_to_string(status));
    };
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw failed(cairo_surface_status(surface.get()));
    {
        std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
        drawAll(cr.get(), figure);
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) throw failed(cairo_status(cr.get()));
    }
    if (kind == OutputKind::Png) {
        const cairo_status_t status = cairo_surface_write_to_png_stream(surface.get(), writeToSink, &sink);
        if (status != CAIRO_STATUS_SUCCESS || sink.error) throw failed(status);
    } else {
        cairo_surface_finish(surface.get());
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS || sink.error)
            throw failed(cairo_surface_status(surface.get()));
    }
}

}  // namespace ferrowind::analyze
