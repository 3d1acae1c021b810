// How the editor looks: the view's state drawn on a Canvas.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "editor/editor_view.h"

namespace ferrowind::editor {

namespace {

const Colour kBackground = rgb(0x17191d);
const Colour kHeader = rgb(0x202329);
const Colour kPanel = rgb(0x23262c);
const Colour kPanelEdge = rgb(0x33373f);
const Colour kGrid = rgb(0x30343b);
const Colour kGridStrong = rgb(0x464b55);
const Colour kText = rgb(0xe8eaed);
const Colour kDim = rgb(0x9aa1ab);
const Colour kFaint = rgb(0x6b717b);
const Colour kAccent = rgb(0xff9340);
const Colour kCurve = rgb(0xffb15e);
const Colour kStageMark = rgb(0xe5484d);
const Colour kTrack = rgb(0x121418);
const Colour kFocus = rgb(0x5aa9ff);
const Colour kMeterLow = rgb(0x3fbf6f);
const Colour kMeterHigh = rgb(0xf2c94c);
const Colour kMeterClip = rgb(0xe5484d);

const Font kTitleFont{17.0, true, false};
const Font kSubtitleFont{11.0, false, false};
const Font kNameFont{12.0, true, false};
const Font kSmallFont{10.5, false, false};
// The one monospaced font here, so that digits keep their places while a value changes.
const Font kValueFont{11.5, false, true};
const Font kReadoutFont{15.0, true, false};
const Font kValueLabelFont{12.0, false, false};

// The bars and their scale share this range of 66 dB, which puts 0 dBFS one eleventh of the height
// below the top.
constexpr double kMeterTop = 6.0, kMeterBottom = -60.0;  // dBFS

void frequencyText(double hz, char (&text)[24]) {
    // The limits sit where rounding would add a digit: 999.4 gives "999 Hz" and 999.5 gives "1.0
    // kHz"; 9949 gives "9.9 kHz" and 9950 gives "10 kHz".
    if (hz >= 9950.0) std::snprintf(text, sizeof text, "%.0f kHz", hz / 1000.0);
    else if (hz >= 999.5) std::snprintf(text, sizeof text, "%.1f kHz", hz / 1000.0);
    else std::snprintf(text, sizeof text, "%.0f Hz", hz);
}

void panel(Canvas& c, const Rect& r) {
    c.fillRoundedRect(r, 6.0, kPanel);
    c.strokeRoundedRect(r, 6.0, kPanelEdge, 1.0);
}

}  // namespace

void EditorView::paint(Canvas& c) {
    // Everything is drawn in the dirty areas alone; when they hold only the
    // meters (their 30 updates a second), only the meters are drawn.
    bool metersOnly = true;
    const Rect& m = layout_.meterPanel;
    for (int i = 0; i < dirtyCount_; ++i) {
        const Rect& a = dirty_[i];
        // An area must lie wholly inside the meter panel to count; one that sticks out on any side
        // brings on the full drawing.
        if (!(a.x >= m.x && a.y >= m.y && a.right() <= m.right() && a.bottom() <= m.bottom())) metersOnly = false;
    }
    c.clip(dirty_, dirtyCount_);
    // Cleared only after the clip has been given the list, so that the next paint starts from an
    // empty one.
    dirtyCount_ = 0;
    if (!metersOnly) {
        c.fillRect({0.0, 0.0, layout_.size.width, layout_.size.height}, kBackground);
        paintHeader(c);
        paintCurve(c);
        panel(c, layout_.faderPanel);
        for (std::size_t i = 0; i < controls_.size(); ++i) {
            // faders, rows and isFader are all indexed by the control's place in controls_, and
            // isFader tells which of the two layouts applies.
            if (layout_.isFader[i]) paintFader(c, i);
            else paintRow(c, i);
        }
        paintStages(c);
    } else {
        // One unit beyond the panel on each side, so that its blended edges and rounded corners
        // are drawn over fresh background and not over their last drawing.
        c.fillRect(layout_.meterPanel.inset(-1.0), kBackground);
    }
    paintMeters(c);
    // The open menu lies over everything, the meters too.
    if (menuOpen_) paintPresetMenu(c);
    c.unclip();
}

void EditorView::paintHeader(Canvas& c) {
    c.fillRect(layout_.header, kHeader);
    // Half a unit above the header's lower edge: with an edge at 40 and a scale of 1, CairoCanvas
    // floors 39.5 to 39 and strokes row 39, the header's last.
    c.line({0.0, layout_.header.bottom() - 0.5}, {layout_.size.width, layout_.header.bottom() - 0.5}, kPanelEdge, 1.0);
    // Measured in the title's own font, so that the subtitle starts 12 units after the name
    // whatever width it takes.
    const double w = c.textWidth("FERROWIND", kTitleFont);
    c.text("FERROWIND", layout_.title, Align::left, kTitleFont, kAccent);
    c.text("multi-stage saturating equaliser", {layout_.title.x + w + 12.0, 2.0, 300.0, layout_.header.height},
           Align::left, kSubtitleFont, kDim);
    char rate[40];
    // %g drops trailing zeros: 44100 gives "44.1 kHz" and 48000 gives "48 kHz".
    std::snprintf(rate, sizeof rate, "%g kHz", sampleRate_ / 1000.0);
    c.text(rate, {layout_.size.width - 212.0, 0.0, 200.0, layout_.header.height}, Align::right, kSubtitleFont, kDim);
    if (!presets_.empty()) paintPresetBar(c);
}

void EditorView::paintPresetBar(Canvas& c) {
    // The buttons: a triangle pointing back, one pointing on.
    const auto button = [&](const Rect& r, double direction) {
        c.fillRoundedRect(r, 4.0, kPanel);
        c.strokeRoundedRect(r, 4.0, kPanelEdge, 1.0);
        const double x = r.centreX(), y = r.centreY();
        // The tip lies at x - 4 * direction, so a direction of 1 points left and -1 points right.
        const Point arrow[3] = {{x + 4.0 * direction, y - 5.0}, {x + 4.0 * direction, y + 5.0}, {x - 4.0 * direction, y}};
        c.fillPolygon(arrow, 3, kText);
    };
    button(layout_.presetPrevious, 1.0);
    button(layout_.presetNext, -1.0);

    // The name, and beside it the preset's category, or "modified" once a
    // control has left the preset's value; a small triangle: a menu opens here.
    const Rect& box = layout_.presetName;
    c.fillRoundedRect(box, 4.0, menuOpen_ ? rgb(0x0d0f12) : kTrack);
    c.strokeRoundedRect(box, 4.0, menuOpen_ ? kFocus : kPanelEdge, 1.0);
    const Rect name = {box.x + 10.0, box.y, box.width - 100.0, box.height};
    // The name ends 90 units before the box's right edge and the note 20 before it, which leaves
    // the note 70 units and keeps it clear of the triangle, which lies between 15 and 7 units from
    // that edge.
    const Rect note = {name.right(), box.y, box.right() - 20.0 - name.right(), box.height};
    // Matters only when no preset is chosen. The comparison is exact, so a control a hair off its
    // default already makes this an own setting.
    bool defaults = true;
    for (std::size_t i = 0; i < controls_.size(); ++i)
        if (values_[i] != controls_[i].defaultValue) defaults = false;
    // The canvas places a text by its box but does not have to cut it there; the clip keeps a long
    // name out of the note.
    c.pushClip(name);
    if (preset_ >= 0) c.text(presets_[static_cast<std::size_t>(preset_)].name, name, Align::left, kNameFont, kText);
    else c.text(defaults ? "Default setting" : "Own setting", name, Align::left, kNameFont, kDim);
    c.popClip();
    if (preset_ >= 0) {
        if (presetModified_) c.text("modified", note, Align::right, kSmallFont, kAccent);
        else c.text(presets_[static_cast<std::size_t>(preset_)].category, note, Align::right, kSmallFont, kDim);
    } else {
        c.text("presets", note, Align::right, kSmallFont, kFaint);
    }
    const double x = box.right() - 11.0, y = box.centreY();
    const Point down[3] = {{x - 4.0, y - 2.0}, {x + 4.0, y - 2.0}, {x, y + 3.0}};
    c.fillPolygon(down, 3, kDim);
}

void EditorView::paintPresetMenu(Canvas& c) {
    const PresetMenuLayout& m = menu_;
    // A shadow, then the panel.
    c.fillRoundedRect({m.menu.x + 3.0, m.menu.y + 4.0, m.menu.width, m.menu.height}, 7.0, rgb(0x000000, 0.35));
    c.fillRoundedRect(m.menu, 6.0, kPanel);
    c.strokeRoundedRect(m.menu, 6.0, kGridStrong, 1.0);
    // Entry i of presets_, headings and rows belong together, so the menu's layout must have been
    // made from this same list.
    for (std::size_t i = 0; i < m.count; ++i) {
        const PresetDescription& p = presets_[i];
        // A heading of no height means that no category title stands above this preset.
        if (m.headings[i].height > 0.0) {
            const Rect& h = m.headings[i];
            c.text(p.category, {h.x + 6.0, h.y, h.width - 12.0, h.height}, Align::left, kSmallFont, kFaint);
            // The rule starts 8 units after the measured end of the category's text, so it never
            // runs through the word.
            c.line({h.x + 6.0 + c.textWidth(p.category, kSmallFont) + 8.0, h.centreY()}, {h.right() - 6.0, h.centreY()},
                   kGrid, 1.0);
        }
        const Rect& r = m.rows[i];
        // Two separate states: the highlight gives a row its tinted background, the preset in use
        // gets the dot and the bold name, and one row can have both.
        const bool lit = static_cast<int>(i) == menuHighlight_, current = static_cast<int>(i) == preset_;
        if (lit) c.fillRoundedRect(r, 3.0, rgb(0x5aa9ff, 0.22));
        // The preset shown: a dot before its name.
        if (current) c.fillCircle({r.x + 11.0, r.centreY()}, 3.0, presetModified_ ? kDim : kAccent);
        c.text(p.name, {r.x + 22.0, r.y, r.width - 28.0, r.height}, Align::left, current ? kNameFont : kValueLabelFont,
               lit || current ? kText : kDim);
    }
    // The highlighted preset is described first, else the one in use; with neither the index is
    // negative and the space stays empty.
    const int described = menuHighlight_ >= 0 ? menuHighlight_ : preset_;
    const Rect& d = m.description;
    c.line({d.x, d.y + 2.5}, {d.right(), d.y + 2.5}, kGrid, 1.0);
    if (described >= 0)
        c.text(presets_[static_cast<std::size_t>(described)].description, {d.x + 6.0, d.y + 4.0, d.width - 12.0, d.height - 4.0},
               Align::left, kSmallFont, kDim);
}

void EditorView::paintCurve(Canvas& c) {
    panel(c, layout_.curvePanel);
    const Rect plot = layout_.curvePlot;
    const double nyquist = sampleRate_ / 2.0;
    // The axis is logarithmic from 20 Hz to the last curve point. If that point were 20 kHz, 200
    // Hz would lie a third of the way across and 2 kHz two thirds.
    const double logLow = std::log(20.0), logHigh = std::log(frequencies_[kCurvePoints - 1]);
    const auto xOf = [&](double hz) { return plot.x + (std::log(hz) - logLow) / (logHigh - logLow) * plot.width; };
    const auto yOf = [&](double db) {
        // Levels beyond the shown range are held at the plot's edge, for the curve, the dots and
        // the 0 dB base alike.
        const double d = std::clamp(db, curveLow_, curveHigh_);
        return plot.bottom() - (d - curveLow_) / (curveHigh_ - curveLow_) * plot.height;
    };
    c.text("Response", {layout_.curvePanel.x + 12.0, layout_.curvePanel.y + 4.0, 120.0, 20.0}, Align::left, kNameFont,
           kText);
    c.text("small signal, dB", {layout_.curvePanel.x + 84.0, layout_.curvePanel.y + 4.0, 140.0, 20.0}, Align::left,
           kSmallFont, kFaint);
    c.fillRect(plot, kTrack);

    // Frequency grid: 1, 2 and 5 of each decade, labelled.
    char text[24];
    // Starts at 10 so that 20 and 50 Hz are reached; 10 itself is skipped below. At a sample rate
    // of 48 kHz the last line is 20 kHz, since 50 kHz lies past the limit of 24 kHz.
    for (double decade = 10.0; decade < nyquist; decade *= 10.0)
        for (double m : {1.0, 2.0, 5.0}) {
            const double hz = decade * m;
            if (hz < 20.0 || hz > nyquist) continue;
            const double x = xOf(hz);
            c.line({x, plot.y}, {x, plot.bottom()}, m == 1.0 ? kGridStrong : kGrid, 1.0);
            if (hz >= 1000.0) std::snprintf(text, sizeof text, "%gk", hz / 1000.0);
            else std::snprintf(text, sizeof text, "%g", hz);
            c.text(text, {x - 20.0, plot.bottom() + 3.0, 40.0, 16.0}, Align::centre, kSmallFont, kDim);
        }
    // Level grid: about six lines, on a whole step.
    const double span = curveHigh_ - curveLow_;
    // A range of 48 dB gets steps of 6, one of 60 gets steps of 12, and one of 100 gets steps of
    // 24.
    const double stepDb = span > 192.0 ? 48.0 : span > 96.0 ? 24.0 : span > 48.0 ? 12.0 : 6.0;
    // The small margin lets the top line through when the added steps end a rounding error above
    // curveHigh_. The line at 0 dB is only met, and drawn stronger, if curveLow_ is a whole number
    // of steps below it.
    for (double db = curveLow_; db <= curveHigh_ + 1e-9; db += stepDb) {
        const double y = yOf(db);
        c.line({plot.x, y}, {plot.right(), y}, db == 0.0 ? kGridStrong : kGrid, db == 0.0 ? 1.5 : 1.0);
        std::snprintf(text, sizeof text, "%+.0f", db);
        // The signed format would print "+0".
        if (db == 0.0) std::snprintf(text, sizeof text, "0");
        c.text(text, {layout_.curvePanel.x + 2.0, y - 8.0, 38.0, 16.0}, Align::right, kSmallFont, kDim);
    }

    // Band centres: a faint line and a dot on the curve; the focused band lit.
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        // A centre of zero or less marks a control that has no place on the frequency axis.
        if (centres_[i] <= 0.0) continue;
        // A centre at or past the end of the axis is held one unit inside the plot, so that its
        // line stays visible.
        const double x = std::min(xOf(centres_[i]), plot.right() - 1.0);
        const bool lit = static_cast<int>(i) == focus_ || static_cast<int>(i) == dragging_;
        c.line({x, plot.y}, {x, plot.bottom()}, lit ? kFocus : rgb(0x5a606b, 0.6), 1.0, 3.0);
    }

