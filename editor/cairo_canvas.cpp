/*
 * Turns the editor's drawing calls into cairo operations on one borrowed context. The constructor
 * puts the scale into the context's matrix, so the methods pass logical coordinates through and
 * use scale_ themselves only to snap positions to device pixels. Each drawing method sets its own
 * source before it paints, and the next one starts with an empty path because cairo's fill, stroke
 * and clip consume the current one. Text is copied into a terminated buffer, and its font is
 * selected anew for measuring and for drawing.
 */
#include "editor/cairo_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ferrowind::editor {

namespace {

// cairo takes terminated strings; labels are short, so a fixed buffer
// spares an allocation per text.
struct Terminated {
    char text[128];
    explicit Terminated(std::string_view s) {
        // One byte is kept for the terminator: a view of 200 bytes is cut to 127, a shorter one is
        // copied whole.
        const std::size_t n = std::min(s.size(), sizeof text - 1);
        std::memcpy(text, s.data(), n);
        text[n] = 0;
    }
};

}  // namespace

CairoCanvas::CairoCanvas(cairo_t* cr, double scale) : cr_(cr), scale_(scale) {
    // The identity comes first so that the scale replaces the matrix the context had instead of
    // multiplying it.
    cairo_identity_matrix(cr_);
    cairo_scale(cr_, scale_, scale_);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_set_font_options(cr_, options);
    // cairo_set_font_options copies the options, so they are released here.
    cairo_font_options_destroy(options);
}

void CairoCanvas::colour(Colour c) { cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a); }

void CairoCanvas::clip(const Rect* areas, int count) {
    // The old clip has to go first, since cairo_clip only ever narrows the region it finds.
    cairo_reset_clip(cr_);
    cairo_new_path(cr_);
    // Whole device pixels, so that the clip's edges are not blended.
    for (int i = 0; i < count; ++i) {
        // At a scale of 1.5 an edge at 3 is device pixel 4.5 and moves out to 4; a right edge at 7
        // is 10.5 and moves out to 11.
        const double x0 = std::floor(areas[i].x * scale_) / scale_, y0 = std::floor(areas[i].y * scale_) / scale_;
        const double x1 = std::ceil(areas[i].right() * scale_) / scale_, y1 = std::ceil(areas[i].bottom() * scale_) / scale_;
        cairo_rectangle(cr_, x0, y0, x1 - x0, y1 - y0);
    }
    cairo_clip(cr_);
}

void CairoCanvas::unclip() { cairo_reset_clip(cr_); }

void CairoCanvas::pushClip(const Rect& area) {
    // Saves the whole graphics state, so popClip also takes back a font, line width or source set
    // in between. Each push needs its pop.
    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, area.x, area.y, area.width, area.height);
    cairo_clip(cr_);
}

void CairoCanvas::popClip() { cairo_restore(cr_); }

void CairoCanvas::fillRect(const Rect& r, Colour c) {
    colour(c);
    cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
    cairo_fill(cr_);
}

void CairoCanvas::roundedPath(const Rect& r, double radius) {
    // Half the shorter side is the limit, or opposite corners would overlap: a radius of 8 in a 34
    // by 14 box becomes 7.
    const double rad = std::min({radius, r.width / 2.0, r.height / 2.0});
    // Without a new sub-path, cairo would draw a line from any current point to the first arc. The
    // arcs run clockwise from the top right, and cairo_arc joins each to the one before with a
    // straight side.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, r.right() - rad, r.y + rad, rad, -M_PI / 2.0, 0.0);
    cairo_arc(cr_, r.right() - rad, r.bottom() - rad, rad, 0.0, M_PI / 2.0);
    cairo_arc(cr_, r.x + rad, r.bottom() - rad, rad, M_PI / 2.0, M_PI);
    cairo_arc(cr_, r.x + rad, r.y + rad, rad, M_PI, 1.5 * M_PI);
    cairo_close_path(cr_);
}

void CairoCanvas::fillRoundedRect(const Rect& r, double radius, Colour c) {
    colour(c);
    roundedPath(r, radius);
    cairo_fill(cr_);
}

