// The VST 3 editor as a VST 3 host embeds it: the bundle's module through
// its factory, the view from the controller's createView("editor"),
// attached to an X11 window of the host's under Xvfb, its timer and file
// descriptor run by the host's run loop (which the frame answers), the
// gestures heard by the host's component handler. Pointer and keys come
// from XTest.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/parameter_text.h"
#include "editor/embedding_host.h"
#include "editor/layout.h"
#include "editor/parameter_facts.h"
#include "editor/screenshot_check.h"
#include "editor/xvfb_display.h"
#include "platform/vst3/plug_view.h"
#include "editor/vst3_view_host.h"
#include "vst3_host.h"

namespace ferrowind::testing {
namespace {

using namespace ferrowind::vst3;
using linux_ui::IEventHandler;
using linux_ui::IRunLoop;
using linux_ui::ITimerHandler;

constexpr ParamID kSatan = 3, kPick = 2;

// The gestures are whole (begin, performs, end) on one control; the last value.
double expectOneGesture(const std::vector<Gesture>& gestures, ParamID id) {
    EXPECT_GE(gestures.size(), 3u);
    if (gestures.size() < 3) return -1.0;
    EXPECT_EQ(gestures.front().kind, Gesture::begin);
    EXPECT_EQ(gestures.back().kind, Gesture::end);
    for (std::size_t i = 0; i < gestures.size(); ++i) {
        EXPECT_EQ(gestures[i].id, id) << "gesture step " << i;
        if (i > 0 && i + 1 < gestures.size()) {
            EXPECT_EQ(gestures[i].kind, Gesture::perform) << "gesture step " << i;
        }
    }
    return gestures[gestures.size() - 2].value;
}

const editor::FaderLayout& faderOf(ParamID id, editor::Size size = editor::kDefaultSize) {
    static editor::Layout layout;
    layout = editor::layOut(editor::pluginControls(), size);
    const auto controls = editor::pluginControls();
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (controls[i].id == id) return layout.faders[i];
    return layout.faders[0];
}

// One plug-in with its editor's view in a window of the host's.
struct Embedded {
    explicit Embedded(int x = 0) : window(960, 600, x, 0) {
        plugin->setup(48000.0);
        plugin->controller->setComponentHandler(&handler);
        view = plugin->controller->createView("editor");
    }
    ~Embedded() {
        if (view != nullptr) {
            if (attached) view->removed();
            view->setFrame(nullptr);
            view->release();
        }
    }
    bool attach() {
        view->setFrame(&frame);
        attached = view->attached(reinterpret_cast<void*>(window.window()), kPlatformTypeX11EmbedWindowID) == kResultOk;
        return attached;
    }
    void detach() {
        ASSERT_EQ(view->removed(), kResultOk);
        attached = false;
    }
    void pump(int ms = 150) { window.pump([this] { frame.tick(); }, ms); }

    // The host's objects outlive the plug-in, which lets go of them last.
    EmbeddingHost window;
    Handler handler;
    Frame frame;
    std::unique_ptr<Plugin> plugin = std::make_unique<Plugin>();
    IPlugView* view = nullptr;
    bool attached = false;
};

class Vst3Editor : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(xvfb.ok()) << "Xvfb did not start (Debian: xvfb)"; }
    XvfbDisplay xvfb;
};

TEST_F(Vst3Editor, AttachesToAnX11WindowDrawsResizesAndGoes) {
    Embedded e;
    ASSERT_TRUE(e.plugin->ready());
    ASSERT_NE(e.view, nullptr);
    EXPECT_EQ(e.view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    EXPECT_EQ(e.view->isPlatformTypeSupported(kPlatformTypeHWND), kResultFalse);
    EXPECT_EQ(e.view->canResize(), kResultTrue);
    ViewRect size{};
    ASSERT_EQ(e.view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 960);
    EXPECT_EQ(size.getHeight(), 600);

    // A frame without a run loop, in a host whose context has none either: refused.
    PlainFrame plain;
    e.view->setFrame(&plain);
    EXPECT_EQ(e.view->attached(reinterpret_cast<void*>(e.window.window()), kPlatformTypeX11EmbedWindowID),
              kResultFalse);
    EXPECT_EQ(e.window.childCount(), 0);

    ASSERT_TRUE(e.attach());
    ASSERT_EQ(e.frame.timers.size(), 1u);
    EXPECT_GT(e.frame.intervals[0], 0u);
    EXPECT_EQ(e.frame.handlers.size(), 1u) << "the display connection's descriptor";
    e.pump();
    EXPECT_EQ(e.window.childCount(), 1);
    expectLooksLike(e.window.screenshot(), "vst3_default.png");

    // Below its minimum the view says how large it must be.
    ViewRect small{0, 0, 300, 200};
    EXPECT_EQ(e.view->checkSizeConstraint(&small), kResultTrue);
    std::uint32_t mw = 0, mh = 0;
    const editor::Size least = editor::minimumSize(editor::pluginControls());
    mw = static_cast<std::uint32_t>(std::ceil(least.width));
    mh = static_cast<std::uint32_t>(std::ceil(least.height));
    EXPECT_EQ(small.getWidth(), static_cast<int32>(mw));
    EXPECT_EQ(small.getHeight(), static_cast<int32>(mh));

    // The host resizes its window and then the view.
    e.window.resize(1280, 800);
    ViewRect large{0, 0, 1280, 800};
    EXPECT_EQ(e.view->onSize(&large), kResultOk);
    e.pump();
    int w = 0, h = 0;
    ASSERT_TRUE(e.window.childSize(w, h));
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 800);
    ASSERT_EQ(e.view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 1280);
    EXPECT_EQ(size.getHeight(), 800);

    // Twice the content scale: the view asks its frame for twice the size.
    auto* scaling = query<IPlugViewContentScaleSupport>(e.view);
    ASSERT_NE(scaling, nullptr);
    e.window.resize(2560, 1600);
    EXPECT_EQ(scaling->setContentScaleFactor(2.0f), kResultOk);
    scaling->release();
    ASSERT_EQ(e.frame.resizes.size(), 1u);
    EXPECT_EQ(e.frame.resizes[0].getWidth(), 2560);
    EXPECT_EQ(e.frame.resizes[0].getHeight(), 1600);
    e.pump();
    ASSERT_TRUE(e.window.childSize(w, h));
    EXPECT_EQ(w, 2560);
    EXPECT_EQ(h, 1600);

    // Removed: the window goes, and the timer and the descriptor with it.
    e.detach();
    XSync(e.window.display(), False);
    EXPECT_EQ(e.window.childCount(), 0);
    EXPECT_TRUE(e.frame.timers.empty());
    EXPECT_TRUE(e.frame.handlers.empty());
}

