// The LV2 editor as an LV2 host embeds it: ferrowind_ui.so opened with
// dlopen and used through lv2ui_descriptor, with ui:parent, ui:resize,
// ui:touch and the sample rate among the options, idled through
// ui:idleInterface, under Xvfb; the pointer and keys come from XTest.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <dlfcn.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "editor/embedding_host.h"
#include "editor/layout.h"
#include "editor/parameter_facts.h"
#include "editor/xvfb_display.h"
#include "lv2/ports.h"

namespace ferrowind::testing {
namespace {

const std::string kUiLibrary = std::string(FERROWIND_LV2_BUNDLE) + "/ferrowind_ui.so";
// The fourth control port, though its fader is faders[6]: ports and faders are numbered in
// different orders.
constexpr std::uint32_t kSatanPort = lv2::kFirstControl + 3;

struct PortWrite {
    std::uint32_t port;
    float value;
};

// What the host hears from the UI.
struct Heard {
    // Both lists keep the order of arrival; a touch is a port with true when grabbed and false
    // when let go.
    std::vector<PortWrite> writes;
    std::vector<std::pair<std::uint32_t, bool>> touches;
    int width = 0, height = 0;
};

// The controller is the Heard given to instantiate. Protocol 0 is LV2's plain float control value.
// A failed ASSERT returns from this function only, so a malformed write is reported and not
// recorded.
void writePort(LV2UI_Controller controller, std::uint32_t port, std::uint32_t size, std::uint32_t protocol,
               const void* buffer) {
    ASSERT_EQ(size, sizeof(float));
    ASSERT_EQ(protocol, 0u);
    float v;
    // Copied bytewise, since a void pointer promises no alignment for a float.
    std::memcpy(&v, buffer, sizeof v);
    static_cast<Heard*>(controller)->writes.push_back({port, v});
}
void touch(LV2UI_Feature_Handle handle, std::uint32_t port, bool grabbed) {
    static_cast<Heard*>(handle)->touches.push_back({port, grabbed});
}
// Only notes the size and reports success with 0; the host window stays as it is until a test
// resizes it.
int requestSize(LV2UI_Feature_Handle handle, int width, int height) {
    static_cast<Heard*>(handle)->width = width;
    static_cast<Heard*>(handle)->height = height;
    return 0;
}

// Lives as long as the process, so a URI keeps its id from one test to the next.
std::map<std::string, LV2_URID> uris;
LV2_URID mapUri(LV2_URID_Map_Handle, const char* uri) {
    const auto it = uris.find(uri);
    if (it != uris.end()) return it->second;
    // Taken before the entry is added, so ids run 1, 2, 3 and so on; 0 is not given out, as LV2
    // reserves it for no URID.
    const auto id = static_cast<LV2_URID>(uris.size() + 1);
    uris[uri] = id;
    return id;
}

// Loads the UI library and plays the host around it. The order of the members matters: xvfb comes
// before window, which opens on its display, and window before parentFeature, which reads its id.
// TearDown runs before the members are destroyed, so the UI is cleaned up while its parent window
// and display still exist. A test stores what instantiate returns in 'handle', which idle and
// TearDown use.
class Lv2Ui : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb.ok()) << "Xvfb did not start (Debian: xvfb)";
        // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a test;
        // RTLD_LOCAL keeps the library's symbols from serving others loaded later.
        library = dlopen(kUiLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        const auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library, "lv2ui_descriptor"));
        ASSERT_NE(entry, nullptr);
        descriptor = entry(0);
        ASSERT_NE(descriptor, nullptr);
        // Hosts count the index up until they get null, so this says the library holds exactly one
        // UI.
        EXPECT_EQ(entry(1), nullptr);
        EXPECT_STREQ(descriptor->URI, "urn:mossbridge:ferrowind#ui");
    }
    void TearDown() override {
        // Cleanup is code inside the library, so it has to run before dlclose. Both checks are
        // needed, as TearDown also runs after a SetUp that failed halfway.
        if (handle) descriptor->cleanup(handle);
        if (library) dlclose(library);
    }

    // Instantiates with the usual features; 'parent' false leaves ui:parent out.
    LV2UI_Handle instantiate(bool parent = true) {
        // The list is rebuilt on each call, so one test can instantiate both without and with a
        // parent. It is a member, so the array outlives the call.
        features.clear();
        if (parent) features.push_back(&parentFeature);
        for (const LV2_Feature* f : {&resizeFeature, &touchFeature, &mapFeature, &optionsFeature, &idleFeature})
            features.push_back(f);
        // LV2 ends the feature list with a null pointer instead of passing a count.
        features.push_back(nullptr);
        return descriptor->instantiate(descriptor, "urn:mossbridge:ferrowind", FERROWIND_LV2_BUNDLE, writePort, &heard,
                                       &widget, features.data());
    }

    void idle() {
        const auto* i = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
        i->idle(handle);
    }

    XvfbDisplay xvfb;
    EmbeddingHost window{960, 600};
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle handle = nullptr;
    LV2UI_Widget widget = nullptr;
    Heard heard;

    LV2UI_Resize resize{&heard, requestSize};
    LV2UI_Touch touchInterface{&heard, touch};
    LV2_URID_Map map{nullptr, mapUri};
    float rate = 44100.0f;
    // The second, zeroed entry ends the list. The ids come from the same mapUri the UI is given,
    // so both sides agree on them.
    LV2_Options_Option options[2] = {
        {LV2_OPTIONS_INSTANCE, 0, mapUri(nullptr, LV2_PARAMETERS__sampleRate), sizeof(float),
         mapUri(nullptr, "http://lv2plug.in/ns/ext/atom#Float"), &rate},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    // The window's id itself travels in the data pointer, not the address of a variable holding
    // it.
    LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(window.window())};
    LV2_Feature resizeFeature{LV2_UI__resize, &resize};
    LV2_Feature touchFeature{LV2_UI__touch, &touchInterface};
    LV2_Feature mapFeature{LV2_URID__map, &map};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
    // Carries no data: its presence alone tells the UI that the host will call idle.
    LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
    std::vector<const LV2_Feature*> features;
};

