// The editor in a window under Xvfb, embedded by a host of our own, driven
// with synthetic pointer and keyboard input (XTest) as a user drives it.
// Screenshots are compared with the reference images (screenshot_check.h).
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/parameter_text.h"
#include "editor/editor_view.h"
#include "editor/embedding_host.h"
#include "editor/screenshot_check.h"
#include "editor/xvfb_display.h"

namespace ferrowind::testing {
namespace {

using editor::Editor;

// Levels the host reports, fixed so that the meters draw the same every time.
LevelReading fixedLevels() {
    LevelReading r;
    r.inputPeak = 0.5f;
    r.inputRms = 0.18f;
    r.outputPeak = 0.8f;
    r.outputRms = 0.3f;
    r.frames = 512;
    return r;
}

class EditorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb.ok()) << "Xvfb did not start (Debian: xvfb)";
        host.levels = fixedLevels();
    }

    int controlIndex(const char* name) const {
        const auto controls = editor.view().controls();
        for (std::size_t i = 0; i < controls.size(); ++i)
            if (controls[i].name == name) return static_cast<int>(i);
        return -1;
    }
    const editor::FaderLayout& fader(const char* name) {
        return editor.view().layout().faders[static_cast<std::size_t>(controlIndex(name))];
    }
    void click(editor::Point p) {
        window.movePointer(static_cast<int>(p.x), static_cast<int>(p.y));
        window.press();
        window.release();
        window.pump(editor, 30);
    }
    const Gesture& lastPerform() const {
        for (auto it = host.gestures.rbegin(); it != host.gestures.rend(); ++it)
            if (it->kind == Gesture::perform) return *it;
        static const Gesture none{Gesture::perform, 0xffffffffu, -1.0};
        return none;
    }
    // The recorded gestures are whole: begin, performs on the same control, end.
    void expectWholeGestures(std::uint32_t id) const {
        int open = 0;
        for (const Gesture& g : host.gestures) {
            EXPECT_EQ(g.id, id);
            if (g.kind == Gesture::begin) EXPECT_EQ(open++, 0) << "a gesture began inside another";
            else if (g.kind == Gesture::end) EXPECT_EQ(--open, 0) << "a gesture ended that had not begun";
            else EXPECT_EQ(open, 1) << "a value was performed outside a gesture";
        }
        EXPECT_EQ(open, 0) << "a gesture did not end";
    }

    XvfbDisplay xvfb;
    RecordingHost host;
    Editor editor{host, 48000.0};
    EmbeddingHost window{960, 600};
};

TEST_F(EditorWindow, OpensDrawsResizesAndCloses) {
    ASSERT_TRUE(editor.open(window.window(), 1.0));
    window.pump(editor);
    int w = 0, h = 0;
    ASSERT_TRUE(window.childSize(w, h));
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 600);
    expectLooksLike(window.screenshot(), "default.png");

    // The host resizes its window; the editor follows it.
    window.resize(1280, 800);
    window.pump(editor);
    ASSERT_TRUE(window.childSize(w, h));
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 800);
    std::uint32_t ew = 0, eh = 0;
    editor.size(ew, eh);
    EXPECT_EQ(ew, 1280u);
    EXPECT_EQ(eh, 800u);
    expectLooksLike(window.screenshot(), "large.png");

    // Never below its minimum.
    std::uint32_t mw = 0, mh = 0;
    editor.minimumSize(mw, mh);
    window.resize(400, 300);
    window.pump(editor);
    ASSERT_TRUE(window.childSize(w, h));
    EXPECT_EQ(w, static_cast<int>(mw));
    EXPECT_EQ(h, static_cast<int>(mh));

    editor.close();
    XSync(window.display(), False);
    EXPECT_EQ(window.childCount(), 0) << "the editor's window outlived its close";
    ASSERT_TRUE(editor.open(window.window(), 1.0));
    window.pump(editor, 50);
    EXPECT_EQ(window.childCount(), 1);
}

TEST_F(EditorWindow, IsReadableAtTwiceTheScale) {
    window.resize(1920, 1200);
    ASSERT_TRUE(editor.open(window.window(), 2.0));
    window.pump(editor);
    int w = 0, h = 0;
    ASSERT_TRUE(window.childSize(w, h));
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1200);
    expectLooksLike(window.screenshot(), "scale2.png");
}

