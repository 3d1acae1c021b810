// A Windows host that embeds the editor as the plug-in formats do: a
// top-level window of its own with the editor's window inside it, its
// messages pumped as a host's loop does. It drives the editor with synthetic
// input (SendInput) as a user would, records every gesture the editor
// reports, and writes screenshots of its window (32-bit BMP files) for the
// Linux side to compare with the references:
//   ferrowind-editor-host.exe OUTPUT_DIRECTORY [--dpi N] [--vst3 MODULE | --clap MODULE]
// With --dpi, the screen must have N DPI, and an editor opened with no
// scale from the host takes N / 96. With --vst3 or --clap the editor is the
// module's: a VST 3 view attached to the host's window as "HWND", or a CLAP
// gui set on it as "win32"; otherwise the host holds the editor itself.
// It prints what it checked; each failure is a line starting "FAILED:" and
// the answer is then 1.
#include <windows.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "clap_test_host.h"
#include "core/parameter_table.h"
#include "core/parameter_text.h"
#include "editor/editor.h"
#include "editor/editor_view.h"
#include "editor/layout.h"
#include "editor/parameter_facts.h"
#include "platform/clap/ext/gui.h"
#include "platform/vst3/plug_view.h"
#include "vst3_host.h"

namespace {

using namespace ferrowind;
using namespace ferrowind::clap;

int failures = 0;

void fail(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::printf("FAILED: ");
    std::vprintf(format, args);
    std::printf("\n");
    va_end(args);
    ++failures;
}

void note(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    std::printf("\n");
    va_end(args);
    std::fflush(stdout);
}

struct Gesture {
    enum Kind { begin, perform, end } kind;
    std::uint32_t id;
    double value;
};

// The plug-in's side: every gesture recorded, fixed meter levels, so that
// the meters draw the same every time.
class RecordingHost final : public editor::EditorHost {
public:
    void beginEdit(std::uint32_t id) override { gestures.push_back({Gesture::begin, id, 0.0}); }
    void performEdit(std::uint32_t id, double value) override {
        gestures.push_back({Gesture::perform, id, value});
        if (id < std::size(values)) values[id] = value;
    }
    void endEdit(std::uint32_t id) override { gestures.push_back({Gesture::end, id, 0.0}); }
    bool readLevels(LevelReading& r) override {
        r.inputPeak = 0.5f;
        r.inputRms = 0.18f;
        r.outputPeak = 0.8f;
        r.outputRms = 0.3f;
        r.frames = 512;
        return true;
    }

    const Gesture* lastPerform() const {
        for (auto it = gestures.rbegin(); it != gestures.rend(); ++it)
            if (it->kind == Gesture::perform) return &*it;
        return nullptr;
    }
    // The gestures are whole: begin, performs on 'id', end; at least one perform.
    void expectWhole(const char* what, std::uint32_t id) const {
        int open = 0, performs = 0;
        for (const Gesture& g : gestures) {
            if (g.id != id) fail("%s: a gesture on parameter %u, expected only %u", what, g.id, id);
            if (g.kind == Gesture::begin && open++ != 0) fail("%s: a gesture began inside another", what);
            if (g.kind == Gesture::end && --open != 0) fail("%s: a gesture ended that had not begun", what);
            if (g.kind == Gesture::perform) {
                ++performs;
                if (open != 1) fail("%s: a value was performed outside a gesture", what);
            }
        }
        if (open != 0) fail("%s: a gesture did not end", what);
        if (performs == 0) fail("%s: no value reached the host", what);
    }

    std::vector<Gesture> gestures;
    // Each parameter's value as the host knows it: what was performed or set.
    double values[editor::kMaxControls] = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
};

// What the host embeds: the editor itself, or (later) a plug-in module's
// view of it. One per instance; the host's window is the parent.
class Target;
std::vector<Target*> liveTargets;

class Target {
public:
    Target() { liveTargets.push_back(this); }
    virtual ~Target() { std::erase(liveTargets, this); }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
    // What the host does for the plug-in on each turn of its loop.
    virtual void service() {}
    virtual bool open(HWND parent, double scale) = 0;
    virtual void close() = 0;
    // The host's own change of a parameter (automation, a preset).
    virtual void setParameter(std::uint32_t id, double value) = 0;
    virtual void setSize(std::uint32_t width, std::uint32_t height) = 0;
    virtual void size(std::uint32_t& width, std::uint32_t& height) = 0;
    virtual void setScale(double scale) = 0;
    virtual double scale() const = 0;
    // The editor's view, where the host holds the editor itself.
    virtual editor::EditorView* view() { return nullptr; }

