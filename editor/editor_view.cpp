/*
 * Turns pointer, wheel, key and host input into control values, keeps the curve, the stage marks,
 * the meters and the shown preset in step with them, and collects the areas to repaint. Inside the
 * view a control is its index in controls_; the host and the presets' value lists go by
 * identifier. A user's change passes through report or move, which store the value and tell the
 * host, and then valuesChanged; a host's change enters by setValue and reaches the same
 * valuesChanged without being reported back. A drag is the one gesture left open between calls:
 * pointerDown begins it, pointerMove performs, pointerUp or focusLost ends it, and dragging_ is -1
 * outside it. An open menu takes input first, then a text being typed, then the controls.
 */
#include "editor/editor_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace ferrowind::editor {

namespace {

constexpr std::uint32_t kDoubleClickMs = 400;
constexpr double kDoubleClickDistance = 5.0;
constexpr double kMeterFloor = -72.0;
constexpr double kPeakFallPerSecond = 24.0;  // dB
constexpr double kLowestFrequency = 20.0;

double limit01(double v) { return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v; }

}  // namespace

// Both spans are views, not copies, so the arrays behind them must outlive the editor. They are
// cut to kMaxControls and kMaxPresets because the per-control arrays have a fixed size.
EditorView::EditorView(EditorHost& host, std::span<const ControlDescription> controls, double sampleRate,
                       std::span<const PresetDescription> presets)
    : host_(host),
      controls_(controls.first(std::min(controls.size(), kMaxControls))),
      sampleRate_(sampleRate),
      presets_(presets.first(std::min(presets.size(), kMaxPresets))) {
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        values_[i] = controls_[i].defaultValue;
    }
    setSampleRate(sampleRate);
    setSize(kDefaultSize);
}

// --- from the host

void EditorView::setValue(std::uint32_t id, double value) {
    const int c = controlOfId(id);
    // An identifier no control has is ignored. During a drag the pointer decides, so a host's
    // value cannot pull the control away from it.
    if (c < 0 || c == dragging_) return;
    value = limit01(value);
    if (values_[c] == value) return;
    values_[c] = value;
    // A host that recalls a preset sends its values one by one; 'fromHost' lets the last one to
    // arrive complete the match and change the name shown.
    valuesChanged(c, true);
}

double EditorView::value(std::uint32_t id) const {
    const int c = controlOfId(id);
    return c < 0 ? 0.0 : values_[c];
}

void EditorView::setSampleRate(double sampleRate) {
    sampleRate_ = sampleRate > 0.0 ? sampleRate : 48000.0;
    for (std::size_t i = 0; i < controls_.size(); ++i) centres_[i] = bandCentre(controls_[i], sampleRate_);
    // Log-spaced from 20 Hz to just below the Nyquist frequency.
    const double low = std::log(kLowestFrequency), high = std::log(sampleRate_ / 2.0 * 0.999);
    // Dividing by kCurvePoints - 1 puts a point on both ends: at 48000 Hz the first is 20 Hz and
    // the last 23976 Hz.
    for (int i = 0; i < kCurvePoints; ++i) frequencies_[i] = std::exp(low + (high - low) * i / (kCurvePoints - 1));
    valuesChanged();
}

void EditorView::setSize(Size logical) {
    layout_ = layOut(controls_, logical);
    // The menu is placed from layout_, so the layout has to be renewed first.
    menu_ = layOutPresetMenu(layout_, presets_);
    markAll();
}

// Translates the host's identifier to the index used by values_, centres_ and the layout; -1 when
// there is none.
int EditorView::controlOfId(std::uint32_t id) const {
    for (std::size_t i = 0; i < controls_.size(); ++i)
        if (controls_[i].id == id) return static_cast<int>(i);
    return -1;
}

int EditorView::controlAt(Point p) const {
    for (std::size_t i = 0; i < controls_.size(); ++i)
        if (controlArea(layout_, i).contains(p)) return static_cast<int>(i);
    return -1;
}