    // The curve, filled down to 0 dB.
    Point points[kCurvePoints + 2];
    for (int i = 0; i < kCurvePoints; ++i) points[i] = {xOf(frequencies_[i]), yOf(curve_[i])};
    // The curve's stroke is 2 units wide, so half of it would spill over the frame where the curve
    // runs along an edge.
    c.pushClip(plot);
    // The two extra points lead back along the 0 dB line, from the right end to the left, and
    // close the area. Where the curve dips below 0 dB the fill lies above it instead. The polyline
    // takes only the first kCurvePoints, so this base gets no stroke.
    points[kCurvePoints] = {points[kCurvePoints - 1].x, yOf(0.0)};
    points[kCurvePoints + 1] = {points[0].x, yOf(0.0)};
    c.fillPolygon(points, kCurvePoints + 2, rgb(0xff9340, 0.16));
    c.polyline(points, kCurvePoints, kCurve, 2.0);
    c.popClip();

    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (centres_[i] <= 0.0) continue;
        const double x = std::min(xOf(centres_[i]), plot.right() - 1.0);
        // Held to the last curve point, beyond which there is nothing to interpolate. The position
        // worked out next is a fractional index, which holds only while the points are evenly
        // spaced in log frequency from 20 Hz.
        const double f = std::min(centres_[i], frequencies_[kCurvePoints - 1]);
        // The curve at the centre, between its two neighbouring points.
        const double at = (std::log(f) - logLow) / (logHigh - logLow) * (kCurvePoints - 1);
        // At most kCurvePoints - 2, so that k + 1 is still a point. At the last frequency the
        // remainder at - k is then 1, which gives the last point's value exactly.
        const int k = std::clamp(static_cast<int>(at), 0, kCurvePoints - 2);
        // A position of 12.25 takes three quarters of point 12 and one quarter of point 13.
        const double db = curve_[k] + (curve_[k + 1] - curve_[k]) * (at - k);
        const bool lit = static_cast<int>(i) == focus_ || static_cast<int>(i) == dragging_;
        // Infinite neighbours can make this NaN, which the clamp in yOf would let through; the dot
        // then goes to the bottom of the range.
        c.fillCircle({x, yOf(std::isfinite(db) ? db : curveLow_)}, lit ? 4.5 : 3.0, lit ? kFocus : kText);
        // Named at the top, on alternating rows so that neighbours never touch.
        c.text(controls_[i].name, {x - 30.0, plot.y + 2.0 + (i % 2) * 13.0, 60.0, 13.0}, Align::centre, kSmallFont,
               lit ? kFocus : kFaint);
    }
}

