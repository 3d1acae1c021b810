/*
 * Connects a native child window to an EditorView: messages become pointer, wheel and key events
 * in logical units, and the view's painting goes into an off-screen bitmap that is then copied to
 * the screen. open() starts GDI+ and registers the window class if no other editor window has done
 * so, builds the bitmap, and only then creates the window. From there the timer drives idle(),
 * which follows the parent's size, advances the view and presents what changed, while WM_PAINT
 * copies the same bitmap when Windows asks. Sizes are kept in pixels and divided by scale_ on
 * their way to the view. Teardown runs in the opposite order, because the last window to go shuts
 * GDI+ down.
 */
#include "editor/win32_editor_window.h"

#include <windows.h>
#include <windowsx.h>
#include <gdiplus.h>

#include <algorithm>
#include <cmath>

#include "editor/gdiplus_canvas.h"

namespace ferrowind::editor {

using namespace Gdiplus::DllExports;

namespace {

constexpr UINT_PTR kTimer = 1;
constexpr UINT kTimerMs = 16;  // about 60 a second; Windows rounds it to its own clock
// Windows' WM_DPICHANGED_AFTERPARENT, which reaches a child window after its parent has dealt with
// a DPI change.
constexpr UINT kDpiChangedAfterParent = 0x02E3;

// GDI+ is started while any editor window of this module is open, and the
// window class registered: a module that is unloaded leaves neither behind.
// Both happen on the user-interface thread, so a plain count serves.
struct ModuleState {
    // Counts successful acquireModule() calls not yet matched by releaseModule(); the other fields
    // mean something only while it is above zero.
    int windows = 0;
    ULONG_PTR gdiplus = 0;
    ATOM windowClass = 0;
    wchar_t className[64] = {};
};
ModuleState module;

HINSTANCE thisModule() {
    HMODULE m = nullptr;
    // Looks the module up by an address inside it, which yields the plug-in's own DLL; a null
    // module name would yield the host's executable. The reference count is left alone, so asking
    // does not keep the DLL loaded.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&thisModule), &m);
    return m;
}

LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM w, LPARAM l);

// Only the first window does the work; later ones just raise the count. On failure the count stays
// as it was and a GDI+ that had started is shut down again, so a caller that gets false must not
// call releaseModule().
bool acquireModule() {
    if (module.windows == 0) {
        Gdiplus::GdiplusStartupInput input{};
        input.GdiplusVersion = 1;
        if (Gdiplus::GdiplusStartup(&module.gdiplus, &input, nullptr) != Gdiplus::Ok) return false;
        // One class a loaded module: two copies of the plug-in (its VST 3
        // and its CLAP module) in one host each register their own.
        wsprintfW(module.className, L"FerrowindEditor%p", static_cast<void*>(thisModule()));
        WNDCLASSEXW c{};
        c.cbSize = sizeof c;
        // A change of width or height invalidates the whole window, so the WM_PAINT that follows
        // covers all of it and not just the strip that was uncovered.
        c.style = CS_HREDRAW | CS_VREDRAW;
        c.lpfnWndProc = windowProcedure;
        c.hInstance = thisModule();
        c.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        c.lpszClassName = module.className;
        module.windowClass = RegisterClassExW(&c);
        if (!module.windowClass) {
            Gdiplus::GdiplusShutdown(module.gdiplus);
            return false;
        }
    }
    ++module.windows;
    return true;
}

// Call it once for each successful acquireModule(), after the window is destroyed and its GDI+
// objects are deleted: a class with a window still open cannot be unregistered, and GDI+ objects
// must not outlive the shutdown.
void releaseModule() {
    if (--module.windows > 0) return;
    UnregisterClassW(module.className, thisModule());
    module.windowClass = 0;
    Gdiplus::GdiplusShutdown(module.gdiplus);
    module.gdiplus = 0;
}

Modifiers modifiersOf(WPARAM keys) { return {(keys & MK_SHIFT) != 0, (keys & MK_CONTROL) != 0}; }

// Key messages do not carry the modifier state in their parameters as mouse messages do, so it is
// asked for here; the high bit of GetKeyState means the key is down.
Modifiers heldModifiers() {
    return {(GetKeyState(VK_SHIFT) & 0x8000) != 0, (GetKeyState(VK_CONTROL) & 0x8000) != 0};
}

// The keys the view knows, from a key-down; the printable characters come
// as WM_CHAR.
Key keyOf(WPARAM vk, bool shift) {
    switch (vk) {
        case VK_LEFT: return Key::left;
        case VK_RIGHT: return Key::right;
        case VK_UP: return Key::up;
        case VK_DOWN: return Key::down;
        case VK_PRIOR: return Key::pageUp;
        case VK_NEXT: return Key::pageDown;
        case VK_HOME: return Key::home;
        case VK_END: return Key::end;
        case VK_TAB: return shift ? Key::backTab : Key::tab;
        case VK_RETURN: return Key::enter;
        case VK_ESCAPE: return Key::escape;
        case VK_BACK: return Key::backspace;
        case VK_DELETE: return Key::del;
        default: return Key::none;
    }
}

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);