void EditorView::markAll() {
    dirty_[0] = {0.0, 0.0, layout_.size.width, layout_.size.height};
    dirtyCount_ = 1;
}

// Only an area wholly inside one already marked is dropped; areas that merely overlap are both
// kept. When all kMostDirtyAreas places are taken, the whole view replaces them, so no change goes
// unpainted.
void EditorView::mark(const Rect& r) {
    for (int i = 0; i < dirtyCount_; ++i) {
        const Rect& d = dirty_[i];
        if (r.x >= d.x && r.y >= d.y && r.right() <= d.right() && r.bottom() <= d.bottom()) return;
    }
    if (dirtyCount_ == kMostDirtyAreas) {
        markAll();
        return;
    }
    dirty_[dirtyCount_++] = r;
}

void EditorView::valuesChanged(int control, bool fromHost) {
    // checkPreset, settingFacts and the curve all read values_, so callers store the new value
    // before they come here.
    checkPreset(fromHost);
    facts_ = settingFacts(controls_, values_);
    refreshCurve();
    // Each fader's stage marks follow the others' values; a fader whose
    // marks moved is painted again.
    bool marksMoved = false;
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        double steps[kMostStageSteps];
        const int n = stageSteps(controls_, values_, i, steps, kMostStageSteps);
        // The counts are compared first, so std::equal only ever compares lists of the same
        // length.
        if (n == stageStepCount_[i] && std::equal(steps, steps + n, stageSteps_[i])) continue;
        std::copy(steps, steps + n, stageSteps_[i]);
        stageStepCount_[i] = n;
        marksMoved = true;
    }
    if (control < 0 || marksMoved) {
        markAll();
        return;
    }
    mark(layout_.curvePanel);
    mark(layout_.stagePanel);
    mark(controlArea(layout_, static_cast<std::size_t>(control)));
}

void EditorView::refreshCurve() {
    responseDecibels(controls_, values_, sampleRate_, frequencies_, curve_, kCurvePoints);
    // The range: at least -12 to +12 dB, widened to whole steps of 6, 12 or 24 dB.
    double low = -12.0, high = 12.0;
    for (double d : curve_) {
        // A point with no finite level, such as minus infinity decibels for a gain of zero, must
        // not set the range.
        if (!std::isfinite(d)) continue;
        low = std::min(low, d);
        high = std::max(high, d);
    }
    low = std::max(low, -120.0);
    const double span = high - low;
    // For example, a curve from -50 to +12 dB spans 62, so the unit is 12 and the range becomes
    // -60 to +12; one from -30 to +12 spans 42 and keeps steps of 6.
    const double unit = span > 96.0 ? 24.0 : span > 48.0 ? 12.0 : 6.0;
    curveLow_ = std::floor(low / unit) * unit;
    curveHigh_ = std::ceil(high / unit) * unit;
}

// --- gestures

void EditorView::report(int control, double value) {
    const std::uint32_t id = controls_[static_cast<std::size_t>(control)].id;
    value = limit01(value);
    host_.beginEdit(id);
    // Stored before the host hears of it: if the host answers performEdit by calling setValue with
    // the same value, setValue finds nothing changed and stops there.
    values_[control] = value;
    host_.performEdit(id, value);
    host_.endEdit(id);
}

void EditorView::gesture(int control, double value) {
    report(control, value);
    valuesChanged(control);
}

void EditorView::move(int control, double value) {
    value = limit01(value);
    // A pointer dragged on past the end of the track gives the same limited value again, and the
    // host gets no repeated performs.
    if (values_[control] == value) return;
    values_[control] = value;
    host_.performEdit(controls_[static_cast<std::size_t>(control)].id, value);
    valuesChanged(control);
}