void EditorView::paintFader(Canvas& c, std::size_t i) {
    const FaderLayout& f = layout_.faders[i];
    const ControlDescription& d = controls_[i];
    const bool focused = static_cast<int>(i) == focus_;
    if (focused) c.strokeRoundedRect(f.column.inset(2.0), 5.0, kFocus, 1.5);
    c.text(d.name, f.name, Align::centre, kNameFont, kText);
    char centre[24];
    frequencyText(centres_[i], centre);
    c.text(centre, f.centre, Align::centre, kSmallFont, kDim);

    const Rect& t = f.track;
    const auto yOf = [&](double v) { return t.bottom() - v * t.height; };
    const Rect groove = {t.centreX() - 3.0, t.y, 6.0, t.height};
    c.fillRoundedRect(groove, 3.0, kTrack);
    // Filled from the neutral mark to the value.
    const double from = d.neutral >= 0.0 ? d.neutral : 0.0;
    // y grows downwards, so the larger value gives the upper edge and the height is never
    // negative. On a track from 100 to 300 with the neutral at 0.5 and a value of 0.7, the fill
    // runs from 160 to 200.
    const double a = yOf(std::max(from, values_[i])), b = yOf(std::min(from, values_[i]));
    // Values below the neutral mark are blue. Without a mark the fill starts at 0, so it always
    // has the accent colour.
    c.fillRect({groove.x, a, groove.width, b - a}, values_[i] >= from ? kAccent : rgb(0x5aa9ff, 0.8));
    // Scale ticks at each tenth; the neutral mark long and bright.
    for (int k = 0; k <= 10; ++k) {
        const double y = yOf(k / 10.0);
        c.line({t.x - 2.0, y}, {t.x + 4.0, y}, kFaint, 1.0);
    }
    if (d.neutral >= 0.0) {
        const double y = yOf(d.neutral);
        c.line({t.x - 8.0, y}, {t.right() + 8.0, y}, kText, 1.5);
    }
    // Where the stage count steps up: a red tick on the right for each step.
    for (int s = 0; s < stageStepCount_[i]; ++s) {
        // The steps are normalised values like the control's own, so they go through the same yOf
        // as the thumb and meet it exactly where the count changes.
        const double y = yOf(stageSteps_[i][s]);
        // The first step stands out 9 units and is thicker; later ones stand out 5.
        c.line({t.right() - 4.0, y}, {t.right() + (s == 0 ? 9.0 : 5.0), y}, kStageMark, s == 0 ? 2.0 : 1.5);
    }
    // The thumb.
    const double y = yOf(values_[i]);
    // Centred on the value, so at 0 and at 1 it reaches 7 units past the track's end.
    const Rect thumb = {t.centreX() - 13.0, y - 7.0, 26.0, 14.0};
    c.fillRoundedRect(thumb, 3.0, static_cast<int>(i) == dragging_ ? rgb(0xffffff) : rgb(0xd9dce1));
    c.line({thumb.x + 5.0, y}, {thumb.right() - 5.0, y}, rgb(0x2a2d33), 2.0);

    // The value, or the text being typed.
    const bool typingHere = typing_ && focused;
    c.fillRoundedRect(f.value, 3.0, typingHere ? rgb(0x0d0f12) : kTrack);
    if (typingHere) {
        c.strokeRoundedRect(f.value, 3.0, kFocus, 1.5);
        char shown[32];
        // The bar after the typed text serves as the caret. snprintf cuts at 31 characters, and
        // the caret would be the first to go.
        std::snprintf(shown, sizeof shown, "%s|", typed_);
        c.text(shown, f.value, Align::centre, kValueFont, kText);
    } else {
        char text[kValueTextSize];
        // Called without a check, so each control drawn must have its format set, although the
        // field is null by default.
        d.format(values_[i], text);
        c.text(text, f.value, Align::centre, kValueFont, values_[i] == d.defaultValue ? kDim : kText);
    }
}

