// The CLAP editor as a CLAP host embeds it: the module's clap_entry, an
// instance of a host that offers timer-support, posix-fd-support and the
// params extension's request_flush, the gui extension created for "x11"
// and given a window of the host's under Xvfb. The host runs the timers and
// watches the descriptor from its own loop; it takes the editor's gestures
// from the output events of process and flush. Pointer and keys come from XTest.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "editor/clap_gui_host.h"
#include "core/parameter_text.h"
#include "editor/embedding_host.h"
#include "editor/layout.h"
#include "editor/parameter_facts.h"
#include "editor/screenshot_check.h"
#include "editor/xvfb_display.h"
#include "presets/factory_presets.h"

namespace ferrowind::testing {
namespace {

constexpr clap_id kSatan = 3, kPick = 2;

const editor::FaderLayout& faderOf(clap_id id) {
    static editor::Layout layout;
    layout = editor::layOut(editor::pluginControls(), editor::kDefaultSize);
    const auto controls = editor::pluginControls();
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (controls[i].id == id) return layout.faders[i];
    return layout.faders[0];
}

// The events of one gesture, begin to end, on one parameter, all at time 0
// in the core space; the last value.
double oneGesture(const std::vector<Heard>& heard, clap_id id) {
    EXPECT_GE(heard.size(), 3u);
    if (heard.size() < 3) return -1.0;
    EXPECT_EQ(heard.front().type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(heard.back().type, CLAP_EVENT_PARAM_GESTURE_END);
    for (std::size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].id, id) << "event " << i;
        EXPECT_EQ(heard[i].time, 0u) << "event " << i;
        EXPECT_EQ(heard[i].space, CLAP_CORE_EVENT_SPACE_ID) << "event " << i;
        const bool value = i > 0 && i + 1 < heard.size();
        EXPECT_EQ(heard[i].type, value ? CLAP_EVENT_PARAM_VALUE : heard[i].type) << "event " << i;
        EXPECT_EQ(heard[i].size, value ? sizeof(clap_event_param_value) : sizeof(clap_event_param_gesture))
            << "event " << i;
    }
    return heard[heard.size() - 2].value;
}

// One instance with its editor in a window of the host's.
struct Embedded {
    explicit Embedded(int x = 0) : window(960, 600, x, 0) {
        instance = std::make_unique<ClapInstance>(clapFactory(), host.host());
        gui = extensionOf<clap_plugin_gui>(p(), CLAP_EXT_GUI);
    }
    const clap_plugin* p() const { return instance->plugin; }
    bool open() {
        if (!gui->create(p(), CLAP_WINDOW_API_X11, false)) return false;
        const clap_window w{CLAP_WINDOW_API_X11, {.x11 = window.window()}};
        return gui->set_parent(p(), &w) && gui->show(p());
    }
    void pump(int ms = 150) { window.pump([this] { host.tick(p()); }, ms); }
    // A process call of silence, as a host playing nothing makes.
    clap_process_status process(float* const* in, float* const* out, std::uint32_t frames,
                                const EventList& events = noEvents()) {
        const clap_audio_buffer input = stereoBuffer(in);
        clap_audio_buffer output = stereoBuffer(out);
        clap_process record = processRecord(frames, input, output, events);
        record.out_events = host.out();
        return p()->process(p(), &record);
    }
    void flush(const EventList& events = noEvents()) {
        extensionOf<clap_plugin_params>(p(), CLAP_EXT_PARAMS)->flush(p(), events.list(), host.out());
    }
    void drag(clap_id id, double from, int pixels) {
        const editor::Point start = thumbAt(faderOf(id), from);
        window.movePointer(static_cast<int>(start.x), static_cast<int>(start.y));
        window.press();
        for (int dy = 5; dy <= pixels; dy += 5) {
            window.movePointer(static_cast<int>(start.x), static_cast<int>(start.y) - dy);
            pump(20);
        }
        window.release();
        pump();
    }

    EmbeddingHost window;
    GuiHost host;
    std::unique_ptr<ClapInstance> instance;
    const clap_plugin_gui* gui = nullptr;
};

class ClapEditor : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(xvfb.ok()) << "Xvfb did not start (Debian: xvfb)"; }
    XvfbDisplay xvfb;
};

