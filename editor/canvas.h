// What the editor draws with: shapes and text in logical units. The window
// back-end implements it on its graphics library (cairo on X11) and scales
// it to the screen, so that the drawing itself is written once.
#pragma once

#include <string_view>

#include "editor/geometry.h"

namespace ferrowind::editor {

enum class Align { left, centre, right };

struct Font {
    double size = 12.0;  // logical units
    bool bold = false;
    bool monospace = false;
};

class Canvas {
public:
    virtual ~Canvas() = default;

    // Drawing is limited to the union of 'areas' until the next clip or unclip.
    virtual void clip(const Rect* areas, int count) = 0;
    virtual void unclip() = 0;
    // Narrows the clip to 'area' as well, until the matching popClip.
    virtual void pushClip(const Rect& area) = 0;
    virtual void popClip() = 0;

    virtual void fillRect(const Rect& r, Colour c) = 0;
    virtual void fillRoundedRect(const Rect& r, double radius, Colour c) = 0;
    virtual void strokeRoundedRect(const Rect& r, double radius, Colour c, double width) = 0;
    virtual void fillVerticalGradient(const Rect& r, Colour top, Colour bottom) = 0;
    virtual void line(Point a, Point b, Colour c, double width, double dash = 0.0) = 0;
    virtual void polyline(const Point* points, int count, Colour c, double width) = 0;
    virtual void fillPolygon(const Point* points, int count, Colour c) = 0;
    virtual void fillCircle(Point centre, double radius, Colour c) = 0;

    // 'text' in 'box', centred vertically and aligned horizontally.
    virtual void text(std::string_view text, const Rect& box, Align align, const Font& font, Colour c) = 0;
    virtual double textWidth(std::string_view text, const Font& font) = 0;
};

}  // namespace ferrowind::editor
