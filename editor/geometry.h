// Points, rectangles and colours of the editor's layout, in logical units
// (pixels at a scale of 1); the window back-end multiplies by its scale.
#pragma once

namespace ferrowind::editor {

struct Point {
    double x = 0.0, y = 0.0;
};

struct Rect {
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0;

    double right() const { return x + width; }
    double bottom() const { return y + height; }
    double centreX() const { return x + width / 2.0; }
    double centreY() const { return y + height / 2.0; }
    bool contains(Point p) const { return p.x >= x && p.x < right() && p.y >= y && p.y < bottom(); }
    bool intersects(const Rect& o) const {
        return x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
    }
    Rect inset(double d) const { return {x + d, y + d, width - 2 * d, height - 2 * d}; }
};

struct Colour {
    double r = 0.0, g = 0.0, b = 0.0, a = 1.0;
};

constexpr Colour rgb(unsigned hex, double alpha = 1.0) {
    return {((hex >> 16) & 0xff) / 255.0, ((hex >> 8) & 0xff) / 255.0, (hex & 0xff) / 255.0, alpha};
}

}  // namespace ferrowind::editor