// GetDpiForWindow exists from Windows 10 (1607) on: looked up when asked,
// so that the module loads on older systems too.
GetDpiForWindowFunction getDpiForWindow() {
    // The static keeps the result, so the lookup runs once; it is null where user32.dll has no
    // such function, and callers have to test for that.
    static const auto f = reinterpret_cast<GetDpiForWindowFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    return f;
}

}  // namespace

// Keeps the Windows and GDI+ types out of the header. The memory DC, bitmap, image and graphics
// are made and freed together by allocateImage() and freeImage().
struct Win32EditorWindow::State {
    HWND parent = nullptr;
    HWND window = nullptr;
    // True while this object holds a share of the module state, which the destructor then gives
    // back, even if open() failed later on.
    bool registered = false;
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
    // The object the memory DC held at first; it has to be selected back before the bitmap can be
    // deleted.
    HGDIOBJ previous = nullptr;
    // The pixels, owned by the bitmap. The GDI+ image is built on this same memory, so it must be
    // disposed of before the bitmap.
    void* bits = nullptr;
    Gdiplus::GpBitmap* image = nullptr;
    Gdiplus::GpGraphics* graphics = nullptr;
    GdiplusFonts* fonts = nullptr;
    std::uint32_t width = 0, height = 0;
    // The parent's client size when last looked at, in pixels; followParent() acts only when it
    // differs.
    int parentWidth = -1, parentHeight = -1;
    LARGE_INTEGER last{}, frequency{};
    // The part of a wheel notch not yet passed on, in WHEEL_DELTA units and with the sign of the
    // movement.
    int wheelRest = 0;
    bool dpiChanged = false;
    void (*onTimer)(void*) = nullptr;
    void* timerContext = nullptr;
};

namespace {

LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    // CreateWindowExW passes the object as its creation parameter, and WM_NCCREATE is where it is
    // tied to the window. A message that comes before that finds no object and gets the default
    // handling.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32EditorWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, message, w, l);
    // The link is cut first, but the pointer already read still lets handle() see this last
    // message.
    if (message == WM_NCDESTROY) SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    return self->handle(hwnd, message, w, l);
}

}  // namespace

Win32EditorWindow::Win32EditorWindow(EditorView& view, double scale) : view_(view), scale_(scale), s_(new State) {
    QueryPerformanceFrequency(&s_->frequency);
}

Win32EditorWindow::~Win32EditorWindow() {
    // A host that destroyed its own window first took ours with it
    // (WM_NCDESTROY forgot it): nothing more is asked of it.
    if (s_->window) DestroyWindow(s_->window);
    // The GDI+ objects and fonts go before releaseModule(), which may shut GDI+ down. The state
    // itself goes last, since DestroyWindow above still sends messages through handle(), which
    // reads it.
    freeImage();
    delete s_->fonts;
    if (s_->registered) releaseModule();
    delete s_;
}

