// The LV2 plug-in's editor: an X11 UI in a library of its own in the bundle
// (ferrowind_ui.so), embedded in the window the host gives as ui:parent.
// It writes control ports through the host's write function, tells the host
// when a control is grabbed where the host offers ui:touch, asks for its
// size through ui:resize, and runs on the host's ui:idleInterface calls.
// The meters show what the host sends of the plug-in's meter ports.
// Everything here runs on the host's user-interface thread.
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "editor/editor.h"
#include "lv2/identity.h"
#include "lv2/ports.h"

namespace ferrowind::lv2 {

namespace {

constexpr double kDefaultRate = 48000.0;
// Meter values older than this are of a plug-in no longer running: the
// meters fall. Hosts send them 10 to 60 times a second while it runs.
constexpr auto kMetersStale = std::chrono::milliseconds(250);

// The editor's gestures as port writes (a control's identifier is its
// parameter index), its grabs as ui:touch; the meter ports' latest values
// as the levels.
class UiHost final : public editor::EditorHost {
public:
    UiHost(LV2UI_Write_Function write, LV2UI_Controller controller, const LV2UI_Touch* touch)
        : write_(write), controller_(controller), touch_(touch) {}

    void beginEdit(std::uint32_t id) override {
        if (touch_) touch_->touch(touch_->handle, kFirstControl + id, true);
    }
    void performEdit(std::uint32_t id, double value) override {
        const float v = static_cast<float>(value);
        write_(controller_, kFirstControl + id, sizeof v, 0, &v);
    }
    void endEdit(std::uint32_t id) override {
        if (touch_) touch_->touch(touch_->handle, kFirstControl + id, false);
    }

    // A meter port's value, in dBFS; the floor is silence.
    void meterChanged(std::uint32_t meter, float decibels) {
        const float amplitude = decibels > kMeterFloor ? static_cast<float>(std::pow(10.0, decibels / 20.0)) : 0.0f;
        switch (meter) {
            case kInputPeak: levels_.inputPeak = amplitude; break;
            case kInputRms: levels_.inputRms = amplitude; break;
            case kOutputPeak: levels_.outputPeak = amplitude; break;
            default: levels_.outputRms = amplitude; break;
        }
        levels_.frames = 1;
        lastMeter_ = std::chrono::steady_clock::now();
    }

    // The plug-in holds its peaks and falls them itself, so the latest
    // values are the levels since the last read.
    bool readLevels(LevelReading& levels) override {
        if (levels_.frames == 0 || std::chrono::steady_clock::now() - lastMeter_ > kMetersStale) return false;
        levels = levels_;
        return true;
    }

private:
    LV2UI_Write_Function write_;
    LV2UI_Controller controller_;
    const LV2UI_Touch* touch_;
    LevelReading levels_;
    std::chrono::steady_clock::time_point lastMeter_;
};

struct Ui {
    std::unique_ptr<UiHost> host;
    std::unique_ptr<editor::Editor> editor;
    const LV2UI_Resize* resize = nullptr;
};

const void* feature(const LV2_Feature* const* features, const char* uri) {
    for (; features && *features; ++features)
        if (std::strcmp((*features)->URI, uri) == 0) return (*features)->data;
    return nullptr;
}

// A float option, by its key's URI; 'fallback' where the host gives none.
double floatOption(const LV2_Feature* const* features, const char* key, double fallback) {
    const auto* map = static_cast<const LV2_URID_Map*>(feature(features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*>(feature(features, LV2_OPTIONS__options));
    if (!map || !options) return fallback;
    const LV2_URID wanted = map->map(map->handle, key);
    const LV2_URID floatType = map->map(map->handle, "http://lv2plug.in/ns/ext/atom#Float");
    for (; options->key != 0; ++options)
        if (options->key == wanted && options->type == floatType && options->size == sizeof(float))
            return static_cast<double>(*static_cast<const float*>(options->value));
    return fallback;
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
    if (!pluginUri || std::strcmp(pluginUri, kPluginUri) != 0) return nullptr;
    const void* parent = feature(features, LV2_UI__parent);
    if (!parent) return nullptr;  // an X11 UI only embeds
    auto ui = std::make_unique<Ui>();
    ui->host = std::make_unique<UiHost>(write, controller,
                                        static_cast<const LV2UI_Touch*>(feature(features, LV2_UI__touch)));
    const double rate = floatOption(features, LV2_PARAMETERS__sampleRate, kDefaultRate);
    ui->editor = std::make_unique<editor::Editor>(*ui->host, rate > 0.0 ? rate : kDefaultRate);
    const double scale = floatOption(features, LV2_UI__scaleFactor, 1.0);
    if (!ui->editor->open(reinterpret_cast<unsigned long>(parent), scale >= 1.0 ? scale : 1.0)) return nullptr;
    ui->resize = static_cast<const LV2UI_Resize*>(feature(features, LV2_UI__resize));
    if (ui->resize) {
        std::uint32_t w = 0, h = 0;
        ui->editor->size(w, h);
        ui->resize->ui_resize(ui->resize->handle, static_cast<int>(w), static_cast<int>(h));
    }
    *widget = reinterpret_cast<LV2UI_Widget>(ui->editor->window());
    return ui.release();
}

void cleanup(LV2UI_Handle handle) { delete static_cast<Ui*>(handle); }

// Control values the host sends (automation, its own controls, a preset),
// and the meters' values.
void portEvent(LV2UI_Handle handle, std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer) {
    if (format != 0 || size != sizeof(float) || port < kFirstControl || port >= kPortCount) return;
    Ui& ui = *static_cast<Ui*>(handle);
    const float value = *static_cast<const float*>(buffer);
    if (port < kFirstMeter)
        ui.editor->setParameter(port - kFirstControl, value);
    else
        ui.host->meterChanged(port - kFirstMeter, value);
}

int idle(LV2UI_Handle handle) {
    static_cast<Ui*>(handle)->editor->idle();
    return 0;
}

// The host resizing the UI.
int hostResize(LV2UI_Feature_Handle handle, int width, int height) {
    if (width <= 0 || height <= 0) return 1;
    static_cast<Ui*>(handle)->editor->setSize(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    return 0;
}

const LV2UI_Idle_Interface kIdle = {idle};
// Given as the UI's own extension, the host calls it with the UI's handle.
const LV2UI_Resize kResize = {nullptr, hostResize};

const void* extensionData(const char* uri) {
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdle;
    if (std::strcmp(uri, LV2_UI__resize) == 0) return &kResize;
    return nullptr;
}

const LV2UI_Descriptor kDescriptor = {kUiUri, instantiate, cleanup, portEvent, extensionData};

}  // namespace

}  // namespace ferrowind::lv2

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &ferrowind::lv2::kDescriptor : nullptr;
}