TEST_F(EditorWindow, FollowsAScaleChangeAndHidesAndShows) {
    ASSERT_TRUE(editor.open(window.window(), 1.0));
    window.pump(editor);
    window.resize(1920, 1200);
    editor.setScale(2.0);
    window.pump(editor);
    int w = 0, h = 0;
    ASSERT_TRUE(window.childSize(w, h));
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1200);
    std::uint32_t mw = 0, mh = 0;
    editor.minimumSize(mw, mh);
    const editor::Size least = editor::minimumSize(editor.view().controls());
    EXPECT_EQ(mw, static_cast<std::uint32_t>(std::ceil(least.width * 2.0)));
    EXPECT_EQ(mh, static_cast<std::uint32_t>(std::ceil(least.height * 2.0)));
    expectLooksLike(window.screenshot(), "scale2.png");

    const auto mapped = [&] {
        XWindowAttributes a;
        XGetWindowAttributes(window.display(), editor.window(), &a);
        return a.map_state == IsViewable;
    };
    EXPECT_TRUE(mapped());
    editor.setVisible(false);
    window.pump(editor, 30);
    EXPECT_FALSE(mapped());
    editor.setVisible(true);
    window.pump(editor, 30);
    EXPECT_TRUE(mapped());
}

TEST_F(EditorWindow, ADragReachesTheHostAsOneGestureAndMovesTheCurve) {
    ASSERT_TRUE(editor.open(window.window(), 1.0));
    window.pump(editor);
    const Image before = window.screenshot();
    const auto& f = fader("Satan");
    const editor::Point start = thumbAt(f, 0.5);
    window.movePointer(static_cast<int>(start.x), static_cast<int>(start.y));
    window.press();
    for (int dy = 5; dy <= 40; dy += 5) {
        window.movePointer(static_cast<int>(start.x), static_cast<int>(start.y) - dy);
        window.pump(editor, 20);
    }
    window.release();
    window.pump(editor);

    expectWholeGestures(3);
    ASSERT_GE(host.gestures.size(), 3u);
    EXPECT_EQ(host.gestures.front().kind, Gesture::begin);
    const double expected = 0.5 + 40.0 / f.track.height;
    EXPECT_NEAR(lastPerform().value, expected, 1.5 / f.track.height);
    EXPECT_EQ(editor.view().value(3), lastPerform().value);

    // The curve changed with it.
    const auto& plot = editor.view().layout().curvePlot;
    const Image after = window.screenshot();
    EXPECT_GT(differingPixels(before, after, kTolerance, static_cast<int>(plot.x), static_cast<int>(plot.y),
                              static_cast<int>(plot.width), static_cast<int>(plot.height)),
              500u)
        << "the response curve did not move with the drag";
    // What the drag painted piecemeal is what a whole repaint paints.
    editor.view().invalidate();
    window.pump(editor, 50);
    EXPECT_EQ(differingPixels(after, window.screenshot(), 2), 0u) << "the repaints of the drag left marks";

    // With Shift held a drag moves a tenth as far.
    host.gestures.clear();
    const double from = editor.view().value(3);
    const editor::Point now = thumbAt(f, from);
    window.movePointer(static_cast<int>(now.x), static_cast<int>(now.y));
    XTestFakeKeyEvent(window.display(), XKeysymToKeycode(window.display(), XK_Shift_L), True, CurrentTime);
    window.press();
    for (int dy = 10; dy <= 50; dy += 10) {
        window.movePointer(static_cast<int>(now.x), static_cast<int>(now.y) - dy);
        window.pump(editor, 20);
    }
    window.release();
    XTestFakeKeyEvent(window.display(), XKeysymToKeycode(window.display(), XK_Shift_L), False, CurrentTime);
    window.pump(editor);
    expectWholeGestures(3);
    EXPECT_NEAR(lastPerform().value - from, 5.0 / f.track.height, 1.5 / f.track.height);
}

