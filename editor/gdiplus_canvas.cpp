/*
 * Renders rectangles, paths, lines and text by turning logical coordinates into calls on a
 * borrowed GDI+ graphics object, whose world transform does the scaling. A drawing call tests its
 * bounds against the clip areas the canvas keeps for itself, makes a brush or pen that lives for
 * that call, and leaves the final trimming to GDI+'s own clip. The clip methods must therefore
 * change both clips together. Text goes through a font cache held by reference, which has to
 * outlive the canvas. GDI+ must be started before these objects are made and shut down after they
 * are gone.
 */
#include "editor/gdiplus_canvas.h"

#include <windows.h>
#include <gdiplus.h>

#include <algorithm>
#include <cmath>

namespace ferrowind::editor {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// Components are clamped before packing, as an oversized one would spill into its neighbour's
// bits: 0.5 gives 127.5 and rounds to 128, 1.2 gives 255. Alpha takes the top byte, then red,
// green and blue.
ARGB argb(Colour c) {
    const auto channel = [](double v) { return static_cast<ARGB>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return channel(c.a) << 24 | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

REAL real(double v) { return static_cast<REAL>(v); }

// GDI+ takes UTF-16; labels are short, so a fixed buffer spares an
// allocation per text.
struct Wide {
    WCHAR text[128];
    int length = 0;
    explicit Wide(std::string_view s) {
        // UTF-8 never needs more UTF-16 units than it has bytes, so 127 bytes fit with a place
        // left for the terminator; the rest of a longer text is dropped.
        const int n = static_cast<int>(std::min<std::size_t>(s.size(), 127));
        // MultiByteToWideChar treats a length of zero as an error, hence the test. A failed
        // conversion returns 0, which leaves an empty string.
        length = n > 0 ? MultiByteToWideChar(CP_UTF8, 0, s.data(), n, text, 127) : 0;
        text[length] = 0;
    }
};

// Owns one GDI+ brush; copying is deleted because two owners would delete the same handle. If
// creation fails the handle stays null, GDI+ refuses the fill and nothing is drawn.
class SolidBrush {
public:
    explicit SolidBrush(Colour c) { GdipCreateSolidFill(argb(c), &brush_); }
    ~SolidBrush() {
        if (brush_) GdipDeleteBrush(brush_);
    }
    SolidBrush(const SolidBrush&) = delete;
    SolidBrush& operator=(const SolidBrush&) = delete;
    GpBrush* get() const { return brush_; }

private:
    GpSolidFill* brush_ = nullptr;
};

class Pen {
public:
    // UnitWorld puts the width under the world transform like the coordinates: a width of 2 at a
    // scale of 1.5 is 3 device pixels.
    Pen(Colour c, double width) { GdipCreatePen1(argb(c), real(width), UnitWorld, &pen_); }
    ~Pen() {
        if (pen_) GdipDeletePen(pen_);
    }
    Pen(const Pen&) = delete;
    Pen& operator=(const Pen&) = delete;
    GpPen* get() const { return pen_; }

private:
    GpPen* pen_ = nullptr;
};

class Path {
public:
    Path() { GdipCreatePath(FillModeWinding, &path_); }
    ~Path() {
        if (path_) GdipDeletePath(path_);
    }
    Path(const Path&) = delete;
    Path& operator=(const Path&) = delete;
    GpPath* get() const { return path_; }

    // A rectangle with quarter circles of 'radius' for corners.
    void roundedRect(const Rect& r, double radius) {
        // The radius is held to half the shorter side so that opposite arcs cannot overlap: a 100
        // by 20 rectangle asked for 15 gets 10, and its ends become half circles.
        const double rad = std::min({radius, r.width / 2.0, r.height / 2.0});
        if (!(rad > 0.0)) {
            GdipAddPathRectangle(path_, real(r.x), real(r.y), real(r.width), real(r.height));
            return;
        }
        const REAL d = real(2.0 * rad);
        // Angles run clockwise from the x axis, so the arcs go top right, bottom right, bottom
        // left, top left. GDI+ joins each arc to the one before with a straight line, which makes
        // the sides; another order would cross them.
        GdipAddPathArc(path_, real(r.right() - 2.0 * rad), real(r.y), d, d, 270.0f, 90.0f);
        GdipAddPathArc(path_, real(r.right() - 2.0 * rad), real(r.bottom() - 2.0 * rad), d, d, 0.0f, 90.0f);
        GdipAddPathArc(path_, real(r.x), real(r.bottom() - 2.0 * rad), d, d, 90.0f, 90.0f);
        GdipAddPathArc(path_, real(r.x), real(r.y), d, d, 180.0f, 90.0f);
        GdipClosePathFigure(path_);
    }

private:
    GpPath* path_ = nullptr;
};

// Points in GDI+'s form, a bounded number at a time.
template <int N>
struct Points {
    GpPointF p[N];
    int count;
    // At most N points are taken; those after them are left out of the shape.
    Points(const Point* points, int n) : count(std::min(n, N)) {
        for (int i = 0; i < count; ++i) p[i] = {real(points[i].x), real(points[i].y)};
    }
};
constexpr int kMostPoints = 512;

GpGraphics* graphics(void* g) { return static_cast<GpGraphics*>(g); }

// Rectangles that do not meet give a width or height of zero, never a negative one, so callers can
// test for emptiness by size.
Rect intersection(const Rect& a, const Rect& b) {
    const double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const double x1 = std::min(a.right(), b.right()), y1 = std::min(a.bottom(), b.bottom());
    return {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
}

// Reads points[0] unconditionally, so count must be at least 1. The margin makes room for what is
// painted outside the points, such as half a line's width and its blended edge.
Rect boundsOf(const Point* points, int count, double margin) {
    double x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
    for (int i = 1; i < count; ++i) {
        x0 = std::min(x0, points[i].x);
        x1 = std::max(x1, points[i].x);
        y0 = std::min(y0, points[i].y);
        y1 = std::max(y1, points[i].y);
    }
    return {x0 - margin, y0 - margin, x1 - x0 + 2.0 * margin, y1 - y0 + 2.0 * margin};
}

}  // namespace

// Fonts: the ones the Linux editor draws with where the system has them
// (they are free, and a Windows machine may have installed them), else
// Windows' own user-interface and fixed-width faces.
GdiplusFonts::GdiplusFonts() {
    const wchar_t* const sans[] = {L"DejaVu Sans", L"Segoe UI", L"Tahoma", L"Arial"};
    const wchar_t* const mono[] = {L"DejaVu Sans Mono", L"Consolas", L"Lucida Console", L"Courier New"};
    const auto find = [](const wchar_t* const* names, std::size_t n, void*& family) {
        // The first name the system knows wins; once a family is set the loop ends, so the order
        // of the names is the order of preference.
        for (std::size_t i = 0; i < n && !family; ++i) {
            GpFontFamily* f = nullptr;
            if (GdipCreateFontFamilyFromName(names[i], nullptr, &f) == Ok) family = f;
        }
    };
    find(sans, std::size(sans), families_[0]);
    find(mono, std::size(mono), families_[1]);
    if (!families_[0]) {
        GpFontFamily* f = nullptr;
        // The generic family is cloned so that families_ holds an object of its own, which the
        // destructor can delete like a named one.
        if (GdipGetGenericFontFamilySansSerif(&f) == Ok) GdipCloneFontFamily(f, reinterpret_cast<GpFontFamily**>(&families_[0]));
    }
    if (!families_[1]) {
        GpFontFamily* f = nullptr;
        if (GdipGetGenericFontFamilyMonospace(&f) == Ok) GdipCloneFontFamily(f, reinterpret_cast<GpFontFamily**>(&families_[1]));
    }
}

GdiplusFonts::~GdiplusFonts() {
    for (int i = 0; i < count_; ++i)
        if (entries_[i].face.font) GdipDeleteFont(static_cast<GpFont*>(entries_[i].face.font));
    for (void* f : families_)
        if (f) GdipDeleteFontFamily(static_cast<GpFontFamily*>(f));
}

// Looks the font up by exact size, weight and kind, and makes it on a miss. The reference points
// into entries_, and a later miss on a full cache shifts the entries beneath it, so don't hold it
// across requests for other fonts. text() may keep its reference while textWidth() runs because
// both ask for the same font.
const GdiplusFonts::Face& GdiplusFonts::face(const Font& f) {
    for (int i = 0; i < count_; ++i) {
        const Font& e = entries_[i].font;
        if (e.size == f.size && e.bold == f.bold && e.monospace == f.monospace) return entries_[i].face;
    }
    // More kinds of text than a window draws: the oldest makes room.
    if (count_ == kMostFaces) {
        if (entries_[0].face.font) GdipDeleteFont(static_cast<GpFont*>(entries_[0].face.font));
        // Moving the rest down keeps the entries in order of creation, so index 0 is again the
        // oldest and the new face goes in at the end.
        std::move(entries_ + 1, entries_ + kMostFaces, entries_);
        --count_;
    }
    Entry& e = entries_[count_++];
    // The entry is stored before the font is made, so a font that cannot be made is remembered
    // with a null handle and not tried again at every draw.
    e = Entry{f, {}};
    auto* family = static_cast<GpFontFamily*>(families_[f.monospace ? 1 : 0]);
    if (!family) return e.face;
    const INT style = f.bold ? FontStyleBold : FontStyleRegular;
    GpFont* font = nullptr;
    // The size is in logical units because the world transform scales glyphs too: 12 at a scale of
    // 1.5 comes out as 18 device pixels.
    if (GdipCreateFont(family, real(f.size), style, UnitPixel, &font) != Ok) return e.face;
    UINT16 em = 0, ascent = 0, descent = 0;
    GdipGetEmHeight(family, style, &em);
    GdipGetCellAscent(family, style, &ascent);
    GdipGetCellDescent(family, style, &descent);
    e.face.font = font;
    // GDI+ gives these metrics in design units, em of them to the font size: an ascent of 1800
    // with an em of 2000 at size 10 is 9 units. The test avoids a division by zero if the em
    // height could not be read.
    if (em > 0) {
        e.face.ascent = f.size * ascent / em;
        e.face.descent = f.size * descent / em;
    }
    return e.face;
}

GdiplusCanvas::GdiplusCanvas(void* g, double scale, GdiplusFonts& fonts) : g_(g), scale_(scale), fonts_(fonts) {
    GpGraphics* gr = graphics(g_);
    // Without the reset, a second canvas on the same graphics would scale on top of the first: 1.5
    // twice would be 2.25.
    GdipResetWorldTransform(gr);
    GdipScaleWorldTransform(gr, real(scale_), real(scale_), MatrixOrderPrepend);
    GdipSetSmoothingMode(gr, SmoothingModeAntiAlias);
    // Pixel centres at half coordinates, as cairo has them, so that a
    // rectangle on whole units covers whole pixels.
    GdipSetPixelOffsetMode(gr, PixelOffsetModeHalf);
    GdipSetTextRenderingHint(gr, TextRenderingHintAntiAlias);
    GpStringFormat* typographic = nullptr;
    if (GdipStringFormatGetGenericTypographic(&typographic) == Ok) {
        GpStringFormat* format = nullptr;
        // The generic format is shared by its users in the process, so the flags are set on a
        // copy. Trailing spaces have to be measured, or a text ending in one would come out too
        // narrow. If this fails format_ stays null, which GDI+ takes as its default format.
        if (GdipCloneStringFormat(typographic, &format) == Ok) {
            GdipSetStringFormatFlags(format, StringFormatFlagsNoWrap | StringFormatFlagsMeasureTrailingSpaces |
                                                 StringFormatFlagsNoClip);
            format_ = format;
        }
    }
}

GdiplusCanvas::~GdiplusCanvas() {
    if (format_) GdipDeleteStringFormat(static_cast<GpStringFormat*>(format_));
}

// With a clip set but no areas in it, nothing is visible.
bool GdiplusCanvas::visible(const Rect& r) const {
    if (!clipped_) return true;
    for (int i = 0; i < areaCount_; ++i)
        if (r.intersects(areas_[i])) return true;
    return false;
}

Rect GdiplusCanvas::cut(const Rect& r) const {
    if (!clipped_) return r;
    // The bounds of what the clip leaves of 'r'.
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    // The first non-empty part sets the bounds and later ones widen them, so the zero starting
    // values never count. Areas spanning 0 to 10 and 20 to 30 leave of a rectangle from 5 to 25
    // its whole span, 5 to 25; GDI+'s clip keeps the gap unpainted. If nothing is left the result
    // has no size, which the fills test for.
    bool any = false;
    for (int i = 0; i < areaCount_; ++i) {
        const Rect part = intersection(r, areas_[i]);
        if (part.width <= 0.0 || part.height <= 0.0) continue;
        x0 = any ? std::min(x0, part.x) : part.x;
        y0 = any ? std::min(y0, part.y) : part.y;
        x1 = any ? std::max(x1, part.right()) : part.right();
        y1 = any ? std::max(y1, part.bottom()) : part.bottom();
        any = true;
    }
    return any ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
}

void GdiplusCanvas::clip(const Rect* areas, int count) {
    GpGraphics* gr = graphics(g_);
    // A new clip starts afresh: states saved by earlier pushes are forgotten, and a popClip for
    // one of them does nothing.
    savedCount_ = 0;
    // Starts from an empty region for the unions below to build on, so a count of zero lets
    // nothing be drawn.
    GdipSetClipRect(gr, 0, 0, 0, 0, CombineModeReplace);
    clipped_ = true;
    areaCount_ = 0;
    // Whole device pixels, so that the clip's edges are not blended.
    for (int i = 0; i < count; ++i) {
        // Rounds outwards, so no pixel the area touches is lost: at a scale of 1.5 an area from 1
        // to 3 covers device pixels 1.5 to 4.5 and is widened to 1 to 5. The kept copy uses the
        // same rounded edges, or visible() could reject what GDI+ would draw.
        const double x0 = std::floor(areas[i].x * scale_) / scale_, y0 = std::floor(areas[i].y * scale_) / scale_;
        const double x1 = std::ceil(areas[i].right() * scale_) / scale_, y1 = std::ceil(areas[i].bottom() * scale_) / scale_;
        GdipSetClipRect(gr, real(x0), real(y0), real(x1 - x0), real(y1 - y0), CombineModeUnion);
        if (areaCount_ < kMostAreas) areas_[areaCount_++] = {x0, y0, x1 - x0, y1 - y0};
        else clipped_ = false;  // more areas than kept: nothing is left out
    }
}

void GdiplusCanvas::unclip() {
    savedCount_ = 0;
    clipped_ = false;
    GdipResetClip(graphics(g_));
}

void GdiplusCanvas::pushClip(const Rect& area) {
    GpGraphics* gr = graphics(g_);
    GraphicsState state = 0;
    // Saved before the clip is narrowed, so that popClip brings back the clip as it was.
    GdipSaveGraphics(gr, &state);
    if (savedCount_ < kMostSaved) {
        saved_[savedCount_] = state;
        savedClipped_[savedCount_] = clipped_;
        savedAreaCount_[savedCount_] = areaCount_;
        std::copy(areas_, areas_ + areaCount_, savedAreas_[savedCount_]);
    }
    // Counted even when the state was not kept, so that every pop still pairs with its own push.
    ++savedCount_;
    GdipSetClipRect(gr, real(area.x), real(area.y), real(area.width), real(area.height), CombineModeIntersect);
    // Without a clip the area becomes the only one; otherwise each area is narrowed by it, and
    // those outside it stay in the list without size.
    if (!clipped_) {
        areas_[0] = area;
        areaCount_ = 1;
        clipped_ = true;
    } else {
        for (int i = 0; i < areaCount_; ++i) areas_[i] = intersection(areas_[i], area);
    }
}

void GdiplusCanvas::popClip() {
    if (savedCount_ == 0) return;
    --savedCount_;
    if (savedCount_ < kMostSaved) {
        GdipRestoreGraphics(graphics(g_), saved_[savedCount_]);
        clipped_ = savedClipped_[savedCount_];
        areaCount_ = savedAreaCount_[savedCount_];
        std::copy(savedAreas_[savedCount_], savedAreas_[savedCount_] + areaCount_, areas_);
    }
}

void GdiplusCanvas::fillRect(const Rect& r, Colour c) {
    const Rect part = cut(r);
    if (part.width <= 0.0 || part.height <= 0.0) return;
    const SolidBrush brush(c);
    GdipFillRectangle(graphics(g_), brush.get(), real(part.x), real(part.y), real(part.width), real(part.height));
}

void GdiplusCanvas::fillRoundedRect(const Rect& r, double radius, Colour c) {
    const Rect part = cut(r);
    if (part.width <= 0.0 || part.height <= 0.0) return;
    // Where the clip meets none of the corners, the shape is its rectangle.
    const double rad = std::min({radius, r.width / 2.0, r.height / 2.0});
    // It is enough that the part avoids the corners along one axis. For a 100 by 40 rectangle at
    // the origin with a radius of 8, a part from x 20 to 60 has straight edges only, and a plain
    // rectangle saves building and filling a path.
    if ((part.x >= r.x + rad && part.right() <= r.right() - rad) ||
        (part.y >= r.y + rad && part.bottom() <= r.bottom() - rad))
        return fillRect(part, c);
    const SolidBrush brush(c);
    Path path;
    path.roundedRect(r, radius);
    GdipFillPath(graphics(g_), brush.get(), path.get());
}

void GdiplusCanvas::strokeRoundedRect(const Rect& r, double radius, Colour c, double width) {
    if (!visible(r)) return;
    const Pen pen(c, width);
    Path path;
    // Half a line in, so that the stroke stays within the rectangle.
    path.roundedRect(r.inset(width / 2.0), radius);
    GdipDrawPath(graphics(g_), pen.get(), path.get());
}

void GdiplusCanvas::fillVerticalGradient(const Rect& r, Colour top, Colour bottom) {
    // The brush runs a little beyond the rectangle both ways so that its
    // edges fall on the end colours, not on the wrap.
    const Rect part = cut(r);
    if (part.width <= 0.0 || part.height <= 0.0) return;
    // The ends come from the whole rectangle, not the cut part, so that a partial redraw gives
    // each row the same colour as a full one.
    const GpPointF from{0.0f, real(r.y - 0.5)}, to{0.0f, real(r.bottom() + 0.5)};
    GpLineGradient* brush = nullptr;
    if (GdipCreateLineBrush(&from, &to, argb(top), argb(bottom), WrapModeTileFlipXY, &brush) != Ok) return;
    GdipFillRectangle(graphics(g_), brush, real(part.x), real(part.y), real(part.width), real(part.height));
    GdipDeleteBrush(brush);
}

void GdiplusCanvas::line(Point a, Point b, Colour c, double width, double dash) {
    const Point ends[2] = {a, b};
    if (!visible(boundsOf(ends, 2, width + 1.0))) return;
    const Pen pen(c, width);
    // A dash of 'dash' units, as long a gap; GDI+ counts them in line widths.
    if (dash > 0.0 && width > 0.0) {
        const REAL pattern[2] = {real(dash / width), real(dash / width)};
        GdipSetPenDashArray(pen.get(), pattern, 2);
    }
    // Thin lines on the pixel grid at a scale of 1.
    const double offset = std::fmod(width * scale_, 2.0) == 1.0 ? 0.5 / scale_ : 0.0;
    const bool vertical = a.x == b.x, horizontal = a.y == b.y;
    const double ox = vertical ? offset : 0.0, oy = horizontal ? offset : 0.0;
    GdipDrawLine(graphics(g_), pen.get(), real(std::floor(a.x * scale_) / scale_ + ox),
                 real(std::floor(a.y * scale_) / scale_ + oy), real(std::floor(b.x * scale_) / scale_ + ox),
                 real(std::floor(b.y * scale_) / scale_ + oy));
}

void GdiplusCanvas::polyline(const Point* points, int count, Colour c, double width) {
    // The count is tested first because boundsOf reads the first point.
    if (count < 2 || !visible(boundsOf(points, count, width + 1.0))) return;
    const Pen pen(c, width);
    GdipSetPenLineJoin(pen.get(), LineJoinRound);
    const Points<kMostPoints> p(points, count);
    GdipDrawLines(graphics(g_), pen.get(), p.p, p.count);
}

void GdiplusCanvas::fillPolygon(const Point* points, int count, Colour c) {
    if (count < 3 || !visible(boundsOf(points, count, 1.0))) return;
    const SolidBrush brush(c);
    const Points<kMostPoints> p(points, count);
    GdipFillPolygon(graphics(g_), brush.get(), p.p, p.count, FillModeWinding);
}

void GdiplusCanvas::fillCircle(Point centre, double radius, Colour c) {
    if (!visible({centre.x - radius - 1.0, centre.y - radius - 1.0, 2.0 * radius + 2.0, 2.0 * radius + 2.0})) return;
    const SolidBrush brush(c);
    GdipFillEllipse(graphics(g_), brush.get(), real(centre.x - radius), real(centre.y - radius), real(2.0 * radius),
                    real(2.0 * radius));
}

void GdiplusCanvas::text(std::string_view text, const Rect& box, Align align, const Font& f, Colour c) {
    const GdiplusFonts::Face& face = fonts_.face(f);
    if (!face.font) return;
    // The baseline where the Linux editor has it; GDI+ places a line by its top.
    const double baseline = std::round((box.centreY() + (face.ascent - face.descent) / 2.0) * scale_) / scale_;
    const double top = baseline - face.ascent - 1.0, height = face.ascent + face.descent + 2.0;
    // Tests the height alone first, with a span wide enough for any x, so that lines outside the
    // clip are dropped before the cost of measuring.
    if (!visible({-1e9, top, 2e9, height})) return;
    const double width = textWidth(text, f);
    double x = box.x;
    if (align == Align::centre) x = box.centreX() - width / 2.0;
    else if (align == Align::right) x = box.right() - width;
    if (!visible({x - 2.0, top, width + 4.0, height})) return;
    const Wide s(text);
    // A layout rectangle without size sets no limit, so a text wider than its box runs past it.
    const RectF layout{real(std::round(x * scale_) / scale_), real(baseline - face.ascent), 0.0f, 0.0f};
    const SolidBrush brush(c);
    GdipDrawString(graphics(g_), s.text, s.length, static_cast<GpFont*>(face.font), &layout,
                   static_cast<GpStringFormat*>(format_), brush.get());
}

// Measures with the same format and the same 127-byte limit as text(), so that alignment agrees
// with what is drawn. The result is in logical units, and 0 if there is no font or the measuring
// fails.
double GdiplusCanvas::textWidth(std::string_view text, const Font& f) {
    const GdiplusFonts::Face& face = fonts_.face(f);
    if (!face.font || text.empty()) return 0.0;
    const Wide s(text);
    const RectF layout{0.0f, 0.0f, 0.0f, 0.0f};
    RectF bounds{};
    if (GdipMeasureString(graphics(g_), s.text, s.length, static_cast<GpFont*>(face.font), &layout,
                          static_cast<GpStringFormat*>(format_), &bounds, nullptr, nullptr) != Ok)
        return 0.0;
    return bounds.Width;
}

}  // namespace ferrowind::editor