double Win32EditorWindow::systemScale(std::uintptr_t parent) {
    HWND hwnd = reinterpret_cast<HWND>(parent);
    UINT dpi = 0;
    if (const auto f = getDpiForWindow(); f && hwnd) dpi = f(hwnd);
    // Reached when the per-window function is missing, there is no window, or the call gave 0. The
    // screen DC then tells the system's DPI; for example, 144 gives a scale of 1.5.
    if (dpi == 0) {
        HDC dc = GetDC(nullptr);
        dpi = static_cast<UINT>(GetDeviceCaps(dc, LOGPIXELSX));
        ReleaseDC(nullptr, dc);
    }
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

void Win32EditorWindow::setTimer(void (*onTimer)(void*), void* context) {
    s_->onTimer = onTimer;
    s_->timerContext = context;
}

bool Win32EditorWindow::open(std::uintptr_t parent, std::uint32_t width, std::uint32_t height) {
    HWND p = reinterpret_cast<HWND>(parent);
    if (!p || !IsWindow(p)) return false;
    if (!acquireModule()) return false;
    // Set as soon as the share is taken, so that the destructor returns it even when the window
    // cannot be created.
    s_->registered = true;
    s_->parent = p;
    s_->fonts = new GdiplusFonts;
    // The image comes before the window because CreateWindowExW sends messages, WM_SIZE among
    // them, before it returns. WM_SIZE then finds the size already matching and does not build the
    // image again.
    allocateImage(width, height);
    s_->window = CreateWindowExW(0, module.className, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP, 0, 0,
                                 static_cast<int>(width), static_cast<int>(height), p, nullptr, thisModule(), this);
    if (!s_->window) return false;
    // Records the parent's size as it is now, so the size given to open() stands until the parent
    // really changes.
    RECT r{};
    GetClientRect(p, &r);
    s_->parentWidth = r.right - r.left;
    s_->parentHeight = r.bottom - r.top;
    QueryPerformanceCounter(&s_->last);
    SetTimer(s_->window, kTimer, kTimerMs, nullptr);
    return true;
}

std::uintptr_t Win32EditorWindow::window() const { return reinterpret_cast<std::uintptr_t>(s_->window); }

void Win32EditorWindow::allocateImage(std::uint32_t width, std::uint32_t height) {
    freeImage();
    // At least one pixel each way, as a bitmap cannot be empty.
    s_->width = std::max<std::uint32_t>(width, 1);
    s_->height = std::max<std::uint32_t>(height, 1);
    // A top-down DIB of 32-bit pixels that GDI puts on the screen and GDI+ draws into.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = static_cast<LONG>(s_->width);
    // A negative height puts the top row first in memory, matching the positive stride given to
    // GDI+ below.
    info.bmiHeader.biHeight = -static_cast<LONG>(s_->height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    s_->memory = CreateCompatibleDC(nullptr);
    s_->bitmap = CreateDIBSection(s_->memory, &info, DIB_RGB_COLORS, &s_->bits, nullptr, 0);
    if (s_->bitmap) {
        s_->previous = SelectObject(s_->memory, s_->bitmap);
        // Four bytes a pixel leave no padding at the end of a row: 960 pixels make 3840 bytes. If
        // the bitmap or image cannot be made, graphics stays null and paintImage() does nothing.
        const INT stride = static_cast<INT>(s_->width * 4);
        if (GdipCreateBitmapFromScan0(static_cast<INT>(s_->width), static_cast<INT>(s_->height), stride,
                                      PixelFormat32bppRGB, static_cast<BYTE*>(s_->bits), &s_->image) == Gdiplus::Ok)
            GdipGetImageGraphicsContext(s_->image, &s_->graphics);
    }
    // The view works in logical units: 1440 pixels at a scale of 1.5 are 960 units.
    view_.setSize({s_->width / scale_, s_->height / scale_});
}

// Releases from the outside in: the graphics draws into the image, the image uses the bitmap's
// pixels, and the bitmap must leave the DC before it is deleted. The pointers are cleared, so a
// second call finds nothing to free; width and height keep their values.
void Win32EditorWindow::freeImage() {
    if (s_->graphics) GdipDeleteGraphics(s_->graphics);
    if (s_->image) GdipDisposeImage(s_->image);
    if (s_->memory && s_->previous) SelectObject(s_->memory, s_->previous);
    if (s_->bitmap) DeleteObject(s_->bitmap);
    if (s_->memory) DeleteDC(s_->memory);
    s_->graphics = nullptr;
    s_->image = nullptr;
    s_->previous = nullptr;
    s_->bitmap = nullptr;
    s_->memory = nullptr;
    s_->bits = nullptr;
}

void Win32EditorWindow::resize(std::uint32_t width, std::uint32_t height) {
    if (!s_->window) return;
    // The image is replaced first, so the WM_SIZE that SetWindowPos sends finds the new size in
    // place and leaves the image alone.
    if (width != s_->width || height != s_->height) allocateImage(width, height);
    SetWindowPos(s_->window, nullptr, 0, 0, static_cast<int>(width), static_cast<int>(height),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32EditorWindow::size(std::uint32_t& width, std::uint32_t& height) const {
    width = s_->width;
    height = s_->height;
}

// The pixel size stays and the logical size changes: 1440 pixels wide is 960 units at 1.5 but 720
// at 2. Before open() there is no image, and allocateImage() passes the size on later.
void Win32EditorWindow::setScale(double scale) {
    scale_ = scale;
    if (s_->image) view_.setSize({s_->width / scale_, s_->height / scale_});
}

void Win32EditorWindow::setVisible(bool visible) {
    if (s_->window) ShowWindow(s_->window, visible ? SW_SHOWNA : SW_HIDE);
}

// Clears the mark even when the scale turns out the same and false is returned. scale_ is not
// touched; the caller applies the new value through setScale().
bool Win32EditorWindow::systemScaleChanged(double& scale) {
    if (!s_->dpiChanged || !s_->window) return false;
    s_->dpiChanged = false;
    scale = systemScale(reinterpret_cast<std::uintptr_t>(s_->window));
    return scale != scale_;
}

void Win32EditorWindow::followParent() {
    // Hosts that resize their container by itself: the editor follows a
    // change of its size, never below its own minimum.
    RECT r{};
    if (!s_->parent || !GetClientRect(s_->parent, &r)) return;
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Compares with the parent's last size, not the editor's own, so a size set through resize()
    // holds until the parent changes.
    if (w == s_->parentWidth && h == s_->parentHeight) return;
    s_->parentWidth = w;
    s_->parentHeight = h;
    const Size least = minimumSize(view_.controls());
    // Rounded up so that the pixels never fall short of the minimum: 700.5 units at 1.5 are
    // 1050.75, hence 1051 pixels.
    const auto mw = static_cast<std::uint32_t>(std::ceil(least.width * scale_));
    const auto mh = static_cast<std::uint32_t>(std::ceil(least.height * scale_));
    const std::uint32_t nw = std::max(static_cast<std::uint32_t>(std::max(w, 0)), mw);
    const std::uint32_t nh = std::max(static_cast<std::uint32_t>(std::max(h, 0)), mh);
    if (nw != s_->width || nh != s_->height) resize(nw, nh);
}

void Win32EditorWindow::idle() {
    if (!s_->window) return;
    // Before the tick and the paint, so that a new size is drawn in the same round.
    followParent();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    // The time really elapsed since the previous idle(), or since open() for the first, so the
    // view's motion does not depend on the timer being punctual.
    const double seconds = static_cast<double>(now.QuadPart - s_->last.QuadPart) / static_cast<double>(s_->frequency.QuadPart);
    s_->last = now;
    view_.tick(seconds);
    if (view_.needsPaint()) present();
}

void Win32EditorWindow::paintImage() {
    if (!s_->graphics) return;
    GdiplusCanvas canvas(s_->graphics, scale_, *s_->fonts);
    view_.paint(canvas);
    // GDI+ may hold drawing back; waiting for it here ensures that the BitBlt that follows, which
    // is plain GDI, reads finished pixels.
    GdipFlush(s_->graphics, Gdiplus::FlushIntentionSync);
}

void Win32EditorWindow::present() {
    // The areas before the paint forgets them.
    Rect areas[EditorView::kMostDirtyAreas];
    const Rect* dirty = nullptr;
    const int count = view_.dirtyAreas(dirty);
    for (int i = 0; i < count; ++i) areas[i] = dirty[i];
    paintImage();
    HDC dc = GetDC(s_->window);
    if (!dc) return;
    for (int i = 0; i < count; ++i) {
        const Rect& a = areas[i];
        // Rounds outward and adds a pixel on each side for soft edges, then clips to the image. At
        // a scale of 1.5, an area from 10.5 to 20.5 spans 15.75 to 30.75, so pixels 14 up to but
        // not including 32 are copied.
        const int x0 = std::max(0, static_cast<int>(std::floor(a.x * scale_)) - 1);
        const int y0 = std::max(0, static_cast<int>(std::floor(a.y * scale_)) - 1);
        const int x1 = std::min(static_cast<int>(s_->width), static_cast<int>(std::ceil(a.right() * scale_)) + 1);
        const int y1 = std::min(static_cast<int>(s_->height), static_cast<int>(std::ceil(a.bottom() * scale_)) + 1);
        if (x1 > x0 && y1 > y0) BitBlt(dc, x0, y0, x1 - x0, y1 - y0, s_->memory, x0, y0, SRCCOPY);
    }
    ReleaseDC(s_->window, dc);
}

// Returning from a case means the message is dealt with; leaving the switch by a break hands it to
// DefWindowProcW. It can run before open() has stored the window, so the hwnd passed in is used
// for window calls.
std::intptr_t Win32EditorWindow::handle(void* window, unsigned message, std::uintptr_t w, std::intptr_t l) {
    const auto hwnd = static_cast<HWND>(window);
    // These macros keep the sign, which matters while the mouse is captured: 30 pixels left of the
    // window at a scale of 1.5 is -20, not a huge positive number.
    const auto at = [this](LPARAM lp) { return Point{GET_X_LPARAM(lp) / scale_, GET_Y_LPARAM(lp) / scale_}; };
    const auto time = [] { return static_cast<std::uint32_t>(GetMessageTime()); };
    switch (message) {
        // Claims the background is erased, since the image covers the whole window; erasing first
        // would show as flicker.
        case WM_ERASEBKGND: return 1;
        case WM_PRINTCLIENT:
            // Hosts that draw a picture of the window (thumbnails) get the image as it is.
            if (s_->memory) BitBlt(reinterpret_cast<HDC>(w), 0, 0, static_cast<int>(s_->width), static_cast<int>(s_->height), s_->memory, 0, 0, SRCCOPY);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            if (view_.needsPaint()) paintImage();
            const RECT& r = ps.rcPaint;
            if (dc && s_->memory) BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, s_->memory, r.left, r.top, SRCCOPY);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_SIZE: {
            const auto width = static_cast<std::uint32_t>(LOWORD(l)), height = static_cast<std::uint32_t>(HIWORD(l));
            // Covers size changes not made through resize(); after resize() the numbers already
            // agree.
            if (width > 0 && height > 0 && (width != s_->width || height != s_->height)) allocateImage(width, height);
            return 0;
        }
        case WM_TIMER:
            if (w == kTimer) {
                // A callback takes the place of idle(), so following the parent, ticking and
                // presenting then wait for whoever calls idle().
                if (s_->onTimer) s_->onTimer(s_->timerContext);
                else idle();
                return 0;
            }
            break;
        case WM_MOUSEACTIVATE: return MA_ACTIVATE;
        case WM_LBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_RBUTTONDOWN: {
            SetFocus(hwnd);
            const int button = message == WM_LBUTTONDOWN ? 1 : message == WM_MBUTTONDOWN ? 2 : 3;
            // Only the left button captures the mouse, so a drag goes on outside the window; it is
            // also the only button whose release is reported to the view.
            if (button == 1) SetCapture(hwnd);
            view_.pointerDown({at(l), button, modifiersOf(w), time()});
            return 0;
        }
        case WM_LBUTTONUP:
            if (GetCapture() == hwnd) ReleaseCapture();
            view_.pointerUp({at(l), 1, modifiersOf(w), time()});
            return 0;
        case WM_MOUSEMOVE: view_.pointerMove({at(l), 0, modifiersOf(w), time()}); return 0;
        case WM_MOUSEWHEEL: {
            POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};  // on the screen
            ScreenToClient(hwnd, &p);
            // Notches of WHEEL_DELTA; fine wheels send parts of one.
            s_->wheelRest += GET_WHEEL_DELTA_WPARAM(w);
            // Division cuts toward zero, so the rest keeps its sign. Three turns of 50 with a
            // WHEEL_DELTA of 120 add up to 50, 100, then 150: the third gives one notch and leaves
            // 30.
            const int notches = s_->wheelRest / WHEEL_DELTA;
            s_->wheelRest -= notches * WHEEL_DELTA;
            if (notches != 0)
                view_.wheel({{p.x / scale_, p.y / scale_}, 0, modifiersOf(GET_KEYSTATE_WPARAM(w)), time()}, notches);
            return 0;
        }
        // Without this answer a host that runs its loop through dialog handling would keep Tab,
        // the arrows, Enter and Escape for itself.
        case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;
        case WM_KEYDOWN: {
            KeyEvent k;
            k.modifiers = heldModifiers();
            k.key = keyOf(w, k.modifiers.fine);
            // A key the view does not use falls through to the default handling.
            if (k.key != Key::none && view_.key(k)) return 0;
            break;
        }
        case WM_CHAR:
            // Printable ASCII only, so the cast to char loses nothing.
            if (w >= 0x20 && w < 0x7f) {
                KeyEvent k;
                k.key = Key::character;
                k.character = static_cast<char>(w);
                k.modifiers = heldModifiers();
                if (view_.key(k)) return 0;
            } else if (w == '\t' || w == '\r' || w == 0x1b || w == '\b') {
                return 0;  // taken as keys on their key-down
            }
            break;
        case WM_KILLFOCUS: view_.focusLost(); return 0;
        // Only noted here; the new scale is read when systemScaleChanged() is next called.
        case kDpiChangedAfterParent: s_->dpiChanged = true; return 0;
        case WM_NCDESTROY:
            // The window is going, with its parent or by our own hand.
            KillTimer(hwnd, kTimer);
            // With this null, idle(), resize() and setVisible() do nothing, and the destructor
            // does not destroy the window a second time.
            if (s_->window == hwnd) s_->window = nullptr;
            break;
        default: break;
    }
    return DefWindowProcW(hwnd, message, w, l);
}

}  // namespace ferrowind::editor