    RecordingHost host;
};

class DirectTarget final : public Target {
public:
    bool open(HWND parent, double scale) override { return editor_.open(reinterpret_cast<std::uintptr_t>(parent), scale); }
    void close() override { editor_.close(); }
    void setParameter(std::uint32_t id, double value) override {
        editor_.setParameter(id, value);
        host.values[id] = value;
    }
    void setSize(std::uint32_t width, std::uint32_t height) override { editor_.setSize(width, height); }
    void size(std::uint32_t& width, std::uint32_t& height) override { editor_.size(width, height); }
    void setScale(double scale) override { editor_.setScale(scale); }
    double scale() const override { return editor_.scale(); }
    editor::EditorView* view() override { return &editor_.view(); }

private:
    editor::Editor editor_{host, 48000.0};
};

// The VST 3 plug-in's editor: the controller's view of "editor", attached
// to the host's window as "HWND"; the gestures come to the host's
// component handler, the host's changes go to the controller.
class Vst3Target final : public Target {
public:
    explicit Vst3Target(testing::Vst3Module& module) : plugin_(module.factory()) {
        if (!plugin_.ready()) {
            fail("the VST 3 module made no plug-in: %s", module.error().c_str());
            return;
        }
        plugin_.setup(48000.0);
        plugin_.controller->setComponentHandler(&handler_);
    }
    ~Vst3Target() override { close(); }

    bool open(HWND parent, double scale) override {
        if (!plugin_.ready()) return false;
        view_ = plugin_.controller->createView("editor");
        if (!view_) return false;
        if (view_->isPlatformTypeSupported(vst3::kPlatformTypeHWND) != vst3::kResultTrue)
            fail("the VST 3 view does not take an HWND");
        if (view_->isPlatformTypeSupported(vst3::kPlatformTypeX11EmbedWindowID) == vst3::kResultTrue)
            fail("the Windows VST 3 view says it takes an X11 window");
        if (scale > 0.0) setScale(scale);
        view_->setFrame(&frame_);
        if (view_->attached(parent, vst3::kPlatformTypeHWND) != vst3::kResultOk) return false;
        if (!(scale > 0.0) && !scaleKnown_) {
            // What the editor took from the screen: its size over the default's.
            std::uint32_t w = 0, h = 0;
            size(w, h);
            scale_ = w / editor::kDefaultSize.width;
        }
        return true;
    }
    void close() override {
        if (!view_) return;
        view_->removed();
        view_->setFrame(nullptr);
        view_->release();
        view_ = nullptr;
    }
    void setParameter(std::uint32_t id, double value) override {
        plugin_.controller->setParamNormalized(id, value);
        host.values[id] = value;
    }
    void setSize(std::uint32_t width, std::uint32_t height) override {
        vst3::ViewRect r{0, 0, static_cast<vst3::int32>(width), static_cast<vst3::int32>(height)};
        view_->checkSizeConstraint(&r);
        view_->onSize(&r);
    }
    void size(std::uint32_t& width, std::uint32_t& height) override {
        vst3::ViewRect r{};
        view_->getSize(&r);
        width = static_cast<std::uint32_t>(r.getWidth());
        height = static_cast<std::uint32_t>(r.getHeight());
    }
    void setScale(double scale) override {
        scale_ = scale;
        scaleKnown_ = true;
        if (auto* s = testing::query<vst3::IPlugViewContentScaleSupport>(view_)) {
            s->setContentScaleFactor(static_cast<vst3::IPlugViewContentScaleSupport::ScaleFactor>(scale));
            s->release();
        }
    }
    double scale() const override { return scale_; }

private:
    class Handler final : public testing::HostObject<vst3::IComponentHandler> {
    public:
        explicit Handler(RecordingHost& h) : host_(h) {}
        vst3::tresult PLUGIN_API beginEdit(vst3::ParamID id) override {
            host_.beginEdit(id);
            return vst3::kResultOk;
        }
        vst3::tresult PLUGIN_API performEdit(vst3::ParamID id, vst3::ParamValue value) override {
            host_.performEdit(id, value);
            return vst3::kResultOk;
        }
        vst3::tresult PLUGIN_API endEdit(vst3::ParamID id) override {
            host_.endEdit(id);
            return vst3::kResultOk;
        }
        vst3::tresult PLUGIN_API restartComponent(vst3::int32) override { return vst3::kResultOk; }

    private:
        RecordingHost& host_;
    };
    // The host's frame grants every resize the view asks for.
    class Frame final : public testing::HostObject<vst3::IPlugFrame> {
    public:
        vst3::tresult PLUGIN_API resizeView(vst3::IPlugView* view, vst3::ViewRect* size) override {
            return view->onSize(size);
        }
    };

