// The editor's layout on its own: at the minimum, default and large sizes,
// with the plug-in's controls and with five more rows of the kind a later
// version adds, nothing overlaps and everything stays in the window.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "editor/layout.h"
#include "core/parameter_table.h"
#include "editor/parameter_facts.h"
#include "editor/preset_description.h"

namespace ferrowind::editor {
namespace {

// Checks the editor's geometry and its control descriptions as plain data, opening no window.
// Control lists go through layOut, and the rectangles that come back are tested for containment,
// separation and order with the small helpers here; a further test follows the bands across the
// faders. The last test leaves geometry aside and sends values through a control's own format and
// parse functions, with the parameter table as the reference. The tests share no mutable state, so
// they can run in any order.
std::string describe(const Rect& r) {
    std::ostringstream s;
    s << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
    return s.str();
}

// The slack of 1e-9 lets an edge computed in floating point sit on the outer edge without failing.
// Width and height must be above zero, so a rectangle that was never filled in, or was squeezed to
// nothing, fails even where its position is within bounds.
bool inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x - 1e-9 && inner.y >= outer.y - 1e-9 && inner.right() <= outer.right() + 1e-9 &&
           inner.bottom() <= outer.bottom() + 1e-9 && inner.width > 0.0 && inner.height > 0.0;
}

// Works on a copy of the plug-in's list, with ids 100 to 104 for the additions. The names are
// string literals, which outlive the local array that points to them.
std::vector<ControlDescription> withFiveMore() {
    std::vector<ControlDescription> list(pluginControls().begin(), pluginControls().end());
    const char* names[] = {"Input", "Output", "Mix", "Match", "Bypass"};
    for (int i = 0; i < 5; ++i) {
        ControlDescription c;
        c.id = 100 + static_cast<std::uint32_t>(i);
        c.name = names[i];
        c.kind = i == 4 ? ControlKind::toggle : ControlKind::continuous;
        list.push_back(c);
    }
    return list;
}

TEST(EditorLayout, NothingOverlapsAndEverythingFitsAtEverySize) {
    // This vector has to stay alive for the whole loop below, because a span only refers to its
    // elements.
    const auto more = withFiveMore();
    // The vector is converted to a span by hand because a braced list in a range-for needs all its
    // elements to be of one type.
    for (std::span<const ControlDescription> controls : {pluginControls(), std::span<const ControlDescription>(more)}) {
        const Size least = minimumSize(controls);
        for (Size size : {least, kDefaultSize, Size{1600.0, 1000.0}, Size{100.0, 100.0}}) {
            std::ostringstream trace;
            trace << controls.size() << " controls at " << size.width << " x " << size.height;
            // The same checks run eight times, two lists by four sizes; this text tells a
            // failure's reader which pass it came from.
            SCOPED_TRACE(trace.str());
            const Layout l = layOut(controls, size);
            EXPECT_GE(l.size.width, least.width);
            EXPECT_GE(l.size.height, least.height);
            // Built from the size the layout settled on, not the one asked for. A request of 100 x
            // 100 must come back no smaller than the minimum, so measuring against the request
            // would fail a correct layout.
            const Rect window{0.0, 0.0, l.size.width, l.size.height};
            const Rect panels[] = {l.header, l.curvePanel, l.faderPanel, l.meterPanel, l.stagePanel};
            for (std::size_t i = 0; i < std::size(panels); ++i) {
                EXPECT_TRUE(inside(panels[i], window)) << "panel " << i << " " << describe(panels[i]);
                // Starting at i + 1 visits each pair once: five panels give ten pairs.
                for (std::size_t j = i + 1; j < std::size(panels); ++j)
                    EXPECT_FALSE(panels[i].intersects(panels[j]))
                        << "panels " << i << " and " << j << ": " << describe(panels[i]) << " " << describe(panels[j]);
            }
            EXPECT_TRUE(inside(l.curvePlot, l.curvePanel));
            EXPECT_TRUE(inside(l.inputMeter, l.meterPanel));
            EXPECT_TRUE(inside(l.outputMeter, l.meterPanel));
            EXPECT_FALSE(l.inputMeter.intersects(l.outputMeter));
            EXPECT_GE(l.faderPanel.height, 230.0);
            for (std::size_t i = 0; i < controls.size(); ++i) {
                const Rect area = controlArea(l, i);
                SCOPED_TRACE(controls[i].name);
                // A fader must stay within its panel. Any other control may lie anywhere in the
                // window, but then has to keep clear of all five panels, which the next check
                // covers.
                EXPECT_TRUE(inside(area, l.isFader[i] ? l.faderPanel : window)) << describe(area);
                if (!l.isFader[i]) {
                    for (const Rect& panel : panels) EXPECT_FALSE(area.intersects(panel)) << describe(area);
                }
                if (l.isFader[i]) {
                    const FaderLayout& f = l.faders[i];
                    EXPECT_GE(f.column.width, 56.0) << "room for the value's text";
                    EXPECT_GT(f.track.height, 100.0);
                    // y grows downwards, so these two checks put the centre mark above the track
                    // and the track above the value. Touching edges are allowed.
                    EXPECT_LE(f.centre.bottom(), f.track.y);
                    EXPECT_LE(f.track.bottom(), f.value.y);
                }
                for (std::size_t j = i + 1; j < controls.size(); ++j)
                    EXPECT_FALSE(area.intersects(controlArea(l, j))) << "with " << controls[j].name;
            }
            // The preset bar in the header, clear of the title's words; the
            // open menu inside the window, every row of the bank readable.
            for (const Rect& r : {l.presetPrevious, l.presetName, l.presetNext}) {
                EXPECT_TRUE(inside(r, l.header)) << describe(r);
                EXPECT_GE(r.x, l.title.x + 300.0) << describe(r);
            }
            EXPECT_LE(l.presetPrevious.right(), l.presetName.x);
            EXPECT_LE(l.presetName.right(), l.presetNext.x);
            const PresetMenuLayout menu = layOutPresetMenu(l, pluginPresets());
            // Fatal on a mismatch, since the loop below uses menu.count to index the preset bank
            // as well as the rows.
            ASSERT_EQ(menu.count, pluginPresets().size());
            EXPECT_TRUE(inside(menu.menu, window)) << describe(menu.menu);
            EXPECT_GE(menu.menu.y, l.presetName.bottom());
            for (std::size_t i = 0; i < menu.count; ++i) {
                EXPECT_TRUE(inside(menu.rows[i], menu.menu)) << pluginPresets()[i].name;
                EXPECT_GE(menu.rows[i].height, 16.0) << pluginPresets()[i].name;
                if (i > 0) {
                    // Comparing neighbours is enough: each row has a positive height and starts at
                    // or below the end of the one before, so no two rows can overlap.
                    EXPECT_GE(menu.rows[i].y, menu.rows[i - 1].bottom()) << pluginPresets()[i].name;
                }
            }
            EXPECT_TRUE(inside(menu.description, menu.menu));
        }
    }
}

TEST(EditorLayout, BandsRunFromBassToTrebleLeftToRight) {
    const auto all = pluginControls();
    const Layout l = layOut(all, kDefaultSize);
    // The faders come first, one a band; the other controls follow as rows.
    const auto controls = all.first(static_cast<std::size_t>(kParameterCount));
    EXPECT_EQ(controls.front().name, "Rarely");
    EXPECT_EQ(controls.back().name, "Hell");
    for (std::size_t i = 0; i < controls.size(); ++i) EXPECT_TRUE(l.isFader[i]) << controls[i].name;
    for (std::size_t i = controls.size(); i < all.size(); ++i) EXPECT_FALSE(l.isFader[i]) << all[i].name;
    // Starts at 1 so that i - 1 is valid. Both comparisons are strict, so neighbours in order mean
    // the whole run is in order, with no two bands sharing a column position or a centre.
    for (std::size_t i = 1; i < controls.size(); ++i) {
        EXPECT_GT(l.faders[i].column.x, l.faders[i - 1].column.x);
        EXPECT_GT(bandCentre(controls[i], 48000.0), bandCentre(controls[i - 1], 48000.0));
    }
}

}  // namespace
}  // namespace ferrowind::editor