TEST_F(EditorWindow, TypedValuesDoubleClicksWheelAndKeysReachTheHost) {
    ASSERT_TRUE(editor.open(window.window(), 1.0));
    window.pump(editor);
    const auto& f = fader("Pick");

    // Typed: a click on the value, the digits, Enter.
    click({f.value.centreX(), f.value.centreY()});
    EXPECT_TRUE(editor.view().typing());
    window.type("0.7");
    window.key("Return");
    window.pump(editor);
    float typed = 0.0f;
    ASSERT_TRUE(parameterValueOfText("0.7", typed));
    expectWholeGestures(2);
    EXPECT_EQ(lastPerform().value, static_cast<double>(typed));
    EXPECT_EQ(editor.view().value(2), static_cast<double>(typed));

    // Text that is no number, and Escape, change nothing.
    host.gestures.clear();
    click({f.value.centreX(), f.value.centreY()});
    window.type("abc");
    window.key("Return");
    click({f.value.centreX(), f.value.centreY()});
    window.type("0.1");
    window.key("Escape");
    window.pump(editor);
    EXPECT_TRUE(host.gestures.empty()) << "a text that stands for no value, or one abandoned, reached the host";
    EXPECT_EQ(editor.view().value(2), static_cast<double>(typed));

    // A double-click on the fader puts it back to its default.
    host.gestures.clear();
    const editor::Point thumb = thumbAt(f, editor.view().value(2));
    window.movePointer(static_cast<int>(thumb.x), static_cast<int>(thumb.y));
    window.press();
    window.release();
    window.press();
    window.release();
    window.pump(editor);
    EXPECT_EQ(lastPerform().value, 0.5);
    EXPECT_EQ(editor.view().value(2), 0.5);

    // A wheel notch up, then arrow keys on the focused control, fine with Shift.
    host.gestures.clear();
    window.press(4);
    window.release(4);
    window.pump(editor, 50);
    EXPECT_NEAR(lastPerform().value, 0.51, 1e-9);
    window.key("Up");
    window.pump(editor, 50);
    EXPECT_NEAR(lastPerform().value, 0.52, 1e-9);
    window.key("Down", true);
    window.pump(editor, 50);
    EXPECT_NEAR(lastPerform().value, 0.519, 1e-9);
    expectWholeGestures(2);

    // Tab moves the focus to the next band up, whose arrow keys then act.
    host.gestures.clear();
    window.key("Tab");
    window.key("Up");
    window.pump(editor, 50);
    expectWholeGestures(1);  // Fizz
    EXPECT_NEAR(editor.view().value(1), 0.51, 1e-9);
}

TEST_F(EditorWindow, AHostChangeMovesTheControlAndTheStageCount) {
    ASSERT_TRUE(editor.open(window.window(), 1.0));
    window.pump(editor);
    const auto& f = fader("Satan");
    const Image before = window.screenshot();
    editor.setParameter(3, 0.9);
    window.pump(editor);
    const Image after = window.screenshot();
    EXPECT_TRUE(host.gestures.empty()) << "a host's own change came back as a gesture";
    // The thumb left 0.5 and sits at 0.9.
    EXPECT_TRUE(showsThumbAt(before, f, 0.5));
    EXPECT_FALSE(showsThumbAt(after, f, 0.5));
    EXPECT_TRUE(showsThumbAt(after, f, 0.9));
    const auto& stages = editor.view().layout().stagePanel;
    EXPECT_GT(differingPixels(before, after, kTolerance, static_cast<int>(stages.x), static_cast<int>(stages.y),
                              static_cast<int>(stages.width), static_cast<int>(stages.height)),
              50u)
        << "the stage count did not change from 11 to 14";
    expectLooksLike(after, "satan_0.9.png");
}