    testing::Plugin plugin_;
    Handler handler_{host};
    Frame frame_;
    vst3::IPlugView* view_ = nullptr;
    double scale_ = 1.0;
    bool scaleKnown_ = false;
};

// The CLAP plug-in's editor: its gui created for "win32" and set on the
// host's window. The gestures come as output events of the flush the
// plug-in asks for; the host's changes go in as input events of a flush.
class ClapTarget final : public Target {
public:
    explicit ClapTarget(const clap_plugin_factory* factory) : instance_(factory, hostOf(this)) {
        if (!instance_.plugin || !instance_.initialised) {
            fail("the CLAP module made no plug-in");
            return;
        }
        gui_ = testing::extensionOf<clap_plugin_gui>(instance_.plugin, CLAP_EXT_GUI);
        if (!gui_) {
            fail("the CLAP plug-in has no gui");
            return;
        }
        if (!gui_->is_api_supported(instance_.plugin, CLAP_WINDOW_API_WIN32, false))
            fail("the CLAP gui does not take a win32 window");
        if (gui_->is_api_supported(instance_.plugin, CLAP_WINDOW_API_X11, false)) fail("the Windows CLAP gui says it takes X11");
        const char* api = nullptr;
        bool floating = true;
        if (!gui_->get_preferred_api(instance_.plugin, &api, &floating) || !api ||
            std::string(api) != CLAP_WINDOW_API_WIN32 || floating)
            fail("the CLAP gui prefers %s%s, expected an embedded win32 window", api ? api : "nothing", floating ? " floating" : "");
        // Active but not processing, as a host whose transport is stopped:
        // the gestures come through the flushes the plug-in asks for.
        instance_.active = instance_.plugin->activate(instance_.plugin, 48000.0, 1, 4096);
    }
    ~ClapTarget() override { close(); }

    void service() override {
        if (!flushWanted_ || !instance_.plugin) return;
        flushWanted_ = false;
        const testing::EventList none;
        instance_.params->flush(instance_.plugin, none.list(), &out_);
    }
    bool open(HWND parent, double scale) override {
        if (!gui_ || !gui_->create(instance_.plugin, CLAP_WINDOW_API_WIN32, false)) return false;
        created_ = true;
        if (scale > 0.0) setScale(scale);
        clap_window w{};
        w.api = CLAP_WINDOW_API_WIN32;
        w.win32 = parent;
        if (!gui_->set_parent(instance_.plugin, &w)) return false;
        gui_->show(instance_.plugin);
        if (!(scale > 0.0) && !scaleKnown_) {
            std::uint32_t width = 0, height = 0;
            size(width, height);
            scale_ = width / editor::kDefaultSize.width;
        }
        return true;
    }
    void close() override {
        if (!created_) return;
        gui_->destroy(instance_.plugin);
        created_ = false;
    }
    void setParameter(std::uint32_t id, double value) override {
        const int row = findParameterById(id);
        const ParameterDefinition& p = kParameterTable[static_cast<std::size_t>(row)];
        instance_.set(id, p.minimum + value * (static_cast<double>(p.maximum) - p.minimum));
        host.values[id] = value;
    }
    void setSize(std::uint32_t width, std::uint32_t height) override {
        gui_->adjust_size(instance_.plugin, &width, &height);
        gui_->set_size(instance_.plugin, width, height);
    }
    void size(std::uint32_t& width, std::uint32_t& height) override { gui_->get_size(instance_.plugin, &width, &height); }
    void setScale(double scale) override {
        scale_ = scale;
        scaleKnown_ = true;
        gui_->set_scale(instance_.plugin, scale);
    }
    double scale() const override { return scale_; }

private:
    static const clap_host* hostOf(ClapTarget* self) {
        self->host_ = testing::makeHost();
        self->host_.host_data = self;
        self->host_.get_extension = [](const clap_host* h, const char* id) -> const void* {
            static const clap_host_params params = {[](const clap_host*, clap_param_rescan_flags) {},
                                                    [](const clap_host*, clap_id, clap_param_clear_flags) {},
                                                    [](const clap_host* hh) {
                                                        static_cast<ClapTarget*>(hh->host_data)->flushWanted_ = true;
                                                    }};
            (void)h;
            return std::string_view(id) == CLAP_EXT_PARAMS ? &params : nullptr;
        };
        return &self->host_;
    }
    // The plug-in's output events, in the editor host's terms (values 0 to 1).
    static bool CLAP_ABI push(const clap_output_events* list, const clap_event_header* e) {
        RecordingHost& host = static_cast<ClapTarget*>(list->ctx)->host;
        if (e->type == CLAP_EVENT_PARAM_VALUE) {
            const auto* v = reinterpret_cast<const clap_event_param_value*>(e);
            const int row = findParameterById(v->param_id);
            if (row < 0) return fail("the editor sent a value of parameter %u, which is none", v->param_id), true;
            const ParameterDefinition& p = kParameterTable[static_cast<std::size_t>(row)];
            host.performEdit(v->param_id, (v->value - p.minimum) / (static_cast<double>(p.maximum) - p.minimum));
        } else if (e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN) {
            host.beginEdit(reinterpret_cast<const clap_event_param_gesture*>(e)->param_id);
        } else if (e->type == CLAP_EVENT_PARAM_GESTURE_END) {
            host.endEdit(reinterpret_cast<const clap_event_param_gesture*>(e)->param_id);
        }
        return true;
    }