void EditorView::step(int control, double steps, bool fine) {
    const ControlDescription& c = controls_[static_cast<std::size_t>(control)];
    if (c.kind == ControlKind::toggle) {
        // A switch has no steps in between: any step up turns it on, any step down turns it off.
        gesture(control, steps > 0 ? 1.0 : 0.0);
        return;
    }
    // With a step of 0.01, one step up from 0.503 gives 51.3 steps, rounded to 51, so 0.51; fine,
    // the size is 0.001 and the result 0.504. A target beyond 0 or 1 is limited in report.
    const double size = fine ? c.step / 10.0 : c.step;
    // Round to the step's grid, so that steps from 0.5 land on 0.51, 0.52...
    const double target = std::round((values_[control] + steps * size) / size) * size;
    gesture(control, target);
}

// Measures from where the drag started, not from the last move, so rounding does not add up. The
// result may lie outside 0 to 1; move limits it.
double EditorView::pointerValue(int control, Point at) const {
    const std::size_t i = static_cast<std::size_t>(control);
    const double scale = dragFine_ ? 0.1 : 1.0;
    if (layout_.isFader[i]) {
        const double travel = std::max(layout_.faders[i].track.height, 1.0);
        // y grows downwards, so moving up raises the value: on a track 200 high, 50 units up from
        // 0.5 gives 0.75, or 0.525 when fine.
        return dragStartValue_ + (dragStart_.y - at.y) / travel * scale;
    }
    const double travel = std::max(layout_.rows[i].track.width, 1.0);
    return dragStartValue_ + (at.x - dragStart_.x) / travel * scale;
}

void EditorView::pointerDown(const PointerEvent& e) {
    // Must come before focus_ changes below, since commitTyping gives the text to the focused
    // control.
    if (typing_) commitTyping();
    // An open menu takes the click: a preset's row loads it, anywhere
    // outside closes the menu (on the preset's name too, which opened it).
    if (menuOpen_) {
        const int row = menuRowAt(e.at);
        // Another button on a row neither loads nor closes. Whatever the click does here, it does
        // not reach the controls under the menu.
        if (row >= 0 && e.button == 1) loadPreset(static_cast<std::size_t>(row));
        else if (!menu_.menu.contains(e.at)) openMenu(false);
        return;
    }
    if (!presets_.empty() && e.button == 1) {
        if (layout_.presetPrevious.contains(e.at)) return stepPreset(-1);
        if (layout_.presetNext.contains(e.at)) return stepPreset(1);
        if (layout_.presetName.contains(e.at)) return openMenu(true);
    }
    const int c = controlAt(e.at);
    // Only the left button works a control, but a click of any button beside the controls takes
    // the focus away.
    if (c < 0 || e.button != 1) {
        if (c < 0 && focus_ >= 0) {
            focus_ = -1;
            markAll();
        }
        return;
    }
    const std::size_t i = static_cast<std::size_t>(c);
    const ControlDescription& d = controls_[i];
    focus_ = c;
    markAll();
    // A switch flips on every click, however quick.
    if (d.kind == ControlKind::toggle) {
        gesture(c, values_[c] >= 0.5 ? 0.0 : 1.0);
        return;
    }
    // The unsigned difference stays right when the millisecond counter wraps: from 4294967200 to
    // 100 it is 196.
    const bool again = c == lastClicked_ && e.timeMs - lastClickTime_ <= kDoubleClickMs &&
                       std::hypot(e.at.x - lastClickAt_.x, e.at.y - lastClickAt_.y) <= kDoubleClickDistance;
    lastClicked_ = again ? -1 : c;  // a third click starts over
    lastClickTime_ = e.timeMs;
    lastClickAt_ = e.at;
    if (again) {
        gesture(c, d.defaultValue);
        return;
    }
    const Rect valueBox = layout_.isFader[i] ? layout_.faders[i].value : layout_.rows[i].value;
    if (valueBox.contains(e.at)) {
        startTyping(c, 0);
        return;
    }
    // The start point, value and scale are what pointerValue works from. The beginEdit below stays
    // open until pointerUp or focusLost sends its endEdit.
    dragging_ = c;
    dragStart_ = e.at;
    dragStartValue_ = values_[c];
    dragFine_ = e.modifiers.fine;
    host_.beginEdit(d.id);
}