TEST_F(ClapEditor, EmbedsInAnX11WindowDrawsResizesAndGoes) {
    Embedded e;
    ASSERT_NE(e.gui, nullptr);
    EXPECT_TRUE(e.gui->is_api_supported(e.p(), CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(e.gui->is_api_supported(e.p(), CLAP_WINDOW_API_X11, true)) << "embedded only";
    EXPECT_FALSE(e.gui->is_api_supported(e.p(), CLAP_WINDOW_API_WAYLAND, false));
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE(e.gui->get_preferred_api(e.p(), &api, &floating));
    EXPECT_STREQ(api, "x11");
    EXPECT_FALSE(floating);
    EXPECT_FALSE(e.gui->create(e.p(), CLAP_WINDOW_API_X11, true));

    // A host without timers cannot idle the editor: refused.
    e.host.offerTimers = false;
    EXPECT_FALSE(e.gui->create(e.p(), CLAP_WINDOW_API_X11, false));
    e.host.offerTimers = true;

    ASSERT_TRUE(e.gui->create(e.p(), CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(e.gui->create(e.p(), CLAP_WINDOW_API_X11, false)) << "a second editor on one instance";
    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(e.gui->get_size(e.p(), &w, &h));
    EXPECT_EQ(w, 960u);
    EXPECT_EQ(h, 600u);
    EXPECT_TRUE(e.gui->can_resize(e.p()));
    clap_gui_resize_hints hints{};
    ASSERT_TRUE(e.gui->get_resize_hints(e.p(), &hints));
    EXPECT_TRUE(hints.can_resize_horizontally && hints.can_resize_vertically);
    EXPECT_FALSE(hints.preserve_aspect_ratio);
    const clap_window w11{CLAP_WINDOW_API_X11, {.x11 = e.window.window()}};
    ASSERT_TRUE(e.gui->set_parent(e.p(), &w11));
    EXPECT_EQ(e.host.timers.size(), 1u);
    EXPECT_EQ(e.host.fds.size(), 1u) << "the display connection's descriptor";
    EXPECT_FALSE(e.gui->set_transient(e.p(), &w11));
    e.gui->suggest_title(e.p(), "Ferrowind");
    ASSERT_TRUE(e.gui->show(e.p()));
    e.pump();
    EXPECT_EQ(e.window.childCount(), 1);
    expectLooksLike(e.window.screenshot(), "clap_default.png");

    // The host's sizes: adjusted up to the minimum, then set.
    std::uint32_t aw = 200, ah = 100;
    ASSERT_TRUE(e.gui->adjust_size(e.p(), &aw, &ah));
    const editor::Size least = editor::minimumSize(editor::pluginControls());
    EXPECT_EQ(aw, static_cast<std::uint32_t>(std::ceil(least.width)));
    EXPECT_EQ(ah, static_cast<std::uint32_t>(std::ceil(least.height)));
    e.window.resize(1280, 800);
    ASSERT_TRUE(e.gui->set_size(e.p(), 1280, 800));
    e.pump();
    int cw = 0, ch = 0;
    ASSERT_TRUE(e.window.childSize(cw, ch));
    EXPECT_EQ(cw, 1280);
    EXPECT_EQ(ch, 800);

    // Twice the scale doubles the size it asks for.
    ASSERT_TRUE(e.gui->set_scale(e.p(), 2.0));
    ASSERT_TRUE(e.gui->get_size(e.p(), &w, &h));
    EXPECT_EQ(w, 2560u);
    EXPECT_EQ(h, 1600u);

    ASSERT_TRUE(e.gui->hide(e.p()));
    e.gui->destroy(e.p());
    XSync(e.window.display(), False);
    EXPECT_EQ(e.window.childCount(), 0);
    EXPECT_TRUE(e.host.timers.empty());
    EXPECT_TRUE(e.host.fds.empty());
    EXPECT_FALSE(e.gui->show(e.p())) << "no editor to show";
}

TEST_F(ClapEditor, GesturesReachTheOutputQueueAndAskForAFlushWhenNotProcessing) {
    Embedded e;
    ASSERT_TRUE(e.open());
    e.pump();

    // Inactive: the editor asks for a flush, and the flush carries the gesture.
    e.drag(kSatan, 0.5, 40);
    EXPECT_GT(e.host.flushRequests, 0);
    EXPECT_TRUE(e.host.heard.empty()) << "events arrived without a flush";
    e.flush();
    const editor::FaderLayout& satan = faderOf(kSatan);
    const double dragged = oneGesture(e.host.heard, kSatan);
    EXPECT_NEAR(dragged, 0.5 + 40.0 / satan.track.height, 1.5 / satan.track.height);
    EXPECT_EQ(e.instance->value(kSatan), static_cast<double>(static_cast<float>(dragged)))
        << "the instance's own value";

    // Processing: the next process call takes a typed value, without a flush request.
    ASSERT_TRUE(e.instance->activate(48000.0));
    e.host.heard.clear();
    e.host.flushRequests = 0;
    const editor::FaderLayout& pick = faderOf(kPick);
    e.window.movePointer(static_cast<int>(pick.value.centreX()), static_cast<int>(pick.value.centreY()));
    e.window.press();
    e.window.release();
    e.pump(30);
    e.window.type("0.7");
    e.window.key("Return");
    e.pump();
    EXPECT_EQ(e.host.flushRequests, 0);
    std::vector<float> silence(64, 0.0f), left(64), right(64);
    float* in[2] = {silence.data(), silence.data()};
    float* out[2] = {left.data(), right.data()};
    ASSERT_EQ(e.process(in, out, 64), CLAP_PROCESS_CONTINUE);
    float typed = 0.0f;
    ASSERT_TRUE(parameterValueOfText("0.7", typed));
    EXPECT_EQ(oneGesture(e.host.heard, kPick), static_cast<double>(typed));
    EXPECT_EQ(e.instance->value(kPick), static_cast<double>(typed));

    // Stopped with a gesture still queued: the editor's timer asks for a flush.
    e.host.heard.clear();
    e.instance->deactivate();
    e.host.flushRequests = 0;
    e.drag(kSatan, static_cast<float>(dragged), 10);
    e.pump(50);
    EXPECT_GT(e.host.flushRequests, 0);
}

// The preset bar's next button loads the bank's first preset: ten whole
// gestures, and then the instance's state is the preset's, byte for byte.
TEST_F(ClapEditor, ThePresetBarLoadsAPresetIntoTheInstance) {
    Embedded e;
    ASSERT_TRUE(e.open());
    e.pump();
    const editor::Layout layout = editor::layOut(editor::pluginControls(), editor::kDefaultSize);
    e.window.movePointer(static_cast<int>(layout.presetNext.centreX()), static_cast<int>(layout.presetNext.centreY()));
    e.window.press();
    e.window.release();
    e.pump();
    e.flush();
    const presets::FactoryPreset& preset = presets::kFactoryPresets[0];
    ASSERT_EQ(e.host.heard.size(), 3 * preset.values.size());
    for (std::size_t g = 0; g < e.host.heard.size(); g += 3) {
        const std::vector<Heard> one(e.host.heard.begin() + static_cast<std::ptrdiff_t>(g),
                                     e.host.heard.begin() + static_cast<std::ptrdiff_t>(g + 3));
        const clap_id id = one.front().id;
        ASSERT_LT(id, preset.values.size());
        EXPECT_EQ(oneGesture(one, id), static_cast<double>(preset.values[id])) << "parameter " << id;
    }
    const std::vector<unsigned char> state = e.instance->save();
    EXPECT_EQ(state, std::vector<unsigned char>(preset.state.begin(), preset.state.end()))
        << "the instance's state after loading " << preset.name;
}

TEST_F(ClapEditor, TheHostsParameterEventsMoveTheControls) {
    Embedded e;
    e.instance->set(kPick, 0.2);  // before the editor exists
    ASSERT_TRUE(e.open());
    e.pump();
    Image shot = e.window.screenshot();
    EXPECT_TRUE(showsThumbAt(shot, faderOf(kPick), 0.2));

    // Automation in a process call.
    ASSERT_TRUE(e.instance->activate(48000.0));
    EventList events;
    events.parameter(10, kSatan, 0.9);
    std::vector<float> silence(64, 0.0f), left(64), right(64);
    float* in[2] = {silence.data(), silence.data()};
    float* out[2] = {left.data(), right.data()};
    ASSERT_EQ(e.process(in, out, 64, events), CLAP_PROCESS_CONTINUE);
    e.pump();
    shot = e.window.screenshot();
    EXPECT_FALSE(showsThumbAt(shot, faderOf(kSatan), 0.5));
    EXPECT_TRUE(showsThumbAt(shot, faderOf(kSatan), 0.9));
    EXPECT_TRUE(e.host.heard.empty()) << "the host's own change came back as a gesture";
    expectLooksLike(shot, "clap_satan_0.9.png");
}

TEST_F(ClapEditor, TheMetersFollowTheAudioWhichStaysTheSame) {
    // Twins: the core seeds its noise from rand().
    std::srand(7);
    Embedded e;
    std::srand(7);
    ClapInstance closed(clapFactory());  // with no editor open
    ASSERT_TRUE(e.open());
    e.pump();
    const Image silent = e.window.screenshot();
    ASSERT_TRUE(e.instance->activate(48000.0));
    ASSERT_TRUE(closed.activate(48000.0));
    constexpr int kFrames = 512;
    std::vector<float> input(kFrames), left(kFrames), right(kFrames), twinLeft(kFrames), twinRight(kFrames);
    for (int i = 0; i < kFrames; ++i) input[i] = static_cast<float>(0.5 * std::sin(0.05 * i));
    for (int block = 0; block < 8; ++block) {
        float* in[2] = {input.data(), input.data()};
        float* out[2] = {left.data(), right.data()};
        float* twinOut[2] = {twinLeft.data(), twinRight.data()};
        ASSERT_EQ(e.process(in, out, kFrames), CLAP_PROCESS_CONTINUE);
        ASSERT_EQ(closed.process(in, twinOut, kFrames), CLAP_PROCESS_CONTINUE);
        for (int i = 0; i < kFrames; ++i) {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(left[i]), std::bit_cast<std::uint32_t>(twinLeft[i]))
                << "block " << block << ", sample " << i << ", left: the open editor changed the output";
            ASSERT_EQ(std::bit_cast<std::uint32_t>(right[i]), std::bit_cast<std::uint32_t>(twinRight[i]))
                << "block " << block << ", sample " << i << ", right";
        }
        e.pump(20);
    }
    const auto& meters = editor::layOut(editor::pluginControls(), editor::kDefaultSize).meterPanel;
    EXPECT_GT(differingPixels(silent, e.window.screenshot(), kTolerance, static_cast<int>(meters.x),
                              static_cast<int>(meters.y), static_cast<int>(meters.width),
                              static_cast<int>(meters.height)),
              100u)
        << "the meters did not move with the audio";
}

// The audio thread running on its own while the editor drags: the
// gesture steps cross from the main thread without a lock and arrive whole
// and in order in the process calls' output queues.
TEST_F(ClapEditor, GesturesCrossToARunningAudioThreadWhole) {
    Embedded e;
    ASSERT_TRUE(e.open());
    ASSERT_TRUE(e.instance->activate(48000.0));
    e.pump();
    std::atomic<bool> running{true};
    std::thread audio([&] {
        std::vector<float> silence(64, 0.0f), left(64), right(64);
        float* in[2] = {silence.data(), silence.data()};
        float* out[2] = {left.data(), right.data()};
        while (running.load()) {
            e.process(in, out, 64);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    e.drag(kSatan, 0.5, 40);
    e.pump(50);
    running = false;
    audio.join();
    EXPECT_EQ(e.host.flushRequests, 0) << "asked for a flush while processing";
    const double dragged = oneGesture(e.host.heard, kSatan);
    EXPECT_EQ(e.instance->value(kSatan), static_cast<double>(static_cast<float>(dragged)));
}

// Two instances with editors at once, one opened and closed again and
// again, and a host that destroys an instance with its editor open.
TEST_F(ClapEditor, OpensAndClosesAgainBesideAnotherAndGoesWithItsInstance) {
    auto a = std::make_unique<Embedded>(0);
    Embedded b(1000);
    ASSERT_TRUE(a->open());
    ASSERT_TRUE(b.open());
    for (int cycle = 0; cycle < 5; ++cycle) {
        a->pump(30);
        b.pump(30);
        a->gui->destroy(a->p());
        EXPECT_EQ(a->window.childCount(), 0);
        ASSERT_TRUE(a->open()) << "cycle " << cycle;
    }
    b.drag(kSatan, 0.5, 20);
    EXPECT_TRUE(a->host.heard.empty());
    a->flush();
    EXPECT_TRUE(a->host.heard.empty()) << "the other editor's gesture reached this instance";
    b.flush();
    EXPECT_FALSE(b.host.heard.empty());

    // Destroyed with the editor open: its window, timer and descriptor go.
    a->instance.reset();
    XSync(a->window.display(), False);
    EXPECT_EQ(a->window.childCount(), 0);
    EXPECT_TRUE(a->host.timers.empty());
    EXPECT_TRUE(a->host.fds.empty());
    b.pump(30);
    EXPECT_EQ(b.window.childCount(), 1);
}

}  // namespace
}  // namespace ferrowind::testing