void EditorView::paintRow(Canvas& c, std::size_t i) {
    const RowLayout& r = layout_.rows[i];
    const ControlDescription& d = controls_[i];
    const bool focused = static_cast<int>(i) == focus_;
    panel(c, r.row);
    if (focused) c.strokeRoundedRect(r.row.inset(1.0), 5.0, kFocus, 1.5);
    c.text(d.name, r.name, Align::left, kNameFont, kText);
    const Rect& t = r.track;
    if (d.kind == ControlKind::toggle) {
        const bool on = values_[i] >= 0.5;
        // The switch keeps a width of 34 units however long the track is; the knob sits 8 units in
        // from the end that shows the state.
        const Rect sw = {t.x, t.y, 34.0, t.height};
        c.fillRoundedRect(sw, 8.0, on ? kAccent : kTrack);
        c.fillCircle({on ? sw.right() - 8.0 : sw.x + 8.0, sw.centreY()}, 6.0, kText);
    } else {
        const Rect groove = {t.x, t.centreY() - 3.0, t.width, 6.0};
        c.fillRoundedRect(groove, 3.0, kTrack);
        // Unlike a fader, a row fills from its left end even when it has a neutral value; that
        // value is only marked.
        c.fillRect({groove.x, groove.y, groove.width * values_[i], groove.height}, kAccent);
        if (d.neutral >= 0.0)
            c.line({t.x + t.width * d.neutral, t.y}, {t.x + t.width * d.neutral, t.bottom()}, kText, 1.5);
        c.fillRoundedRect({t.x + t.width * values_[i] - 5.0, t.y, 10.0, t.height}, 3.0, rgb(0xd9dce1));
    }
    // Typed text needs more room than a formatted value. format gets the same buffer as an array
    // of kValueTextSize and, by its contract, stays within that.
    char text[32];
    if (typing_ && focused) std::snprintf(text, sizeof text, "%s|", typed_);
    else d.format(values_[i], reinterpret_cast<char(&)[kValueTextSize]>(text));
    c.text(text, r.value, Align::right, kValueFont, kText);
}