    clap_host host_{};
    testing::ClapInstance instance_;
    const clap_plugin_gui* gui_ = nullptr;
    clap_output_events out_{this, &ClapTarget::push};
    bool flushWanted_ = false;
    bool created_ = false;
    double scale_ = 1.0;
    bool scaleKnown_ = false;
};

std::unique_ptr<Target> (*makeTarget)() = [] { return std::unique_ptr<Target>(new DirectTarget); };
std::unique_ptr<testing::Vst3Module> vst3Module;
const clap_plugin_factory* clapFactory = nullptr;

// The layout the editor has at its size, worked out as it does.
editor::Layout layoutOf(Target& t) {
    std::uint32_t w = 0, h = 0;
    t.size(w, h);
    return editor::layOut(editor::pluginControls(), {w / t.scale(), h / t.scale()});
}

// Runs the host's message loop for 'ms' milliseconds.
void pump(int ms = 200) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(ms);
    for (;;) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        for (Target* t : std::vector(liveTargets)) t->service();
        const DWORD now = GetTickCount();
        if (static_cast<LONG>(end - now) <= 0) break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(end - now, 10), QS_ALLINPUT);
    }
}
LRESULT CALLBACK hostProcedure(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcW(hwnd, message, w, l);
}

// The host's window: a top-level window without a frame at (x, y), its
// client area 'width' x 'height'.
class HostWindow {
public:
    HostWindow(int width, int height, int x = 0, int y = 0) {
        static const ATOM registered = [] {
            WNDCLASSEXW c{};
            c.cbSize = sizeof c;
            c.lpfnWndProc = hostProcedure;
            c.hInstance = GetModuleHandleW(nullptr);
            c.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
            c.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
            c.lpszClassName = L"FerrowindTestHost";
            return RegisterClassExW(&c);
        }();
        (void)registered;
        hwnd_ = CreateWindowExW(0, L"FerrowindTestHost", L"Ferrowind test host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                                x, y, width, height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        // The host has the keyboard, as a host's window in front has.
        SetForegroundWindow(hwnd_);
        SetFocus(hwnd_);
        pump(100);
    }
    ~HostWindow() {
        if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND hwnd() const { return hwnd_; }
    std::uintptr_t parent() const { return reinterpret_cast<std::uintptr_t>(hwnd_); }
    void resize(int width, int height) {
        SetWindowPos(hwnd_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void destroy() {
        DestroyWindow(hwnd_);
        hwnd_ = nullptr;
    }
    int childCount() const {
        int n = 0;
        for (HWND c = GetWindow(hwnd_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++n;
        return n;
    }
    bool childSize(int& width, int& height) const {
        HWND c = GetWindow(hwnd_, GW_CHILD);
        RECT r{};
        if (!c || !GetClientRect(c, &r)) return false;
        width = r.right - r.left;
        height = r.bottom - r.top;
        return true;
    }
    // The window's client area as the screen shows it, written as a 32-bit
    // top-down BMP; its pixels kept for comparisons here.
    std::vector<std::uint32_t> screenshot(const std::string& path = {}) const {
        RECT r{};
        GetClientRect(hwnd_, &r);
        POINT origin{0, 0};
        ClientToScreen(hwnd_, &origin);
        const int w = r.right, h = r.bottom;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ previous = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, w, h, screen, origin.x, origin.y, SRCCOPY);
        GdiFlush();
        std::vector<std::uint32_t> pixels(static_cast<const std::uint32_t*>(bits),
                                          static_cast<const std::uint32_t*>(bits) + static_cast<std::size_t>(w) * h);
        SelectObject(memory, previous);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        for (auto& p : pixels) p &= 0xffffff;
        if (!path.empty()) {
            BITMAPFILEHEADER file{};
            const DWORD bytes = static_cast<DWORD>(pixels.size() * 4);
            file.bfType = 0x4d42;
            file.bfOffBits = sizeof file + sizeof info.bmiHeader;
            file.bfSize = file.bfOffBits + bytes;
            FILE* f = _wfopen(std::wstring(path.begin(), path.end()).c_str(), L"wb");
            if (!f || std::fwrite(&file, sizeof file, 1, f) != 1 || std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, f) != 1 ||
                std::fwrite(pixels.data(), 1, bytes, f) != bytes)
                fail("could not write the screenshot %s", path.c_str());
            if (f) std::fclose(f);
        }
        return pixels;
    }

    // Synthetic input at a point of the window's client area (pixels).
    void movePointer(int x, int y) const {
        POINT p{x, y};
        ClientToScreen(hwnd_, &p);
        INPUT in{};
        in.type = INPUT_MOUSE;
        const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        in.mi.dx = static_cast<LONG>((p.x * 65536LL + sw / 2) / sw);
        in.mi.dy = static_cast<LONG>((p.y * 65536LL + sh / 2) / sh);
        in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        SendInput(1, &in, sizeof in);
    }
    static void button(DWORD flags, DWORD data = 0) {
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dwFlags = flags;
        in.mi.mouseData = data;
        SendInput(1, &in, sizeof in);
    }
    static void press() { button(MOUSEEVENTF_LEFTDOWN); }
    static void release() { button(MOUSEEVENTF_LEFTUP); }
    static void wheel(int notches) { button(MOUSEEVENTF_WHEEL, static_cast<DWORD>(notches * WHEEL_DELTA)); }
    static void keyEvent(WORD vk, bool up) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = vk;
        in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
        in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        SendInput(1, &in, sizeof in);
    }
    static void key(WORD vk, bool shift = false) {
        if (shift) keyEvent(VK_SHIFT, false);
        keyEvent(vk, false);
        keyEvent(vk, true);
        if (shift) keyEvent(VK_SHIFT, true);
        pump(30);
    }
    static void type(const char* text) {
        for (const char* c = text; *c; ++c) {
            const SHORT k = VkKeyScanW(static_cast<WCHAR>(*c));
            key(static_cast<WORD>(k & 0xff), (k & 0x100) != 0);
        }
    }
    void click(editor::Point p) const {
        movePointer(static_cast<int>(p.x), static_cast<int>(p.y));
        pump(30);
        press();
        release();
        pump(50);
    }

private:
    HWND hwnd_ = nullptr;
};

int controlIndex(const char* name) {
    const auto controls = editor::pluginControls();
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (controls[i].name == name) return static_cast<int>(i);
    return -1;
}

editor::Point thumbAt(const editor::FaderLayout& f, double value) {
    return {f.track.centreX(), f.track.bottom() - value * f.track.height};
}

std::string outputDirectory;
int screenDpi = 0;  // the DPI the screen is said to have (0: not said)
std::string shotPath(const char* name) { return outputDirectory + "\\" + name; }

void opensResizesAndCloses() {
    note("open, resize, close");
    auto target = makeTarget();
    Target& t = *target;
    HostWindow window(960, 600);
    if (!t.open(window.hwnd(), 1.0)) return fail("the editor did not open in the host's window");
    pump();
    int w = 0, h = 0;
    if (!window.childSize(w, h) || w != 960 || h != 600) fail("the editor's window is %dx%d, expected 960x600", w, h);
    window.screenshot(shotPath("default.bmp"));

    // The host resizes its window; the editor follows it.
    window.resize(1280, 800);
    pump();
    std::uint32_t ew = 0, eh = 0;
    t.size(ew, eh);
    if (!window.childSize(w, h) || w != 1280 || h != 800 || ew != 1280 || eh != 800)
        fail("after the host's resize to 1280x800 the editor's window is %dx%d, its size %ux%u", w, h, ew, eh);
    window.screenshot(shotPath("large.bmp"));

    // Never below its minimum.
    const editor::Size least = editor::minimumSize(editor::pluginControls());
    const int mw = static_cast<int>(std::ceil(least.width)), mh = static_cast<int>(std::ceil(least.height));
    window.resize(400, 300);
    pump();
    if (!window.childSize(w, h) || w != mw || h != mh) fail("below its minimum the editor's window is %dx%d, expected %dx%d", w, h, mw, mh);

    // The host sets the size itself.
    t.setSize(1000, 640);
    pump(50);
    if (!window.childSize(w, h) || w != 1000 || h != 640) fail("setSize(1000, 640) left the window %dx%d", w, h);

    // Open and close cycles leave nothing behind.
    for (int i = 0; i < 20; ++i) {
        t.close();
        if (window.childCount() != 0) return fail("the editor's window outlived its close (cycle %d)", i);
        if (!t.open(window.hwnd(), 1.0)) return fail("the editor did not open again (cycle %d)", i);
        pump(20);
        if (window.childCount() != 1) return fail("%d editor windows after reopening (cycle %d)", window.childCount(), i);
    }
    t.close();
    if (!t.host.gestures.empty()) fail("opening and closing reported %zu gestures", t.host.gestures.size());
}

void scales() {
    note("scales");
    {
        auto target = makeTarget();
        HostWindow window(1920, 1200);
        if (!target->open(window.hwnd(), 2.0)) return fail("the editor did not open at a scale of 2");
        pump();
        int w = 0, h = 0;
        if (!window.childSize(w, h) || w != 1920 || h != 1200) fail("at a scale of 2 the window is %dx%d, expected 1920x1200", w, h);
        window.screenshot(shotPath("scale2.bmp"));
        target->close();
    }
    // No scale from the host: the window's DPI over 96.
    auto target = makeTarget();
    HostWindow window(960, 600);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    if (screenDpi > 0 && dpi != screenDpi) fail("the screen has %d DPI, expected %d", dpi, screenDpi);
    if (!target->open(window.hwnd(), 0.0)) return fail("the editor did not open with the screen's scale");
    if (target->scale() != dpi / 96.0) fail("with no scale from the host at %d DPI the scale is %g, expected %g", dpi, target->scale(), dpi / 96.0);
    std::uint32_t sw = 0, sh = 0;
    target->size(sw, sh);
    const auto dw = static_cast<std::uint32_t>(std::lround(960 * dpi / 96.0)), dh = static_cast<std::uint32_t>(std::lround(600 * dpi / 96.0));
    if (sw != dw || sh != dh) fail("at %d DPI the editor is %ux%u, expected %ux%u", dpi, sw, sh, dw, dh);
    // A scale the host gives later holds, and the window grows with it.
    target->setScale(1.5);
    pump(50);
    if (target->scale() != 1.5) fail("the host's scale 1.5 became %g", target->scale());
    int w = 0, h = 0;
    if (!window.childSize(w, h) || w != 1440 || h != 900) fail("at the host's scale 1.5 the window is %dx%d, expected 1440x900", w, h);
    target->close();
}

// How many pixels of the rectangle differ between two screenshots 'width'
// pixels wide (what lies outside them counts as differing).
int differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int width, const editor::Rect& r) {
    const int height = static_cast<int>(std::min(a.size(), b.size()) / static_cast<std::size_t>(width));
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.bottom()); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.right()); ++x)
            if (x < 0 || y < 0 || x >= width || y >= height) ++n;
            else if (a[static_cast<std::size_t>(y) * width + x] != b[static_cast<std::size_t>(y) * width + x]) ++n;
    return n;
}