TEST_F(Vst3Editor, ADragAndATypedValueReachTheComponentHandler) {
    Embedded e;
    ASSERT_TRUE(e.attach());
    e.pump();
    const editor::FaderLayout& satan = faderOf(kSatan);
    const editor::Point start = thumbAt(satan, 0.5);
    e.window.movePointer(static_cast<int>(start.x), static_cast<int>(start.y));
    e.window.press();
    for (int dy = 5; dy <= 40; dy += 5) {
        e.window.movePointer(static_cast<int>(start.x), static_cast<int>(start.y) - dy);
        e.pump(20);
    }
    e.window.release();
    e.pump();
    const double dragged = expectOneGesture(e.handler.gestures, kSatan);
    EXPECT_NEAR(dragged, 0.5 + 40.0 / satan.track.height, 1.5 / satan.track.height);
    EXPECT_EQ(e.plugin->controller->getParamNormalized(kSatan), static_cast<double>(static_cast<float>(dragged)))
        << "the controller's own value";

    // Typed: a click on the value, the digits, Enter.
    e.handler.gestures.clear();
    const editor::FaderLayout& pick = faderOf(kPick);
    e.window.movePointer(static_cast<int>(pick.value.centreX()), static_cast<int>(pick.value.centreY()));
    e.window.press();
    e.window.release();
    e.pump(30);
    e.window.type("0.7");
    e.window.key("Return");
    e.pump();
    float typed = 0.0f;
    ASSERT_TRUE(parameterValueOfText("0.7", typed));
    EXPECT_EQ(expectOneGesture(e.handler.gestures, kPick), static_cast<double>(typed));

    // Once the host lets go of its handler, gestures go nowhere.
    e.handler.gestures.clear();
    e.plugin->controller->setComponentHandler(nullptr);
    e.window.movePointer(static_cast<int>(start.x), static_cast<int>(start.y));
    e.window.press();
    e.window.movePointer(static_cast<int>(start.x), static_cast<int>(start.y) + 30);
    e.pump(30);
    e.window.release();
    e.pump(30);
    EXPECT_TRUE(e.handler.gestures.empty());
}

// A preset chosen in the menu reaches the component handler as one whole
// gesture a parameter, and the controller holds the bank's values.
TEST_F(Vst3Editor, APresetFromTheMenuReachesTheComponentHandler) {
    Embedded e;
    ASSERT_TRUE(e.attach());
    e.pump();
    const editor::Layout layout = editor::layOut(editor::pluginControls(), editor::kDefaultSize);
    const auto presets = editor::pluginPresets();
    const editor::PresetMenuLayout menu = editor::layOutPresetMenu(layout, presets);
    const auto click = [&](const editor::Rect& r) {
        e.window.movePointer(static_cast<int>(r.centreX()), static_cast<int>(r.centreY()));
        e.window.press();
        e.window.release();
        e.pump(50);
    };
    click(layout.presetName);
    const std::size_t chosen = presets.size() - 1;
    click(menu.rows[chosen]);
    const editor::PresetDescription& preset = presets[chosen];
    ASSERT_EQ(e.handler.gestures.size(), 3 * preset.values.size());
    for (std::size_t g = 0; g < e.handler.gestures.size(); g += 3) {
        const std::vector<Gesture> one(e.handler.gestures.begin() + static_cast<std::ptrdiff_t>(g),
                                       e.handler.gestures.begin() + static_cast<std::ptrdiff_t>(g + 3));
        const ParamID id = one.front().id;
        ASSERT_LT(id, preset.values.size());
        EXPECT_EQ(expectOneGesture(one, id), static_cast<double>(preset.values[id])) << "parameter " << id;
        EXPECT_EQ(e.plugin->controller->getParamNormalized(id), static_cast<double>(preset.values[id]))
            << "parameter " << id;
    }
}