void EditorView::paintMeters(Canvas& c) {
    panel(c, layout_.meterPanel);
    const Rect inner = layout_.meterPanel.inset(12.0);
    c.text("Levels", {inner.x, inner.y - 2.0, inner.width, 18.0}, Align::left, kNameFont, kText);
    c.text("peak / RMS", {inner.x, inner.y - 2.0, inner.width, 18.0}, Align::right, kSmallFont, kFaint);
    const Rect& scale = layout_.meterScale;
    const auto yOf = [&](const Rect& bar, double db) {
        // -27 dB lies 33 dB above the bottom, half of the 66, and so at half the bar's height.
        // Levels outside the range stop at its ends.
        const double d = std::clamp(db, kMeterBottom, kMeterTop);
        return bar.bottom() - (d - kMeterBottom) / (kMeterTop - kMeterBottom) * bar.height;
    };
    char text[32];
    // Far above any real position, so that the first label is never held back.
    double lastLabel = -1e9;
    for (double db : {6.0, 0.0, -6.0, -12.0, -24.0, -36.0, -48.0, -60.0}) {
        const double y = yOf(scale, db);
        // On a short scale +6 and -6 would crowd 0: they keep their lines only.
        const bool crowded = scale.height < 220.0 && (db == 6.0 || db == -6.0);
        // The levels come from the top down, so y grows and is compared with the last label drawn,
        // not the last line. At one unit per dB, -12 lies 12 below 0 and loses its label, while
        // -24 keeps its own.
        if (!crowded && y - lastLabel >= 13.0) {
            std::snprintf(text, sizeof text, db > 0.0 ? "+%.0f" : "%.0f", db);
            c.text(text, {scale.x, y - 7.0, scale.width, 14.0}, Align::right, kSmallFont, kDim);
            lastLabel = y;
        }
        c.line({layout_.inputMeter.x - 3.0, y}, {layout_.outputMeter.right() + 3.0, y}, db == 0.0 ? kGridStrong : kGrid,
               1.0);
    }
    const auto bar = [&](const Rect& r, double peak, double rms, const char* label) {
        c.fillRect(r, kTrack);
        // RMS as the solid bar, its colour by level; the peak as a bright line.
        const double top = yOf(r, rms);
        // The level colours the whole bar, not just the part above a limit: red above 0, yellow
        // above -12, else green.
        const Colour colour = rms > 0.0 ? kMeterClip : rms > -12.0 ? kMeterHigh : kMeterLow;
        const Colour darker{colour.r * 0.55, colour.g * 0.55, colour.b * 0.55, 1.0};
        // Left out at the bottom of the range, where the bar would have no height. The gradient
        // spans only the lit part, so its full colour is always at the top of the bar.
        if (rms > kMeterBottom) c.fillVerticalGradient({r.x + 2.0, top, r.width - 4.0, r.bottom() - top}, colour, darker);
        if (peak > kMeterBottom) {
            const double y = yOf(r, peak);
            c.fillRect({r.x, y - 1.0, r.width, 2.0}, peak > 0.0 ? kMeterClip : kText);
        }
        c.text(label, {r.x - 6.0, r.bottom() + 2.0, r.width + 12.0, 14.0}, Align::centre, kSmallFont, kDim);
        // The number reaches further down than the bar: a peak of -65 is printed but has no line,
        // and -72 or less reads "-inf". The small margin puts -72 itself on that side.
        if (peak > -72.0 + 1e-9) std::snprintf(text, sizeof text, "%.1f", peak);
        else std::snprintf(text, sizeof text, "-inf");
        c.text(text, {r.x - 8.0, r.y - 17.0, r.width + 16.0, 14.0}, Align::centre, kValueFont, kText);
    };
    bar(layout_.inputMeter, inputPeak_, inputRms_, "IN");
    bar(layout_.outputMeter, outputPeak_, outputRms_, "OUT");
    std::snprintf(text, sizeof text, levelsKnown_ ? "%+.1f dB" : "-", gainChange_);
    // Anything smaller than 0.05 either way would be printed as "+0.0" or "-0.0"; it is shown
    // without a sign.
    if (levelsKnown_ && std::fabs(gainChange_) < 0.05) std::snprintf(text, sizeof text, "0.0 dB");
    c.text("Gain change", layout_.gainChange, Align::left, kSmallFont, kDim);
    c.text(text, layout_.gainChange, Align::right, kValueFont, kText);
}