void dragsAndFineDrags() {
    note("drags");
    auto target = makeTarget();
    Target& t = *target;
    RecordingHost& host = t.host;
    HostWindow window(960, 600);
    if (!t.open(window.hwnd(), 1.0)) return fail("the editor did not open");
    pump();
    const editor::Layout layout = layoutOf(t);
    const auto& f = layout.faders[controlIndex("Satan")];
    const auto before = window.screenshot();
    const editor::Point start = thumbAt(f, 0.5);
    window.movePointer(static_cast<int>(start.x), static_cast<int>(start.y));
    pump(30);
    HostWindow::press();
    for (int dy = 5; dy <= 40; dy += 5) {
        window.movePointer(static_cast<int>(start.x), static_cast<int>(start.y) - dy);
        pump(20);
    }
    HostWindow::release();
    pump();
    host.expectWhole("a drag", 3);
    const double expected = 0.5 + 40.0 / f.track.height;
    const Gesture* last = host.lastPerform();
    if (!last || std::fabs(last->value - expected) > 1.5 / f.track.height)
        fail("a drag of 40 pixels up from 0.5 performed %.6f, expected %.6f", last ? last->value : -1.0, expected);
    if (last && t.view() && t.view()->value(3) != last->value)
        fail("the editor shows %.6f, the host got %.6f", t.view()->value(3), last->value);
    const auto after = window.screenshot();
    if (const int changed = differing(before, after, 960, layout.curvePlot); changed < 500)
        fail("the response curve did not move with the drag (%d pixels changed)", changed);
    // What the drag painted piecemeal is what a whole repaint paints.
    if (t.view()) {
        t.view()->invalidate();
        pump(50);
        if (const int marks = differing(after, window.screenshot(), 960, {0, 0, 960, 600}); marks > 0)
            fail("the repaints of the drag left %d pixels unlike a whole repaint", marks);
    }

    // With Shift held a drag moves a tenth as far. Wine takes the modifiers
    // of a pointer it moves from the X server, which knows nothing of an
    // injected Shift: this drag comes as the mouse messages Windows sends,
    // posted to the editor's window with MK_SHIFT.
    host.gestures.clear();
    const double from = host.values[3];
    const editor::Point now = thumbAt(f, from);
    HWND child = GetWindow(window.hwnd(), GW_CHILD);
    const auto post = [&](UINT message, WPARAM keys, int x, int y) {
        PostMessageW(child, message, keys, MAKELPARAM(x, y));
        pump(20);
    };
    const int nx = static_cast<int>(now.x), ny = static_cast<int>(now.y);
    post(WM_MOUSEMOVE, MK_SHIFT, nx, ny);
    post(WM_LBUTTONDOWN, MK_SHIFT | MK_LBUTTON, nx, ny);
    for (int dy = 10; dy <= 50; dy += 10) post(WM_MOUSEMOVE, MK_SHIFT | MK_LBUTTON, nx, ny - dy);
    post(WM_LBUTTONUP, MK_SHIFT, nx, ny - 50);
    pump();
    host.expectWhole("a fine drag", 3);
    last = host.lastPerform();
    if (!last || std::fabs(last->value - from - 5.0 / f.track.height) > 1.5 / f.track.height)
        fail("a fine drag of 50 pixels moved %.6f, expected %.6f", last ? last->value - from : -1.0, 5.0 / f.track.height);
    t.close();
}