// The factory presets from the header: the buttons step round the bank,
// the name opens the menu, and every load reaches the host as one whole
// gesture a parameter with the bank's value; a change the user makes is
// marked, and a host that gives a preset's values has it named.
class EditorPresets : public EditorWindow {
protected:
    // The gestures since the last check are one begin, perform and end on
    // each of the ten parameters, with the preset's values.
    void expectLoaded(std::size_t index) {
        const editor::PresetDescription& preset = editor.view().presets()[index];
        SCOPED_TRACE(std::string(preset.name));
        ASSERT_EQ(host.gestures.size(), 3 * preset.values.size());
        std::vector<bool> seen(preset.values.size(), false);
        for (std::size_t g = 0; g < host.gestures.size(); g += 3) {
            const std::uint32_t id = host.gestures[g].id;
            ASSERT_LT(id, preset.values.size());
            EXPECT_FALSE(seen[id]) << "parameter " << id << " set twice";
            seen[id] = true;
            EXPECT_EQ(host.gestures[g].kind, Gesture::begin);
            EXPECT_EQ(host.gestures[g + 1].kind, Gesture::perform);
            EXPECT_EQ(host.gestures[g + 2].kind, Gesture::end);
            EXPECT_EQ(host.gestures[g + 1].id, id);
            EXPECT_EQ(host.gestures[g + 2].id, id);
            EXPECT_EQ(host.gestures[g + 1].value, static_cast<double>(preset.values[id])) << "parameter " << id;
            EXPECT_EQ(editor.view().value(id), static_cast<double>(preset.values[id])) << "parameter " << id;
        }
        EXPECT_EQ(editor.view().shownPreset(), static_cast<int>(index));
        EXPECT_FALSE(editor.view().presetModified());
        EXPECT_FALSE(editor.view().presetMenuOpen());
        host.gestures.clear();
    }
    static editor::Point centreOf(const editor::Rect& r) { return {r.centreX(), r.centreY()}; }
    // The editor open, the bank's first preset loaded from the next button.
    void openWithTheFirstPreset() {
        ASSERT_TRUE(editor.open(window.window(), 1.0));
        window.pump(editor);
        click(centreOf(layout().presetNext));
        expectLoaded(0);
    }
    const editor::Layout& layout() { return editor.view().layout(); }
};

TEST_F(EditorPresets, TheButtonsStepRoundTheBank) {
    const std::size_t count = editor::pluginPresets().size();
    ASSERT_GE(count, 3u);
    ASSERT_TRUE(editor.open(window.window(), 1.0));
    window.pump(editor);
    EXPECT_EQ(editor.view().shownPreset(), -1) << "the default setting is no preset";

    click(centreOf(layout().presetNext));
    expectLoaded(0);
    click(centreOf(layout().presetNext));
    expectLoaded(1);
    click(centreOf(layout().presetPrevious));
    expectLoaded(0);
    click(centreOf(layout().presetPrevious));
    expectLoaded(count - 1);
    click(centreOf(layout().presetNext));
    expectLoaded(0);
    // The wheel over the bar: down is on, up is back.
    window.movePointer(static_cast<int>(layout().presetName.centreX()), static_cast<int>(layout().presetName.centreY()));
    window.press(5);
    window.release(5);
    window.pump(editor, 50);
    expectLoaded(1);
    window.press(4);
    window.release(4);
    window.pump(editor, 50);
    expectLoaded(0);
}

TEST_F(EditorPresets, TheMenuListsTheBankAndLoadsThePresetClicked) {
    const auto presets = editor::pluginPresets();
    ASSERT_NO_FATAL_FAILURE(openWithTheFirstPreset());

    click(centreOf(layout().presetName));
    ASSERT_TRUE(editor.view().presetMenuOpen());
    const editor::PresetMenuLayout& menu = editor.view().presetMenu();
    ASSERT_EQ(menu.count, presets.size());
    // Every row inside the window, below the header, none over another.
    for (std::size_t i = 0; i < menu.count; ++i) {
        const editor::Rect& r = menu.rows[i];
        EXPECT_GE(r.y, layout().header.bottom()) << presets[i].name;
        EXPECT_LE(r.bottom(), layout().size.height) << presets[i].name;
        if (i > 0) {
            EXPECT_GE(r.y, menu.rows[i - 1].bottom()) << presets[i].name;
        }
    }
    // The pointer over the third preset: it is lit and described at the foot.
    window.movePointer(static_cast<int>(menu.rows[2].centreX()), static_cast<int>(menu.rows[2].centreY()));
    window.pump(editor, 50);
    expectLooksLike(window.screenshot(), "preset_menu.png");
    click(centreOf(menu.rows[2]));
    expectLoaded(2);
    // The menu's drawing leaves nothing behind when it closes.
    const Image closed = window.screenshot();
    editor.view().invalidate();
    window.pump(editor, 50);
    EXPECT_EQ(differingPixels(closed, window.screenshot(), 2), 0u) << "the closed menu left marks";

    // A click beside an open menu closes it and changes nothing; so does a
    // second click on the name, and Escape.
    click(centreOf(layout().presetName));
    ASSERT_TRUE(editor.view().presetMenuOpen());
    click(centreOf(layout().curvePlot));
    EXPECT_FALSE(editor.view().presetMenuOpen());
    click(centreOf(layout().presetName));
    click(centreOf(layout().presetName));
    EXPECT_FALSE(editor.view().presetMenuOpen());
    click(centreOf(layout().presetName));
    window.key("Escape");
    window.pump(editor, 30);
    EXPECT_FALSE(editor.view().presetMenuOpen());
    EXPECT_TRUE(host.gestures.empty()) << "closing the menu changed a parameter";
    EXPECT_EQ(editor.view().shownPreset(), 2);

    // From the keyboard: the arrows go from the preset shown, Return loads.
    click(centreOf(layout().presetName));
    window.key("Down");
    window.key("Down");
    window.key("Return");
    window.pump(editor, 30);
    expectLoaded(4);
}