TEST_F(Vst3Editor, TheHostsChangesMoveTheControls) {
    Embedded e;
    // A value set before the view is made shows when it opens.
    e.plugin->controller->setParamNormalized(kPick, 0.2);
    IPlugView* view = e.plugin->controller->createView("editor");
    std::swap(view, e.view);
    view->release();
    ASSERT_TRUE(e.attach());
    e.pump();
    Image shot = e.window.screenshot();
    EXPECT_TRUE(showsThumbAt(shot, faderOf(kPick), 0.2));
    EXPECT_TRUE(showsThumbAt(shot, faderOf(kSatan), 0.5));

    // Automation: the host sets the controller's value.
    e.plugin->controller->setParamNormalized(kSatan, 0.9);
    e.pump();
    shot = e.window.screenshot();
    EXPECT_FALSE(showsThumbAt(shot, faderOf(kSatan), 0.5));
    EXPECT_TRUE(showsThumbAt(shot, faderOf(kSatan), 0.9));
    EXPECT_TRUE(e.handler.gestures.empty()) << "the host's own change came back as a gesture";
    expectLooksLike(shot, "vst3_satan_0.9.png");
}

TEST_F(Vst3Editor, TheMetersFollowTheAudioWhichStaysTheSame) {
    // Twins: the core seeds its noise from rand().
    std::srand(7);
    Embedded e;
    std::srand(7);
    Plugin closed;  // with no editor open
    ASSERT_TRUE(closed.ready());
    closed.setup(48000.0);
    ASSERT_TRUE(e.attach());
    e.pump();
    const Image silent = e.window.screenshot();

    constexpr int kFrames = 512;
    std::vector<float> input(kFrames), left(kFrames), right(kFrames), twinLeft(kFrames), twinRight(kFrames);
    for (int i = 0; i < kFrames; ++i) input[i] = static_cast<float>(0.5 * std::sin(0.05 * i));
    e.plugin->start(48000.0);
    closed.start(48000.0);
    for (int block = 0; block < 8; ++block) {
        float* in[2] = {input.data(), input.data()};
        float* out[2] = {left.data(), right.data()};
        float* twinOut[2] = {twinLeft.data(), twinRight.data()};
        ASSERT_EQ(e.plugin->process(in, out, kFrames), kResultOk);
        ASSERT_EQ(closed.process(in, twinOut, kFrames), kResultOk);
        for (int i = 0; i < kFrames; ++i) {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(left[i]), std::bit_cast<std::uint32_t>(twinLeft[i]))
                << "block " << block << ", sample " << i << ", left: the open editor changed the output";
            ASSERT_EQ(std::bit_cast<std::uint32_t>(right[i]), std::bit_cast<std::uint32_t>(twinRight[i]))
                << "block " << block << ", sample " << i << ", right";
        }
        e.pump(20);
    }
    e.plugin->stop();
    closed.stop();
    const auto& meters = editor::layOut(editor::pluginControls(), editor::kDefaultSize).meterPanel;
    EXPECT_GT(differingPixels(silent, e.window.screenshot(), kTolerance, static_cast<int>(meters.x),
                              static_cast<int>(meters.y), static_cast<int>(meters.width),
                              static_cast<int>(meters.height)),
              100u)
        << "the meters did not move with the audio";
}

// Two plug-ins with editors at once, reopened again and again, and a host
// that lets the plug-in go while its view is still attached.
TEST_F(Vst3Editor, OpensAndClosesAgainBesideAnotherAndOutlivesItsPlugin) {
    auto a = std::make_unique<Embedded>(0);
    Embedded b(1000);
    ASSERT_TRUE(a->attach());
    ASSERT_TRUE(b.attach());
    for (int cycle = 0; cycle < 5; ++cycle) {
        a->pump(30);
        b.pump(30);
        a->detach();
        EXPECT_EQ(a->window.childCount(), 0);
        ASSERT_TRUE(a->attach()) << "cycle " << cycle;
    }
    a->pump(30);
    EXPECT_EQ(a->window.childCount(), 1);
    EXPECT_EQ(b.window.childCount(), 1);

    // The host terminates and releases b's plug-in with the view attached;
    // the view still draws and takes host values, then goes cleanly.
    b.plugin->controller->setParamNormalized(kSatan, 0.2);
    b.plugin.reset();
    b.pump();
    EXPECT_TRUE(showsThumbAt(b.window.screenshot(), faderOf(kSatan), 0.2));
    b.detach();
    EXPECT_EQ(b.window.childCount(), 0);

    // a was untouched by all of it.
    EXPECT_TRUE(a->handler.gestures.empty());
    a.reset();
}

}  // namespace
}  // namespace ferrowind::testing