void typesClicksWheelsAndKeys() {
    note("typing, double-click, wheel, keys");
    auto target = makeTarget();
    Target& t = *target;
    RecordingHost& host = t.host;
    HostWindow window(960, 600);
    if (!t.open(window.hwnd(), 1.0)) return fail("the editor did not open");
    pump();
    const editor::Layout layout = layoutOf(t);
    const auto& f = layout.faders[controlIndex("Pick")];

    // Typed: a click on the value, the digits, Enter.
    window.click({f.value.centreX(), f.value.centreY()});
    if (t.view() && !t.view()->typing()) fail("a click on the value did not start typing");
    HostWindow::type("0.7");
    HostWindow::key(VK_RETURN);
    pump();
    float typed = 0.0f;
    parameterValueOfText("0.7", typed);
    host.expectWhole("a typed value", 2);
    const Gesture* last = host.lastPerform();
    if (!last || last->value != static_cast<double>(typed))
        fail("typing 0.7 performed %.9g, expected %.9g", last ? last->value : -1.0, static_cast<double>(typed));

    // Text that is no number, and Escape, change nothing.
    host.gestures.clear();
    window.click({f.value.centreX(), f.value.centreY()});
    HostWindow::type("abc");
    HostWindow::key(VK_RETURN);
    window.click({f.value.centreX(), f.value.centreY()});
    HostWindow::type("0.1");
    HostWindow::key(VK_ESCAPE);
    pump();
    if (!host.gestures.empty()) fail("a text that stands for no value, or one abandoned, reached the host");

    // A double-click on the fader puts it back to its default.
    host.gestures.clear();
    const editor::Point thumb = thumbAt(f, host.values[2]);
    window.movePointer(static_cast<int>(thumb.x), static_cast<int>(thumb.y));
    pump(30);
    HostWindow::press();
    HostWindow::release();
    HostWindow::press();
    HostWindow::release();
    pump();
    last = host.lastPerform();
    if (!last || last->value != 0.5) fail("a double-click performed %.6f, expected the default 0.5", last ? last->value : -1.0);

    // A wheel notch up, then arrow keys on the focused control, fine with Shift.
    host.gestures.clear();
    HostWindow::wheel(1);
    pump(50);
    last = host.lastPerform();
    if (!last || std::fabs(last->value - 0.51) > 1e-9) fail("a wheel notch up performed %.6f, expected 0.51", last ? last->value : -1.0);
    HostWindow::key(VK_UP);
    pump(50);
    last = host.lastPerform();
    if (!last || std::fabs(last->value - 0.52) > 1e-9) fail("Up performed %.6f, expected 0.52", last ? last->value : -1.0);
    HostWindow::key(VK_DOWN, true);
    pump(50);
    last = host.lastPerform();
    if (!last || std::fabs(last->value - 0.519) > 1e-9) fail("Shift+Down performed %.6f, expected 0.519", last ? last->value : -1.0);
    host.expectWhole("the wheel and keys", 2);

    // Tab moves the focus to the next band up, whose arrow keys then act.
    host.gestures.clear();
    HostWindow::key(VK_TAB);
    HostWindow::key(VK_UP);
    pump(50);
    host.expectWhole("Tab and Up", 1);
    t.close();
}