TEST_F(EditorPresets, AChangedControlIsMarkedAndAHostsPresetIsNamed) {
    const auto presets = editor::pluginPresets();
    ASSERT_NO_FATAL_FAILURE(openWithTheFirstPreset());
    const editor::Rect bar = layout().presetName;
    const auto barPixels = [&](const Image& a, const Image& b) {
        return differingPixels(a, b, kTolerance, static_cast<int>(bar.x), static_cast<int>(bar.y),
                               static_cast<int>(bar.width), static_cast<int>(bar.height));
    };
    const Image loaded = window.screenshot();

    // A wheel notch on a fader: the preset is modified, and the bar says so.
    const auto& f = fader("Satan");
    window.movePointer(static_cast<int>(f.track.centreX()), static_cast<int>(f.track.centreY()));
    window.press(4);
    window.release(4);
    window.pump(editor, 50);
    EXPECT_EQ(editor.view().shownPreset(), 0);
    EXPECT_TRUE(editor.view().presetModified());
    const Image modified = window.screenshot();
    EXPECT_GT(barPixels(loaded, modified), 20u) << "the change is not marked";
    expectLooksLike(modified, "preset_modified.png");
    // The host puts the value back: the mark goes.
    editor.setParameter(3, presets[0].values[3]);
    window.pump(editor, 50);
    EXPECT_FALSE(editor.view().presetModified());
    EXPECT_EQ(barPixels(loaded, window.screenshot()), 0u);

    // The host loads a preset of its own, one value at a time: once the
    // values are the bank's, the editor names it, and sends nothing back.
    host.gestures.clear();
    for (std::uint32_t id = 0; id < presets[5].values.size(); ++id) editor.setParameter(id, presets[5].values[id]);
    window.pump(editor, 50);
    EXPECT_EQ(editor.view().shownPreset(), 5);
    EXPECT_FALSE(editor.view().presetModified());
    EXPECT_TRUE(host.gestures.empty());
    // And values that are no preset's leave the last one marked as changed.
    editor.setParameter(0, 0.123);
    window.pump(editor, 50);
    EXPECT_EQ(editor.view().shownPreset(), 5);
    EXPECT_TRUE(editor.view().presetModified());
}

// The controls a later version adds, as rows beside the meters: the
// layout makes room for them from their descriptions alone.
void formatDecibels(double v, char (&text)[editor::kValueTextSize]) {
    std::snprintf(text, sizeof text, "%+.1f dB", v * 48.0 - 24.0);
}
void formatPercent(double v, char (&text)[editor::kValueTextSize]) { std::snprintf(text, sizeof text, "%.0f %%", v * 100.0); }
void formatSwitch(double v, char (&text)[editor::kValueTextSize]) { std::snprintf(text, sizeof text, "%s", v >= 0.5 ? "on" : "off"); }
bool parseAny(std::string_view, double&) { return false; }

