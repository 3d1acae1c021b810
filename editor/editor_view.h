// The editor without its window: the controls' values, the gestures on
// them, the response curve and the meters, laid out for a size and drawn on
// any Canvas. The window back-end feeds it the pointer and keys in logical
// units and paints what it marks dirty. Every call is on the editor's
// thread (the host's user-interface thread); nothing here allocates after
// construction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "editor/canvas.h"
#include "editor/control_description.h"
#include "editor/editor_host.h"
#include "editor/layout.h"
#include "editor/preset_description.h"

namespace ferrowind::editor {

struct Modifiers {
    bool fine = false;    // Shift: fine drags, steps and notches
    bool control = false;
};

struct PointerEvent {
    Point at;             // logical units
    int button = 1;       // 1 left, 2 middle, 3 right
    Modifiers modifiers;
    std::uint32_t timeMs = 0;
};

enum class Key { none, character, left, right, up, down, pageUp, pageDown, home, end, tab, backTab, enter, escape, backspace, del };

struct KeyEvent {
    Key key = Key::none;
    char character = 0;   // for Key::character: a printable ASCII character
    Modifiers modifiers;
};

class EditorView {
public:
    // With presets, the header holds a preset menu (with none, no menu).
    EditorView(EditorHost& host, std::span<const ControlDescription> controls, double sampleRate,
               std::span<const PresetDescription> presets = {});

    // --- from the host [editor thread]
    // A value set by the host (automation, its own controls, a preset); the
    // control moves. Ignored while the user drags that control.
    void setValue(std::uint32_t id, double value);
    double value(std::uint32_t id) const;
    void setSampleRate(double sampleRate);
    void setSize(Size logical);
    const Layout& layout() const { return layout_; }
    std::span<const ControlDescription> controls() const { return controls_; }
    // Everything is painted again (an exposed window).
    void invalidate() { markAll(); }

    // --- input [editor thread]
    void pointerDown(const PointerEvent& e);
    void pointerMove(const PointerEvent& e);
    void pointerUp(const PointerEvent& e);
    void wheel(const PointerEvent& e, int notches);  // positive: up
    // True when the view used the key.
    bool key(const KeyEvent& e);
    void focusLost();

    // --- time: reads the meters through the host and lets them fall. [editor thread]
    void tick(double seconds);

    // --- drawing: what needs painting since the last paint, and the paint. [editor thread]
    // The areas to paint, at most kMostDirtyAreas; none when nothing changed.
    static constexpr int kMostDirtyAreas = 4;
    bool needsPaint() const { return dirtyCount_ > 0; }
    int dirtyAreas(const Rect*& areas) const {
        areas = dirty_;
        return dirtyCount_;
    }
    // Paints the dirty areas and forgets them.
    void paint(Canvas& canvas);

    // --- presets [editor thread]
    // Gives the controls the preset's values, each as a gesture the host
    // records (begin, perform, end), and shows its name.
    void loadPreset(std::size_t index);
    // The preset after (steps > 0) or before the one shown, round the list;
    // from none, the first or the last.
    void stepPreset(int steps);
    std::span<const PresetDescription> presets() const { return presets_; }
    // The preset shown: the one last loaded, or the one whose values the
    // host gave all at once (-1 none). Modified: a control no longer has the
    // preset's value.
    int shownPreset() const { return preset_; }
    bool presetModified() const { return presetModified_; }
    bool presetMenuOpen() const { return menuOpen_; }
    const PresetMenuLayout& presetMenu() const { return menu_; }

    // For tests and the back-end: the focused control (-1 none), and whether a text is being typed.
    int focusedControl() const { return focus_; }
    bool typing() const { return typing_; }

private:
    int controlAt(Point p) const;
    int controlOfId(std::uint32_t id) const;
    void markAll();
    void mark(const Rect& r);
    // A value changed: the curve, the stage count and that control ('control'
    // -1: any, and everything) need painting.
    // 'fromHost': the host set it, and a preset whose values the controls
    // now all have becomes the one shown.
    void valuesChanged(int control = -1, bool fromHost = false);
    void report(int control, double value);    // begin, perform, end; nothing repainted
    void gesture(int control, double value);   // report, then valuesChanged
    void move(int control, double value);       // perform within a gesture
    void step(int control, double steps, bool fine);
    void startTyping(int control, char first);
    void commitTyping();
    void refreshCurve();
    double pointerValue(int control, Point at) const;

    // The preset shown is modified, or another one's values are the
    // controls' now ('adopt': the host changed them).
    void checkPreset(bool adopt);
    bool holdsPreset(std::size_t index) const;
    void openMenu(bool open);
    int menuRowAt(Point p) const;
    bool menuKey(const KeyEvent& e);

    void paintHeader(Canvas& c);
    void paintPresetBar(Canvas& c);
    void paintPresetMenu(Canvas& c);
    void paintCurve(Canvas& c);
    void paintFader(Canvas& c, std::size_t control);
    void paintRow(Canvas& c, std::size_t control);
    void paintMeters(Canvas& c);
    void paintStages(Canvas& c);

    EditorHost& host_;
    std::span<const ControlDescription> controls_;
    double values_[kMaxControls] = {};
    double sampleRate_;
    double centres_[kMaxControls] = {};
    static constexpr int kMostStageSteps = 8;
    double stageSteps_[kMaxControls][kMostStageSteps] = {};
    int stageStepCount_[kMaxControls] = {};
    SettingFacts facts_;
    Layout layout_;
    Rect dirty_[kMostDirtyAreas];
    int dirtyCount_ = 0;

    // The curve, recomputed when a value or the rate changes.
    static constexpr int kCurvePoints = 240;
    double frequencies_[kCurvePoints] = {};
    double curve_[kCurvePoints] = {};
    double curveLow_ = -12.0, curveHigh_ = 12.0;

    // Gestures.
    int dragging_ = -1;
    double dragStartValue_ = 0.0;
    Point dragStart_;
    bool dragFine_ = false;
    int lastClicked_ = -1;
    std::uint32_t lastClickTime_ = 0;
    Point lastClickAt_;
    int focus_ = -1;
    bool typing_ = false;
    char typed_[24] = {};
    int typedLength_ = 0;

    // Meters as shown, in dBFS, and the peaks held.
    double inputPeak_ = -120.0, inputRms_ = -120.0, outputPeak_ = -120.0, outputRms_ = -120.0;
    double gainChange_ = 0.0;
    bool levelsKnown_ = false;
    static constexpr double kMeterInterval = 1.0 / 30.0 - 0.002;  // a host's 60 Hz timer may run a little fast
    double meterClock_ = kMeterInterval;

    // Presets.
    std::span<const PresetDescription> presets_;
    int preset_ = -1;
    bool presetModified_ = false;
    bool menuOpen_ = false;
    int menuHighlight_ = -1;
    PresetMenuLayout menu_;
};

}  // namespace ferrowind::editor