// The preset bar: the next button loads the bank's first preset, the menu
// the one clicked, each as one whole gesture a parameter with the bank's values.
void loadsPresets() {
    note("presets from the next button and the menu");
    auto target = makeTarget();
    Target& t = *target;
    RecordingHost& host = t.host;
    HostWindow window(960, 600);
    if (!t.open(window.hwnd(), 1.0)) return fail("the editor did not open");
    pump();
    const editor::Layout layout = layoutOf(t);
    const auto presets = editor::pluginPresets();
    const auto expectLoaded = [&](std::size_t index) {
        const editor::PresetDescription& preset = presets[index];
        const std::string name(preset.name);
        if (host.gestures.size() != 3 * preset.values.size())
            fail("loading %s made %zu gesture steps, expected %zu", name.c_str(), host.gestures.size(),
                 3 * preset.values.size());
        for (std::uint32_t id = 0; id < preset.values.size(); ++id)
            if (host.values[id] != static_cast<double>(preset.values[id]))
                fail("after loading %s parameter %u is %.9g, expected %.9g", name.c_str(), id, host.values[id],
                     static_cast<double>(preset.values[id]));
        for (std::size_t g = 0; g + 2 < host.gestures.size(); g += 3)
            if (host.gestures[g].kind != Gesture::begin || host.gestures[g + 1].kind != Gesture::perform ||
                host.gestures[g + 2].kind != Gesture::end || host.gestures[g + 1].id != host.gestures[g].id ||
                host.gestures[g + 2].id != host.gestures[g].id)
                fail("loading %s: gesture steps %zu to %zu are not one whole gesture", name.c_str(), g, g + 2);
        host.gestures.clear();
    };
    window.click({layout.presetNext.centreX(), layout.presetNext.centreY()});
    pump(50);
    expectLoaded(0);
    const editor::PresetMenuLayout menu = editor::layOutPresetMenu(layout, presets);
    window.click({layout.presetName.centreX(), layout.presetName.centreY()});
    pump(50);
    window.click({menu.rows[3].centreX(), menu.rows[3].centreY()});
    pump(50);
    expectLoaded(3);
    t.close();
}

