// The Canvas on GDI+ (its flat interface, gdiplus.dll, on every Windows
// since XP): logical units scaled by the window's scale factor, drawn
// anti-aliased into the window's image. [editor thread]
#pragma once

#include <cstdint>

#include "editor/canvas.h"

namespace ferrowind::editor {

// The fonts a window's canvases draw with, made once per window: creating a
// GDI+ font costs more than drawing with it. [editor thread]
class GdiplusFonts {
public:
    GdiplusFonts();
    ~GdiplusFonts();
    GdiplusFonts(const GdiplusFonts&) = delete;
    GdiplusFonts& operator=(const GdiplusFonts&) = delete;

    struct Face {
        void* font = nullptr;   // GpFont*
        double ascent = 0.0;    // logical units above the baseline
        double descent = 0.0;   // and below it
    };
    // The face for 'f' (made on first use); its font is null if none could be made.
    const Face& face(const Font& f);

private:
    void* families_[2] = {};  // GpFontFamily*: sans, monospace
    static constexpr int kMostFaces = 16;
    struct Entry {
        Font font;
        Face face;
    } entries_[kMostFaces];
    int count_ = 0;
};

class GdiplusCanvas final : public Canvas {
public:
    // Draws with 'graphics' (a GpGraphics*, not owned), 'scale' device
    // pixels a logical unit, with the window's fonts.
    GdiplusCanvas(void* graphics, double scale, GdiplusFonts& fonts);
    ~GdiplusCanvas() override;
    GdiplusCanvas(const GdiplusCanvas&) = delete;
    GdiplusCanvas& operator=(const GdiplusCanvas&) = delete;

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
    // GDI+ rasterises a shape whole before it clips it: what lies outside
    // the clip is not drawn at all, and fills are cut to the clip's bounds
    // first, which is the same picture for a fraction of the work.
    bool visible(const Rect& bounds) const;
    Rect cut(const Rect& r) const;

    static constexpr int kMostSaved = 8;
    void* g_;
    double scale_;
    GdiplusFonts& fonts_;
    void* format_ = nullptr;  // GpStringFormat*: typographic, so that widths are advances
    unsigned saved_[kMostSaved] = {};
    int savedCount_ = 0;
    // The clip, when clipped_: its areas, each narrowed by the pushed clips.
    static constexpr int kMostAreas = 8;
    bool clipped_ = false;
    Rect areas_[kMostAreas];
    int areaCount_ = 0;
    Rect savedAreas_[kMostSaved][kMostAreas];
    int savedAreaCount_[kMostSaved] = {};
    bool savedClipped_[kMostSaved] = {};
};

}  // namespace ferrowind::editor