void EditorView::pointerMove(const PointerEvent& e) {
    if (menuOpen_) {
        const int row = menuRowAt(e.at);
        if (row >= 0 && row != menuHighlight_) {
            menuHighlight_ = row;
            mark(menu_.menu);
        }
        return;
    }
    if (dragging_ < 0) return;
    // A change of the fine modifier mid-drag continues from where the control is.
    if (e.modifiers.fine != dragFine_) {
        // Without a new start the whole distance so far would be rescaled, and the control would
        // jump: a change of 0.5 would shrink to 0.05.
        dragStartValue_ = values_[dragging_];
        dragStart_ = e.at;
        dragFine_ = e.modifiers.fine;
        return;
    }
    move(dragging_, pointerValue(dragging_, e.at));
}

void EditorView::pointerUp(const PointerEvent& e) {
    if (dragging_ < 0) return;
    // The release point counts even if no move came before it, and its perform has to reach the
    // host before endEdit.
    move(dragging_, pointerValue(dragging_, e.at));
    host_.endEdit(controls_[static_cast<std::size_t>(dragging_)].id);
    dragging_ = -1;
    markAll();
}

void EditorView::wheel(const PointerEvent& e, int notches) {
    if (menuOpen_ || notches == 0) return;
    // Over the preset bar the wheel goes through the list: up is back.
    const Rect bar = {layout_.presetPrevious.x, layout_.presetPrevious.y,
                      layout_.presetNext.right() - layout_.presetPrevious.x, layout_.presetNext.height};
    if (!presets_.empty() && dragging_ < 0 && bar.contains(e.at)) return stepPreset(notches > 0 ? -1 : 1);
    const int c = controlAt(e.at);
    // A step is a whole gesture of its own; during a drag it would open a second one inside the
    // first.
    if (c < 0 || dragging_ >= 0) return;
    step(c, notches, e.modifiers.fine);
}

void EditorView::startTyping(int control, char first) {
    focus_ = control;
    typing_ = true;
    lastClicked_ = -1;  // a click that opens the text is no half of a double-click
    typedLength_ = 0;
    // typed_ is cleared in full, so it stays zero-terminated however many characters follow.
    std::memset(typed_, 0, sizeof typed_);
    if (first) typed_[typedLength_++] = first;
    markAll();
}

void EditorView::commitTyping() {
    typing_ = false;
    const ControlDescription& c = controls_[static_cast<std::size_t>(focus_)];
    double v = 0.0;
    // Text that does not parse leaves the value as it was, and the host hears nothing. A parsed
    // value out of range is limited in report.
    if (c.parse && c.parse(std::string_view(typed_, static_cast<std::size_t>(typedLength_)), v)) gesture(focus_, v);
    markAll();
}