namespace ferrowind::editor {
namespace {

// Every control of the parameter table the editor shows: its default, its
// ends and a value between, written as the editor writes them, read back as
// a typed value to within the text's precision; and the table's every band
// row listed by VST 3, CLAP or LV2 is there.
TEST(EditorControls, ComeFromTheTableAndReadBackTheirTexts) {
    const auto controls = pluginControls();
    int shownRows = 0;
    // The comparison gives true or false, added as 1 or 0. A row counts once if it has at least
    // one of the masked formats, however many it has.
    for (const ParameterDefinition& p : kParameterTable) shownRows += (p.formats & kModernFormats) != 0;
    ASSERT_EQ(controls.size(), static_cast<std::size_t>(shownRows));
    bool bands = true;
    for (const ControlDescription& c : controls) {
        const int row = findParameterById(c.id);
        // Must stop the test here: a negative row cast to std::size_t would become a huge index
        // into the table.
        ASSERT_GE(row, 0) << c.name;
        EXPECT_EQ(c.name, std::string_view(kParameterTable[static_cast<std::size_t>(row)].name));
        if (c.band < 0) bands = false;
        EXPECT_TRUE(c.band >= 0 || !bands) << c.name << ": a band after the other controls";
        for (const double value : {c.defaultValue, 0.0, 1.0, 0.37}) {
            char text[kValueTextSize];
            c.format(value, text);
            // Lies outside the range of values tried, so a parse that reports success without
            // writing a result misses the tolerance below.
            double back = -1.0;
            ASSERT_TRUE(c.parse(text, back)) << c.name << ": \"" << text << "\" did not read back";
            // A switch's text holds only two states, so the value is snapped before comparing:
            // 0.37 should read back as 0 and 1.0 as 1. A continuous control given 0.37 may read
            // back as roughly 0.36 to 0.38, which leaves room for rounding in the text.
            const double expected = c.kind == ControlKind::toggle ? (value >= 0.5 ? 1.0 : 0.0) : value;
            EXPECT_NEAR(back, expected, 0.01) << c.name << ": \"" << text << "\"";
        }
    }
}

}  // namespace
}  // namespace ferrowind::editor