TEST_F(Lv2Ui, EmbedsAsksForItsSizeAndClosesWithItsHandle) {
    EXPECT_EQ(instantiate(false), nullptr) << "an X11 UI with nowhere to embed";
    handle = instantiate();
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(widget, nullptr);
    // Checked before any idle call, so the request must come from within instantiate.
    EXPECT_EQ(heard.width, 960);
    EXPECT_EQ(heard.height, 600);
    window.pump([this] { idle(); });
    EXPECT_EQ(window.childCount(), 1);

    // The host resizes through the UI's own resize interface.
    const auto* r = static_cast<const LV2UI_Resize*>(descriptor->extension_data(LV2_UI__resize));
    ASSERT_NE(r, nullptr);
    // The host window grows first, so that the child fits inside it when the UI is told the same
    // size.
    window.resize(1100, 700);
    EXPECT_EQ(r->ui_resize(handle, 1100, 700), 0);
    window.pump([this] { idle(); });
    int w = 0, h = 0;
    ASSERT_TRUE(window.childSize(w, h));
    EXPECT_EQ(w, 1100);
    EXPECT_EQ(h, 700);

    descriptor->cleanup(handle);
    // Keeps TearDown from cleaning up the same handle a second time.
    handle = nullptr;
    XSync(window.display(), False);
    EXPECT_EQ(window.childCount(), 0);
}

TEST_F(Lv2Ui, PortEventsMoveControlsAndADragWritesThePort) {
    handle = instantiate();
    ASSERT_NE(handle, nullptr);
    // Lets the editor draw itself and settle before values are sent to it.
    window.pump([this] { idle(); });
    const editor::Layout layout = editor::layOut(editor::pluginControls(), editor::kDefaultSize);
    const editor::FaderLayout& satan = layout.faders[6];

    const float value = 0.9f;
    descriptor->port_event(handle, kSatanPort, sizeof value, 0, &value);
    window.pump([this] { idle(); });
    const Image shot = window.screenshot();
    EXPECT_TRUE(showsThumbAt(shot, satan, 0.9));
    EXPECT_TRUE(heard.writes.empty()) << "the host's own value came back as a write";

    // Drag it down by 20 pixels.
    const editor::Point at = thumbAt(satan, 0.9);
    // The press lands on the thumb where 0.9 puts it, so the drag starts from a known value.
    window.movePointer(static_cast<int>(at.x), static_cast<int>(at.y));
    window.press();
    // Moves by 5, 10, 15 and 20 pixels with idle calls between, as a hand would, rather than in
    // one jump.
    for (int dy = 5; dy <= 20; dy += 5) {
        window.movePointer(static_cast<int>(at.x), static_cast<int>(at.y) + dy);
        window.pump([this] { idle(); }, 20);
    }
    window.release();
    window.pump([this] { idle(); });
    ASSERT_FALSE(heard.writes.empty());
    for (const PortWrite& w : heard.writes) EXPECT_EQ(w.port, kSatanPort);
    // Down on the screen is a lower value, and the track's height spans 0 to 1: on a track 200
    // pixels high, 20 pixels would take 0.9 to 0.8. The margin of one and a half pixels allows for
    // positions cut to whole pixels.
    EXPECT_NEAR(heard.writes.back().value, 0.9 - 20.0 / satan.track.height, 1.5 / satan.track.height);
    // However many writes the drag made, it is one gesture: a single grab and a single release.
    ASSERT_EQ(heard.touches.size(), 2u);
    EXPECT_EQ(heard.touches[0], std::make_pair(kSatanPort, true));
    EXPECT_EQ(heard.touches[1], std::make_pair(kSatanPort, false));
}