bool EditorView::key(const KeyEvent& e) {
    // The menu gets the key alone: one it does not use is returned as unused and not tried on the
    // controls.
    if (menuOpen_) return menuKey(e);
    const int count = static_cast<int>(controls_.size());
    if (typing_) {
        switch (e.key) {
            case Key::enter: commitTyping(); return true;
            case Key::escape: typing_ = false; markAll(); return true;
            case Key::backspace:
                if (typedLength_ > 0) typed_[--typedLength_] = 0;
                markAll();
                return true;
            case Key::character:
                // One place is kept for the terminating zero, so 23 characters fit; more are
                // swallowed.
                if (typedLength_ < static_cast<int>(sizeof typed_) - 1) typed_[typedLength_++] = e.character;
                markAll();
                return true;
            case Key::tab:
            case Key::backTab: commitTyping(); break;  // and move on below
            // Arrows, home and the like count as used here, so they do not move the control while
            // its text is being typed.
            default: return true;
        }
    }
    if (e.key == Key::tab || e.key == Key::backTab) {
        if (count == 0) return false;
        // With nothing focused, tab starts from -1 and lands on 0; back-tab starts from 0 and,
        // with ten controls, lands on (0 - 1 + 10) % 10 = 9, the last.
        const int from = focus_ < 0 ? (e.key == Key::tab ? -1 : 0) : focus_;
        focus_ = ((e.key == Key::tab ? from + 1 : from - 1) + count) % count;
        markAll();
        return true;
    }
    if (focus_ < 0 || dragging_ >= 0) return false;
    const bool fine = e.modifiers.fine;
    const ControlDescription& c = controls_[static_cast<std::size_t>(focus_)];
    switch (e.key) {
        case Key::up:
        case Key::right: step(focus_, 1, fine); return true;
        case Key::down:
        case Key::left: step(focus_, -1, fine); return true;
        case Key::pageUp: step(focus_, 10, fine); return true;
        case Key::pageDown: step(focus_, -10, fine); return true;
        case Key::home: gesture(focus_, 0.0); return true;
        case Key::end: gesture(focus_, 1.0); return true;
        case Key::del: gesture(focus_, c.defaultValue); return true;
        case Key::enter:
            if (c.kind == ControlKind::toggle) gesture(focus_, values_[focus_] >= 0.5 ? 0.0 : 1.0);
            else startTyping(focus_, 0);
            return true;
        case Key::escape:
            focus_ = -1;
            markAll();
            return true;
        case Key::character:
            // Only a character that can begin a number opens the text, and it becomes the text's
            // first character; others are reported as unused.
            if (c.kind != ControlKind::toggle && ((e.character >= '0' && e.character <= '9') || e.character == '.' ||
                                                   e.character == '-' || e.character == '+')) {
                startTyping(focus_, e.character);
                return true;
            }
            return false;
        default: return false;
    }
}

void EditorView::focusLost() {
    if (typing_) commitTyping();
    menuOpen_ = false;
    // No pointerUp may follow once the focus is gone, so the gesture is ended here, at the value
    // last performed.
    if (dragging_ >= 0) {
        host_.endEdit(controls_[static_cast<std::size_t>(dragging_)].id);
        dragging_ = -1;
    }
    markAll();
}

// --- presets

void EditorView::loadPreset(std::size_t index) {
    if (index >= presets_.size()) return;
    const PresetDescription& p = presets_[index];
    // Each a gesture of its own; the curve and the marks once, after all ten.
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        const std::uint32_t id = controls_[i].id;
        // A preset's values are indexed by the control's identifier, not by its place in
        // controls_; a control beyond the list keeps its value. One being dragged is left out
        // because its gesture is still open.
        if (id < p.values.size() && static_cast<int>(i) != dragging_) report(static_cast<int>(i), p.values[id]);
    }
    // Set before valuesChanged, so that checkPreset compares the controls with the new preset and
    // not the previous one.
    preset_ = static_cast<int>(index);
    menuOpen_ = false;
    menuHighlight_ = -1;
    valuesChanged();
}

void EditorView::stepPreset(int steps) {
    const int n = static_cast<int>(presets_.size());
    if (n == 0 || steps == 0) return;
    // With five presets and none shown, a step forward goes from -1 to 0, and a step back from 0
    // to -1, which wraps to 4. The second % is needed because the first keeps a negative sign.
    const int from = preset_ >= 0 ? preset_ : steps > 0 ? -1 : 0;
    loadPreset(static_cast<std::size_t>(((from + steps) % n + n) % n));
}

bool EditorView::holdsPreset(std::size_t index) const {
    const PresetDescription& p = presets_[index];
    // Stays false when the preset has a value for none of the controls; otherwise an empty list
    // would match everything.
    bool compared = false;
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        const std::uint32_t id = controls_[i].id;
        if (id >= p.values.size()) continue;
        // As the plug-in keeps it: a host's double of the preset's float is the preset's value.
        if (static_cast<float>(values_[i]) != p.values[id]) return false;
        compared = true;
    }
    return compared;
}

