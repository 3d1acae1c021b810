// The Canvas on cairo: logical units scaled by the window's scale factor.
#pragma once

#include <cairo.h>

#include "editor/canvas.h"

namespace ferrowind::editor {

// Forwards each call to cairo under a matrix scaled by scale_. Colour, font, clip and line width
// live in the context, not here, so the context must outlive this object.
class CairoCanvas final : public Canvas {
public:
    // Draws on 'cr' (not owned), 'scale' device pixels a logical unit.
    CairoCanvas(cairo_t* cr, double scale);

    void clip(const Rect* areas, int count) override;
    void unclip() override;
    void pushClip(const Rect& area) override;
    void popClip() override;
    void fillRect(const Rect& r, Colour c) override;
    void fillRoundedRect(const Rect& r, double radius, Colour c) override;
    void strokeRoundedRect(const Rect& r, double radius, Colour c, double width) override;
    void fillVerticalGradient(const Rect& r, Colour top, Colour bottom) override;
    void line(Point a, Point b, Colour c, double width, double dash) override;
    void polyline(const Point* points, int count, Colour c, double width) override;
    void fillPolygon(const Point* points, int count, Colour c) override;
    void fillCircle(Point centre, double radius, Colour c) override;
    void text(std::string_view text, const Rect& box, Align align, const Font& font, Colour c) override;
    double textWidth(std::string_view text, const Font& font) override;

private:
    void colour(Colour c);
    // Adds the outline to the current path without painting it; the caller fills or strokes it
    // next.
    void roundedPath(const Rect& r, double radius);
    // Must run before a text is measured or shown, since cairo uses the font last selected.
    void font(const Font& f);

    cairo_t* cr_;
    // Already in the matrix; kept for rounding to whole device pixels.
    double scale_;
};

}  // namespace ferrowind::editor