// A preset from the menu: each of the ten ports written once with the
// bank's value, inside a touch of its own; the other controls' ports untouched.
TEST_F(Lv2Ui, APresetFromTheMenuWritesTheTenPorts) {
    handle = instantiate();
    ASSERT_NE(handle, nullptr);
    window.pump([this] { idle(); });
    const editor::Layout layout = editor::layOut(editor::pluginControls(), editor::kDefaultSize);
    const auto presets = editor::pluginPresets();
    const editor::PresetMenuLayout menu = editor::layOutPresetMenu(layout, presets);
    // The first click opens the menu and the second picks its row 1, which is presets[1]. The pump
    // after each click gives the editor time to have the menu open before the next.
    for (const editor::Rect& r : {layout.presetName, menu.rows[1]}) {
        window.movePointer(static_cast<int>(r.centreX()), static_cast<int>(r.centreY()));
        window.press();
        window.release();
        window.pump([this] { idle(); }, 50);
    }
    const editor::PresetDescription& preset = presets[1];
    ASSERT_EQ(heard.writes.size(), preset.values.size());
    ASSERT_EQ(heard.touches.size(), 2 * preset.values.size());
    for (std::size_t i = 0; i < heard.writes.size(); ++i) {
        const std::uint32_t port = heard.writes[i].port;
        // Comes before the subtraction below, which is unsigned and would wrap for a lower port.
        ASSERT_GE(port, lv2::kFirstControl);
        ASSERT_LT(port - lv2::kFirstControl, preset.values.size());
        EXPECT_EQ(heard.writes[i].value, preset.values[port - lv2::kFirstControl]) << "port " << port;
        // Each write has two touches, so write 3 belongs with touches 6 and 7, and both must name
        // its port.
        EXPECT_EQ(heard.touches[2 * i], std::make_pair(port, true));
        EXPECT_EQ(heard.touches[2 * i + 1], std::make_pair(port, false));
    }
}

// The meters show the plug-in's meter ports as the host sends them (dBFS,
// ports after the controls): each bar filled up to its RMS, the input's
// higher than the output's here; once the host stops sending, as when the
// plug-in no longer runs, they fall back to silence.
TEST_F(Lv2Ui, MeterPortEventsMoveTheMetersUntilTheyStop) {
    handle = instantiate();
    ASSERT_NE(handle, nullptr);
    window.pump([this] { idle(); });
    // The reference for every comparison below, so it has to be taken before the first meter
    // event.
    const Image silent = window.screenshot();
    const editor::Layout layout = editor::layOut(editor::pluginControls(), editor::kDefaultSize);
    // The bars' scale, as drawn: +6 dBFS at the top, -60 at the bottom.
    const auto yOf = [](const editor::Rect& bar, double db) {
        // The scale spans 66 dB, so -40 dBFS lies 20/66, about 0.30, of the bar's height above its
        // bottom, and -12 lies 48/66, about 0.73.
        return static_cast<int>(bar.bottom() - (db + 60.0) / 66.0 * bar.height);
    };
    const auto lit = [&](const Image& shot, const editor::Rect& bar, double db) {
        const int x = static_cast<int>(bar.centreX()), y = yOf(bar, db);
        // Looks at the 5 x 5 pixels centred on the point; a single one that moved from the silent
        // picture by more than 24 in a channel is enough.
        return differingPixels(silent, shot, 24, x - 2, y - 2, 5, 5) > 0;
    };
    const float levels[lv2::kMeterCount] = {-3.0f, -6.0f, -20.0f, -30.0f};  // in peak, RMS; out peak, RMS
    for (int frame = 0; frame < 20; ++frame) {  // a third of a second, as a host sends them
        for (std::uint32_t m = 0; m < lv2::kMeterCount; ++m)
            descriptor->port_event(handle, lv2::kFirstMeter + m, sizeof(float), 0, &levels[m]);
        window.pump([this] { idle(); }, 16);
    }
    const Image shown = window.screenshot();
    // Kept for a person to look at; no check depends on it.
    writePng(shown, "lv2_ui_meters.png");
    EXPECT_TRUE(lit(shown, layout.inputMeter, -40.0)) << "the input's bar at -40 dBFS, below its RMS of -6";
    EXPECT_TRUE(lit(shown, layout.inputMeter, -12.0)) << "the input's bar at -12 dBFS";
    EXPECT_TRUE(lit(shown, layout.outputMeter, -40.0)) << "the output's bar at -40 dBFS, below its RMS of -30";
    EXPECT_FALSE(lit(shown, layout.outputMeter, -12.0)) << "the output's bar at -12 dBFS, above its peak of -20";
    EXPECT_TRUE(heard.writes.empty()) << "the meters' values came back as writes";

    // No more events: the RMS drops, the peaks fall 24 dB a second (the
    // gain change keeps its last figure).
    window.pump([this] { idle(); }, 3600);
    const Image after = window.screenshot();
    // Compares only the bars with a small margin, one pixel at the sides and four above and below,
    // because the gain figure elsewhere in the picture may differ from the silent one.
    for (const editor::Rect& bar : {layout.inputMeter, layout.outputMeter})
        EXPECT_EQ(differingPixels(silent, after, 24, static_cast<int>(bar.x) - 1, static_cast<int>(bar.y) - 4,
                                  static_cast<int>(bar.width) + 2, static_cast<int>(bar.height) + 8),
                  0u)
            << "a meter still shows a level after the events stopped";
}

}  // namespace
}  // namespace ferrowind::testing