void EditorView::paintStages(Canvas& c) {
    const Rect& p = layout_.stagePanel;
    panel(c, p);
    c.text("Stages", {p.x + 12.0, p.y + 6.0, 80.0, 18.0}, Align::left, kNameFont, kText);
    char text[16];
    std::snprintf(text, sizeof text, "%d", facts_.stageCount);
    c.text(text, {p.right() - 72.0, p.y + 4.0, 60.0, 22.0}, Align::right, kReadoutFont,
           facts_.stageCount > facts_.fewestStages ? kStageMark : kText);
    c.text("each red mark on a fader adds one", {p.x + 12.0, p.bottom() - 18.0, p.width - 24.0, 14.0}, Align::left,
           kSmallFont, kFaint);
    // One pip per possible stage count, lit up to the current one.
    const int span = std::max(facts_.mostStages - facts_.fewestStages + 1, 1);
    // With counts from 2 to 5 there are four pips and three gaps of 4; in a panel 180 wide each
    // pip gets (180 - 24 - 12) / 4 = 36 units.
    const double pipWidth = (p.width - 24.0 - (span - 1) * 4.0) / span;
    for (int k = 0; k < span; ++k) {
        const int stages = facts_.fewestStages + k;
        const Rect pip = {p.x + 12.0 + k * (pipWidth + 4.0), p.y + 32.0, pipWidth, 8.0};
        // The first pip stands for the fewest stages and lights up in the text colour; those after
        // it light up in the red of the fader marks, one for each stage added.
        c.fillRoundedRect(pip, 2.0,
                          stages <= facts_.stageCount ? (k == 0 ? kText : kStageMark) : kTrack);
        std::snprintf(text, sizeof text, "%d", stages);
        c.text(text, {pip.x, pip.bottom() + 1.0, pip.width, 12.0}, Align::centre, kSmallFont, kFaint);
    }
}

}  // namespace ferrowind::editor