void CairoCanvas::strokeRoundedRect(const Rect& r, double radius, Colour c, double width) {
    colour(c);
    // Half a line in, so that the stroke stays within the rectangle.
    roundedPath(r.inset(width / 2.0), radius);
    cairo_set_line_width(cr_, width);
    cairo_stroke(cr_);
}

void CairoCanvas::fillVerticalGradient(const Rect& r, Colour top, Colour bottom) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0.0, r.y, 0.0, r.bottom());
    cairo_pattern_add_color_stop_rgba(p, 0.0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(p, 1.0, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(cr_, p);
    cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
    cairo_fill(cr_);
    // The context holds its own reference to the pattern, so this one can be dropped.
    cairo_pattern_destroy(p);
}

void CairoCanvas::line(Point a, Point b, Colour c, double width, double dash) {
    colour(c);
    cairo_set_line_width(cr_, width);
    if (dash > 0.0) cairo_set_dash(cr_, &dash, 1, 0.0);
    // Thin lines on the pixel grid at a scale of 1.
    const double offset = std::fmod(width * scale_, 2.0) == 1.0 ? 0.5 / scale_ : 0.0;
    // Only a level or upright line takes the half pixel, across its length. With width 1 at scale
    // 1, y = 10.3 floors to 10 and becomes 10.5, so the stroke covers row 10 alone.
    const bool vertical = a.x == b.x, horizontal = a.y == b.y;
    const double ox = vertical ? offset : 0.0, oy = horizontal ? offset : 0.0;
    cairo_move_to(cr_, std::floor(a.x * scale_) / scale_ + ox, std::floor(a.y * scale_) / scale_ + oy);
    cairo_line_to(cr_, std::floor(b.x * scale_) / scale_ + ox, std::floor(b.y * scale_) / scale_ + oy);
    cairo_stroke(cr_);
    // The dash stays in the context, so it is cleared to keep later strokes solid.
    if (dash > 0.0) cairo_set_dash(cr_, nullptr, 0, 0.0);
}

void CairoCanvas::polyline(const Point* points, int count, Colour c, double width) {
    if (count < 2) return;
    colour(c);
    cairo_set_line_width(cr_, width);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr_, points[0].x, points[0].y);
    for (int i = 1; i < count; ++i) cairo_line_to(cr_, points[i].x, points[i].y);
    cairo_stroke(cr_);
}

void CairoCanvas::fillPolygon(const Point* points, int count, Colour c) {
    if (count < 3) return;
    colour(c);
    cairo_move_to(cr_, points[0].x, points[0].y);
    for (int i = 1; i < count; ++i) cairo_line_to(cr_, points[i].x, points[i].y);
    cairo_close_path(cr_);
    cairo_fill(cr_);
}

void CairoCanvas::fillCircle(Point centre, double radius, Colour c) {
    colour(c);
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, centre.x, centre.y, radius, 0.0, 2.0 * M_PI);
    cairo_fill(cr_);
}

void CairoCanvas::font(const Font& f) {
    cairo_select_font_face(cr_, f.monospace ? "DejaVu Sans Mono" : "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           f.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, f.size);
}

void CairoCanvas::text(std::string_view text, const Rect& box, Align align, const Font& f, Colour c) {
    const Terminated s(text);
    font(f);
    cairo_text_extents_t extents;
    cairo_text_extents(cr_, s.text, &extents);
    cairo_font_extents_t fe;
    cairo_font_extents(cr_, &fe);
    double x = box.x;
    if (align == Align::centre) x = box.centreX() - extents.x_advance / 2.0;
    else if (align == Align::right) x = box.right() - extents.x_advance;
    // The baseline comes from the font's extents, not the text's, so it does not shift with the
    // letters. With a centre of 20, ascent 11 and descent 3 it is 24, and the line spans 13 to 27.
    const double y = box.centreY() + (fe.ascent - fe.descent) / 2.0;
    colour(c);
    cairo_move_to(cr_, std::round(x * scale_) / scale_, std::round(y * scale_) / scale_);
    cairo_show_text(cr_, s.text);
}

double CairoCanvas::textWidth(std::string_view text, const Font& f) {
    const Terminated s(text);
    font(f);
    cairo_text_extents_t extents;
    cairo_text_extents(cr_, s.text, &extents);
    // The advance, not the inked width, so that a following text can start right after it.
    return extents.x_advance;
}

}  // namespace ferrowind::editor