TEST(EditorWindows, MakesRoomForMoreControlsAsRows) {
    XvfbDisplay xvfb;
    ASSERT_TRUE(xvfb.ok()) << "Xvfb did not start (Debian: xvfb)";
    // The plug-in's bands, then five rows of this test's own.
    std::vector<editor::ControlDescription> controls;
    for (const editor::ControlDescription& c : editor::pluginControls())
        if (c.band >= 0) controls.push_back(c);
    const struct {
        const char* name;
        editor::ControlKind kind;
        double value;
        void (*format)(double, char (&)[editor::kValueTextSize]);
    } more[] = {{"Input", editor::ControlKind::continuous, 0.5, formatDecibels},
                {"Output", editor::ControlKind::continuous, 0.4, formatDecibels},
                {"Mix", editor::ControlKind::continuous, 1.0, formatPercent},
                {"Match", editor::ControlKind::toggle, 1.0, formatSwitch},
                {"Bypass", editor::ControlKind::toggle, 0.0, formatSwitch}};
    for (std::uint32_t i = 0; i < 5; ++i) {
        editor::ControlDescription c;
        c.id = 10 + i;
        c.name = more[i].name;
        c.kind = more[i].kind;
        c.defaultValue = more[i].value;
        c.neutral = more[i].kind == editor::ControlKind::continuous && i < 2 ? 0.5 : -1.0;
        c.format = more[i].format;
        c.parse = parseAny;
        controls.push_back(c);
    }
    RecordingHost host;
    host.levels = fixedLevels();
    EmbeddingHost window(960, 600);
    Editor editor(host, 48000.0, controls);
    ASSERT_TRUE(editor.open(window.window(), 1.0));
    window.pump(editor);
    int w = 0, h = 0;
    ASSERT_TRUE(window.childSize(w, h));
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 600);
    expectLooksLike(window.screenshot(), "more_controls.png");

    // A click on the switch flips it, as one gesture.
    const auto& bypass = editor.view().layout().rows[14];
    window.movePointer(static_cast<int>(bypass.track.x + 10), static_cast<int>(bypass.track.centreY()));
    window.press();
    window.release();
    window.pump(editor, 50);
    ASSERT_EQ(host.gestures.size(), 3u);
    EXPECT_EQ(host.gestures[1].id, 14u);
    EXPECT_EQ(host.gestures[1].value, 1.0);
    // A second click straight after flips it back: no double-click on a switch.
    window.press();
    window.release();
    window.pump(editor, 50);
    ASSERT_EQ(host.gestures.size(), 6u);
    EXPECT_EQ(host.gestures[4].value, 0.0);
}

// Two editors open side by side, as two instances of the plug-in in one
// host: each reports to its own host, and closing one leaves the other at work.
TEST(EditorWindows, SeveralOpenAtOnceKeepToThemselves) {
    XvfbDisplay xvfb;
    ASSERT_TRUE(xvfb.ok()) << "Xvfb did not start (Debian: xvfb)";
    RecordingHost hostA, hostB;
    hostA.levels = hostB.levels = fixedLevels();
    EmbeddingHost windowA(960, 600, 0, 0), windowB(960, 600, 1000, 0);
    auto editorA = std::make_unique<Editor>(hostA, 48000.0);
    Editor editorB(hostB, 48000.0);
    ASSERT_TRUE(editorA->open(windowA.window(), 1.0));
    ASSERT_TRUE(editorB.open(windowB.window(), 1.0));
    const auto both = [&] {
        editorA->idle();
        editorB.idle();
    };
    windowA.pump(both);

    // Drag Satan in B only.
    const auto& f = editorB.view().layout().faders[6];
    const editor::Point start = thumbAt(f, 0.5);
    windowB.movePointer(static_cast<int>(start.x), static_cast<int>(start.y));
    windowB.press();
    windowB.movePointer(static_cast<int>(start.x), static_cast<int>(start.y) - 20);
    windowB.pump(both, 50);
    windowB.release();
    windowB.pump(both);
    EXPECT_TRUE(hostA.gestures.empty()) << "the other editor's drag reached this host";
    ASSERT_FALSE(hostB.gestures.empty());
    EXPECT_EQ(editorA->view().value(3), 0.5);
    EXPECT_GT(editorB.view().value(3), 0.5);

    // A closes (its instance goes); B still draws and takes values.
    editorA.reset();
    EXPECT_EQ(windowA.childCount(), 0);
    editorB.setParameter(3, 0.2);
    windowB.pump([&] { editorB.idle(); });
    EXPECT_TRUE(showsThumbAt(windowB.screenshot(), f, 0.2));
}

}  // namespace
}  // namespace ferrowind::testing