void hostChangesAndDestroysWithTheEditorOpen() {
    note("a host's change, and its window destroyed under the open editor");
    auto target = makeTarget();
    Target& t = *target;
    {
        HostWindow window(960, 600);
        if (!t.open(window.hwnd(), 1.0)) return fail("the editor did not open");
        pump();
        const auto before = window.screenshot();
        t.setParameter(3, 0.9);
        pump();
        if (!t.host.gestures.empty()) fail("a host's own change came back as a gesture");
        const auto after = window.screenshot(shotPath("satan_0.9.bmp"));
        if (differing(before, after, 960, layoutOf(t).stagePanel) < 50) fail("the stage count did not change from 11 to 14");

        // The host destroys its window first, then closes the editor.
        const HWND gone = window.hwnd();
        window.destroy();
        pump(50);
        t.setParameter(3, 0.2);
        pump(50);
        t.close();
        // Nor does it open in a window that is no more.
        if (t.open(gone, 1.0)) fail("the editor opened in a destroyed window");
        t.close();
    }
    // And the editor opens again in a new window.
    HostWindow again(960, 600);
    if (!t.open(again.hwnd(), 1.0)) fail("the editor did not open again after its window was destroyed");
    pump(50);
    // The instance goes with its editor open.
    target.reset();
    if (again.childCount() != 0) fail("an instance that went with its editor open left the editor's window");
    pump(50);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const auto usage = [] {
        std::fprintf(stderr, "usage: ferrowind-editor-host OUTPUT_DIRECTORY [--dpi N] [--vst3 MODULE | --clap MODULE]\n");
        return 2;
    };
    if (argc < 2) return usage();
    for (int i = 2; i < argc; i += 2) {
        if (i + 1 >= argc) return usage();
        const std::wstring option = argv[i], value = argv[i + 1];
        const std::string path(value.begin(), value.end());
        if (option == L"--dpi") {
            screenDpi = _wtoi(value.c_str());
        } else if (option == L"--vst3") {
            vst3Module = std::make_unique<testing::Vst3Module>(path);
            if (!vst3Module->factory()) return std::printf("FAILED: %s: %s\n", path.c_str(), vst3Module->error().c_str()), 1;
            makeTarget = [] { return std::unique_ptr<Target>(new Vst3Target(*vst3Module)); };
        } else if (option == L"--clap") {
            static testing::ClapModule module(path);
            const clap_plugin_entry* entry = module.entry();
            if (!entry || !entry->init(path.c_str())) return std::printf("FAILED: %s has no clap_entry that starts\n", path.c_str()), 1;
            clapFactory = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
            if (!clapFactory) return std::printf("FAILED: %s gives no plug-in factory\n", path.c_str()), 1;
            makeTarget = [] { return std::unique_ptr<Target>(new ClapTarget(clapFactory)); };
        } else {
            return usage();
        }
    }
    const std::wstring out = argv[1];
    outputDirectory.assign(out.begin(), out.end());
    CreateDirectoryW(argv[1], nullptr);
    opensResizesAndCloses();
    scales();
    dragsAndFineDrags();
    typesClicksWheelsAndKeys();
    loadsPresets();
    hostChangesAndDestroysWithTheEditorOpen();
    note(failures ? "%d checks failed" : "every check passed", failures);
    return failures ? 1 : 0;
}
