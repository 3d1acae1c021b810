/*
 * Computes where everything in the editor window goes, as pure arithmetic on the control and
 * preset lists and the window size. minimumSize adds up the smallest panels; layOut raises the
 * size to that minimum and divides the space into header, left column and side column, then places
 * each control by its index. layOutPresetMenu starts from a finished layout, hanging the menu
 * below the preset name. The sums in minimumSize mirror the steps in layOut, so a change to a gap
 * or panel in one has to be made in the other.
 */
#include "editor/layout.h"

#include <algorithm>

namespace ferrowind::editor {

namespace {

constexpr double kMargin = 12.0;
constexpr double kGap = 10.0;
constexpr double kHeaderHeight = 44.0;
constexpr double kSideWidth = 224.0;
constexpr double kRowHeight = 34.0;
constexpr double kStagePanelHeight = 78.0;
constexpr double kMinimumMeterHeight = 176.0;
constexpr double kMinimumFaderWidth = 60.0;
constexpr double kMinimumCurveHeight = 150.0;
constexpr double kMinimumFaderHeight = 230.0;
constexpr double kPresetNameWidth = 236.0;
constexpr double kPresetMenuWidth = 440.0;
constexpr double kPresetRowHeight = 20.0;
constexpr double kPresetHeadingHeight = 18.0;
constexpr double kPresetDescriptionHeight = 26.0;

// A control with a band of 0 or more is a fader; a negative band makes it a row in the side
// column.
std::size_t faderCount(std::span<const ControlDescription> controls) {
    return static_cast<std::size_t>(std::count_if(controls.begin(), controls.end(),
                                                  [](const ControlDescription& c) { return c.band >= 0; }));
}

}  // namespace

Size minimumSize(std::span<const ControlDescription> controls) {
    // Room for one fader is kept even when there are none.
    const std::size_t faders = std::max<std::size_t>(faderCount(controls), 1);
    const std::size_t rows = controls.size() - faderCount(controls);
    const double width = kMargin + static_cast<double>(faders) * kMinimumFaderWidth + kGap + kSideWidth + kMargin;
    const double left = kHeaderHeight + kGap + kMinimumCurveHeight + kGap + kMinimumFaderHeight + kMargin;
    const double side = kHeaderHeight + kGap + kMinimumMeterHeight + kGap + static_cast<double>(rows) * kRowHeight +
                        (rows ? kGap : 0.0) + kStagePanelHeight + kMargin;
    // The taller column decides. With 8 faders and 3 rows the width is 12 + 480 + 10 + 224 + 12 =
    // 738, and the height is the left column's 456 against the side's 442; a fourth row lifts the
    // side to 476.
    return {width, std::max(left, side)};
}

Layout layOut(std::span<const ControlDescription> controls, Size size) {
    const Size least = minimumSize(controls);
    Layout l;
    // A smaller window still gets the minimum layout, so l.size can exceed the size passed in, and
    // later code has to measure from l.size.
    l.size = {std::max(size.width, least.width), std::max(size.height, least.height)};
    l.controlCount = std::min(controls.size(), kMaxControls);
    const double w = l.size.width, h = l.size.height;

    l.header = {0.0, 0.0, w, kHeaderHeight};
    l.title = {kMargin + 4.0, 0.0, w / 2.0, kHeaderHeight};
    // The preset bar ends where the sample rate's text begins.
    const double barRight = w - kMargin - 72.0, buttonSize = 26.0, buttonTop = (kHeaderHeight - buttonSize) / 2.0;
    // The bar is placed from right to left: at a width of 738 it ends at 654, so the next button
    // starts at 628, the name at 388 and the previous button at 358.
    l.presetNext = {barRight - buttonSize, buttonTop, buttonSize, buttonSize};
    l.presetName = {l.presetNext.x - 4.0 - kPresetNameWidth, buttonTop, kPresetNameWidth, buttonSize};
    l.presetPrevious = {l.presetName.x - 4.0 - buttonSize, buttonTop, buttonSize, buttonSize};
    const double top = kHeaderHeight + kGap;
    const double sideX = w - kMargin - kSideWidth;
    const double mainWidth = sideX - kGap - kMargin;

    // Left: the response over the faders, the faders taking 45 % of the height.
    const double mainHeight = h - top - kMargin;
    // At a height of 456, mainHeight is 390 and 45 % of 380 is 171, so the minimum of 230 applies
    // and the curve keeps exactly its 150. At 800 the faders get 325.8.
    const double faderHeight = std::max(kMinimumFaderHeight, (mainHeight - kGap) * 0.45);
    l.curvePanel = {kMargin, top, mainWidth, mainHeight - kGap - faderHeight};
    l.curvePlot = {l.curvePanel.x + 44.0, l.curvePanel.y + 26.0, l.curvePanel.width - 56.0,
                   l.curvePanel.height - 26.0 - 24.0};
    l.faderPanel = {kMargin, l.curvePanel.bottom() + kGap, mainWidth, faderHeight};

    // Right: the meters, the other controls' rows, the stage count.
    const std::size_t rows = l.controlCount - std::min(l.controlCount, faderCount(controls));
    // The side column is built upwards from the bottom, and the meters take whatever height
    // remains.
    l.stagePanel = {sideX, h - kMargin - kStagePanelHeight, kSideWidth, kStagePanelHeight};
    const double rowsTop = l.stagePanel.y - (rows ? kGap : 0.0) - static_cast<double>(rows) * kRowHeight;
    l.meterPanel = {sideX, top, kSideWidth, rowsTop - kGap - top};
    const Rect meters = l.meterPanel.inset(12.0);
    l.gainChange = {meters.x, meters.bottom() - 20.0, meters.width, 20.0};
    // The heading, then each meter's peak above it, the bars, their names.
    const double barsTop = meters.y + 40.0, barsBottom = l.gainChange.y - 24.0;
    l.meterScale = {meters.x, barsTop, 30.0, barsBottom - barsTop};
    // Of the 200 units inside the panel, 30 go to the scale and 20 to gaps, leaving bars of 75:
    // the input from 34 to 109, the output from 121 to 196.
    const double barWidth = (meters.width - 30.0 - 20.0) / 2.0;
    l.inputMeter = {meters.x + 34.0, barsTop, barWidth, barsBottom - barsTop};
    l.outputMeter = {l.inputMeter.right() + 12.0, barsTop, barWidth, barsBottom - barsTop};

    const std::size_t faders = faderCount(controls);
    const double columnWidth = (l.faderPanel.width - 12.0) / static_cast<double>(std::max<std::size_t>(faders, 1));
    std::size_t fader = 0, row = 0;
    // The layouts are stored under the control's own index, while fader and row count the places
    // already taken, so the two kinds may be mixed in the list and each keeps its order.
    for (std::size_t i = 0; i < l.controlCount; ++i) {
        if (controls[i].band >= 0) {
            l.isFader[i] = true;
            FaderLayout& f = l.faders[i];
            // A pixel apart, so that neighbours never share an edge.
            f.column = {l.faderPanel.x + 7.0 + columnWidth * static_cast<double>(fader), l.faderPanel.y + 6.0,
                        columnWidth - 2.0, l.faderPanel.height - 12.0};
            f.name = {f.column.x, f.column.y + 4.0, f.column.width, 18.0};
            f.centre = {f.column.x, f.name.bottom(), f.column.width, 16.0};
            f.value = {f.column.x + 5.0, f.column.bottom() - 26.0, f.column.width - 10.0, 20.0};
            // The track takes what is left between the centre text and the value, 12 clear of
            // both: in a panel 230 high it runs from 56 to 186.
            f.track = {f.column.centreX() - 12.0, f.centre.bottom() + 12.0, 24.0,
                       f.value.y - 12.0 - (f.centre.bottom() + 12.0)};
            ++fader;
        } else {
            RowLayout& r = l.rows[i];
            r.row = {sideX, rowsTop + kRowHeight * static_cast<double>(row), kSideWidth, kRowHeight - 4.0};
            r.name = {r.row.x + 10.0, r.row.y, 90.0, r.row.height};  // room for "Output Level"
            r.value = {r.row.right() - 62.0, r.row.y + 5.0, 54.0, r.row.height - 10.0};
            r.track = {r.name.right() + 4.0, r.row.centreY() - 8.0, r.value.x - 8.0 - (r.name.right() + 4.0), 16.0};
            ++row;
        }
    }
    return l;
}

// control must be below layout.controlCount, as layOut fills in no entries beyond it.
Rect controlArea(const Layout& layout, std::size_t control) {
    return layout.isFader[control] ? layout.faders[control].column : layout.rows[control].row;
}

PresetMenuLayout layOutPresetMenu(const Layout& layout, std::span<const PresetDescription> presets) {
    PresetMenuLayout m;
    m.count = std::min(presets.size(), kMaxPresets);
    std::size_t headings = 0;
    // A heading goes wherever the category differs from the preset before, so presets of one
    // category have to stand together or their heading repeats. The placing loop below uses the
    // same test, and the two must agree for the height to come out right.
    for (std::size_t i = 0; i < m.count; ++i)
        if (i == 0 || presets[i].category != presets[i - 1].category) ++headings;
    // Rows and headings shrink alike where the window is too short for them.
    const double top = layout.presetName.bottom() + 2.0, padding = 6.0;
    const double room = layout.size.height - kMargin - top - 2.0 * padding - kPresetDescriptionHeight;
    const double wanted = static_cast<double>(m.count) * kPresetRowHeight + static_cast<double>(headings) * kPresetHeadingHeight;
    // In a window 456 high the room is 369; 24 presets under 4 headings want 552, so all shrink by
    // 0.67 and the menu ends at 444, the margin above the bottom edge. The description keeps its
    // full height.
    const double shrink = wanted > room && wanted > 0.0 ? room / wanted : 1.0;
    const double rowHeight = kPresetRowHeight * shrink, headingHeight = kPresetHeadingHeight * shrink;
    const double width = std::min(kPresetMenuWidth, layout.size.width - 2.0 * kMargin);
    // Lines the menu's right edge up with the next button, unless that would push it past the left
    // margin.
    const double x = std::max(kMargin, layout.presetNext.right() - width);
    double y = top + padding;
    for (std::size_t i = 0; i < m.count; ++i) {
        if (i == 0 || presets[i].category != presets[i - 1].category) {
            // Stored under the index of the category's first preset; the other presets' headings
            // are left as they were initialised.
            m.headings[i] = {x + padding, y, width - 2.0 * padding, headingHeight};
            y += headingHeight;
        }
        m.rows[i] = {x + padding, y, width - 2.0 * padding, rowHeight};
        y += rowHeight;
    }
    m.description = {x + padding, y, width - 2.0 * padding, kPresetDescriptionHeight};
    m.menu = {x, top, width, m.description.bottom() + padding - top};
    return m;
}

}  // namespace ferrowind::editor