void EditorView::checkPreset(bool adopt) {
    const int shown = preset_;
    const bool modified = presetModified_;
    // Worked out afresh each time, so the mark goes away again once the controls are back at the
    // preset's values.
    if (preset_ >= 0) presetModified_ = !holdsPreset(static_cast<std::size_t>(preset_));
    // A preset that still matches is kept, even if another has equal values. The user's own
    // changes do not adopt, so the name stays and is only marked as modified.
    if (adopt && (preset_ < 0 || presetModified_))
        for (std::size_t i = 0; i < presets_.size(); ++i)
            if (holdsPreset(i)) {
                preset_ = static_cast<int>(i);
                presetModified_ = false;
                break;
            }
    if (preset_ != shown || presetModified_ != modified) mark(layout_.header);
}

void EditorView::openMenu(bool open) {
    menuOpen_ = open;
    // Opens with the shown preset highlighted, so the arrow keys start from it; -1 when none is
    // shown.
    menuHighlight_ = open ? preset_ : -1;
    markAll();
}

int EditorView::menuRowAt(Point p) const {
    for (std::size_t i = 0; i < menu_.count; ++i)
        if (menu_.rows[i].contains(p)) return static_cast<int>(i);
    return -1;
}

bool EditorView::menuKey(const KeyEvent& e) {
    const int last = static_cast<int>(menu_.count) - 1;
    int highlight = menuHighlight_;
    switch (e.key) {
        case Key::escape:
        case Key::tab:
        case Key::backTab: openMenu(false); return true;
        case Key::enter:
            if (menuHighlight_ >= 0) loadPreset(static_cast<std::size_t>(menuHighlight_));
            else openMenu(false);
            return true;
        // Without a highlight, down starts at the first row and up at the last; after that both
        // stop at the ends and do not wrap.
        case Key::down: highlight = highlight < 0 ? 0 : std::min(highlight + 1, last); break;
        case Key::up: highlight = highlight < 0 ? last : std::max(highlight - 1, 0); break;
        case Key::home: highlight = 0; break;
        case Key::end: highlight = last; break;
        default: return false;
    }
    if (highlight != menuHighlight_) {
        menuHighlight_ = highlight;
        mark(menu_.menu);
    }
    return true;
}

// --- meters

void EditorView::tick(double seconds) {
    // Meters move 30 times a second, whatever the host's timer: smooth to
    // the eye at half the cost of 60.
    meterClock_ += seconds;
    // Two ticks of a 60 Hz timer add up to about 0.033 s and pass the limit of about 0.031. The
    // clock starts full, so the first tick reads the meters at once.
    if (meterClock_ < kMeterInterval) return;
    // The whole time gathered goes into the fall, which keeps its speed at any timer rate: 0.033 s
    // lowers a peak by about 0.8 dB.
    seconds = meterClock_;
    meterClock_ = 0.0;
    LevelReading r;
    const bool fresh = host_.readLevels(r) && r.frames > 0;
    const double fall = kPeakFallPerSecond * seconds;
    const auto follow = [&](double& shown, float amplitude, bool hold) {
        const double level = fresh ? levelDecibels(amplitude, kMeterFloor) : kMeterFloor;
        const double fallen = std::max(shown - fall, kMeterFloor);
        // A peak jumps up at once and sinks slowly. An RMS level follows each fresh reading both
        // ways and sinks only while none arrive.
        const double next = hold ? std::max(level, fallen) : (fresh ? level : fallen);
        if (next == shown) return false;
        shown = next;
        return true;
    };
    bool changed = false;
    // The |= evaluates every call; with || the first meter that moved would keep the others from
    // being updated.
    changed |= follow(inputPeak_, r.inputPeak, true);
    changed |= follow(inputRms_, r.inputRms, false);
    changed |= follow(outputPeak_, r.outputPeak, true);
    changed |= follow(outputRms_, r.outputRms, false);
    if (fresh) {
        const double g = r.gainChangeDecibels();
        // The first reading is painted even when the gain change equals the initial 0, because
        // until then no level was known.
        if (g != gainChange_ || !levelsKnown_) changed = true;
        gainChange_ = g;
        levelsKnown_ = true;
    }
    if (changed) mark(layout_.meterPanel);
}

}  // namespace ferrowind::editor
