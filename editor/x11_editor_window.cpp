/*
 * Turns X events into calls on an EditorView and copies what the view paints to the window. A
 * successful open comes first, since it makes the connection, the window and the pixel buffer the
 * rest works on. From then on idle drives everything: it drains the event queue through handle,
 * advances the view's clock and presents when the view asks for a paint. The cairo surface and the
 * XImage share one buffer, so they are made and freed together whenever the pixel size changes.
 * The view works in units of pixels divided by scale_, so event positions are divided on the way
 * in and dirty areas multiplied on the way out.
 */
#include "editor/x11_editor_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "editor/cairo_canvas.h"

namespace ferrowind::editor {

// Null or zero marks a resource not made yet, so the destructor can release exactly what exists,
// even after a failed open.
struct X11EditorWindow::State {
    Display* display = nullptr;
    Window parent = 0;
    Window window = 0;
    GC gc = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    XImage* image = nullptr;
    cairo_surface_t* surface = nullptr;
    // The pixel buffer's size, at least 1 by 1 once allocated. Incoming ConfigureNotify sizes are
    // compared with it to tell whether a new buffer is needed.
    std::uint32_t width = 0, height = 0;
    timespec last{};
    // The window was destroyed with its parent (a host that closes its own
    // window before the editor): nothing more may be asked of it.
    bool gone = false;
};

namespace {

// Returns the time since 'last' and moves 'last' to now, so successive calls cover time without
// gaps. The nanosecond difference may be negative: from 1.9 s to 2.1 s it is 1 - 0.8 = 0.2.
double secondsSince(timespec& last) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double s = static_cast<double>(now.tv_sec - last.tv_sec) + (now.tv_nsec - last.tv_nsec) * 1e-9;
    last = now;
    return s;
}

Modifiers modifiersOf(unsigned state) { return {(state & ShiftMask) != 0, (state & ControlMask) != 0}; }

KeyEvent keyOf(XKeyEvent& e) {
    char text[8] = {};
    KeySym sym = 0;
    const int n = XLookupString(&e, text, sizeof text, &sym, nullptr);
    KeyEvent k;
    k.modifiers = modifiersOf(e.state);
    switch (sym) {
        case XK_Left: case XK_KP_Left: k.key = Key::left; break;
        case XK_Right: case XK_KP_Right: k.key = Key::right; break;
        case XK_Up: case XK_KP_Up: k.key = Key::up; break;
        case XK_Down: case XK_KP_Down: k.key = Key::down; break;
        case XK_Page_Up: k.key = Key::pageUp; break;
        case XK_Page_Down: k.key = Key::pageDown; break;
        case XK_Home: k.key = Key::home; break;
        case XK_End: k.key = Key::end; break;
        // Shift+Tab arrives as a shifted XK_Tab or as XK_ISO_Left_Tab, depending on the keyboard
        // map; both become backTab.
        case XK_Tab: k.key = (e.state & ShiftMask) ? Key::backTab : Key::tab; break;
        case XK_ISO_Left_Tab: k.key = Key::backTab; break;
        case XK_Return: case XK_KP_Enter: k.key = Key::enter; break;
        case XK_Escape: k.key = Key::escape; break;
        case XK_BackSpace: k.key = Key::backspace; break;
        case XK_Delete: case XK_KP_Delete: k.key = Key::del; break;
        default:
            // Only a single printable ASCII character passes. Ctrl+A yields the byte 0x01 and is
            // dropped here, while a keypad digit under Num Lock yields its digit and is taken as a
            // character.
            if (n == 1 && text[0] >= 0x20 && text[0] < 0x7f) {
                k.key = Key::character;
                k.character = text[0];
            }
    }
    return k;
}

}  // namespace

X11EditorWindow::X11EditorWindow(EditorView& view, double scale) : view_(view), scale_(scale), x_(new State) {}

X11EditorWindow::~X11EditorWindow() {
    if (x_->display) {
        // Learn whether the host already destroyed the window with its own.
        XSync(x_->display, False);
        while (XPending(x_->display)) {
            XEvent e;
            XNextEvent(x_->display, &e);
            if (e.type == DestroyNotify && e.xdestroywindow.window == x_->window) x_->gone = true;
        }
        // The pixel buffer is client memory and the graphics context outlives its window, so both
        // are released even when the window is gone.
        freeImage();
        if (x_->gc) XFreeGC(x_->display, x_->gc);
        // Destroying a window that no longer exists raises BadWindow, and Xlib's default error
        // handler ends the process.
        if (x_->window && !x_->gone) XDestroyWindow(x_->display, x_->window);
        XCloseDisplay(x_->display);
    }
    delete x_;
}

// On false the display may already be open; the destructor closes it.
bool X11EditorWindow::open(std::uintptr_t parent, std::uint32_t width, std::uint32_t height) {
    x_->display = XOpenDisplay(nullptr);
    if (!x_->display) return false;
    Display* d = x_->display;
    const int screen = DefaultScreen(d);
    x_->visual = DefaultVisual(d, screen);
    x_->depth = DefaultDepth(d, screen);
    // The image is 32-bit pixels of 8-bit red, green and blue.
    if (x_->visual->c_class != TrueColor || (x_->depth != 24 && x_->depth != 32)) return false;
    x_->parent = parent;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0x17191d;
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                            FocusChangeMask | StructureNotifyMask;
    x_->window = XCreateWindow(d, parent, 0, 0, width, height, 0, CopyFromParent, InputOutput, CopyFromParent,
                               CWBackPixel | CWEventMask, &attributes);
    // Follow the parent's size: hosts that resize their container by itself.
    XSelectInput(d, parent, StructureNotifyMask);
    x_->gc = XCreateGC(d, x_->window, 0, nullptr);
    // Comes before mapping, so the first Expose finds a buffer to paint into and a view that knows
    // its size.
    allocateImage(width, height);
    XMapWindow(d, x_->window);
    // The host takes the window's ID to its own connection next: the
    // server must have made the window before it hears of it from there.
    XSync(d, False);
    // Starts the clock here, so the first tick measures from opening rather than from a zero time.
    clock_gettime(CLOCK_MONOTONIC, &x_->last);
    return true;
}

int X11EditorWindow::fileDescriptor() const { return x_->display ? ConnectionNumber(x_->display) : -1; }

std::uintptr_t X11EditorWindow::window() const { return x_->window; }

void X11EditorWindow::allocateImage(std::uint32_t width, std::uint32_t height) {
    freeImage();
    x_->width = std::max<std::uint32_t>(width, 1);
    x_->height = std::max<std::uint32_t>(height, 1);
    // RGB24 stores each pixel in 32 bits with the top byte unused, which fits both accepted
    // depths, 24 and 32.
    x_->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(x_->width),
                                             static_cast<int>(x_->height));
    // The XImage borrows cairo's memory and takes cairo's stride, so both agree on where each row
    // starts.
    x_->image = XCreateImage(x_->display, x_->visual, static_cast<unsigned>(x_->depth), ZPixmap, 0,
                             reinterpret_cast<char*>(cairo_image_surface_get_data(x_->surface)), x_->width,
                             x_->height, 32, cairo_image_surface_get_stride(x_->surface));
    // A buffer 600 pixels wide at scale 1.5 gives the view 400 units.
    view_.setSize({x_->width / scale_, x_->height / scale_});
}

void X11EditorWindow::freeImage() {
    if (x_->image) {
        // XDestroyImage frees the data pointer too; clearing it leaves the buffer to
        // cairo_surface_destroy below.
        x_->image->data = nullptr;  // cairo's
        XDestroyImage(x_->image);
        x_->image = nullptr;
    }
    if (x_->surface) {
        cairo_surface_destroy(x_->surface);
        x_->surface = nullptr;
    }
}

void X11EditorWindow::resize(std::uint32_t width, std::uint32_t height) {
    if (!x_->display || x_->gone) return;
    XResizeWindow(x_->display, x_->window, width, height);
    // Replaces the buffer at once; the ConfigureNotify that follows then carries a matching size
    // and allocates nothing.
    allocateImage(width, height);
    XFlush(x_->display);
}

void X11EditorWindow::size(std::uint32_t& width, std::uint32_t& height) const {
    width = x_->width;
    height = x_->height;
}

void X11EditorWindow::setScale(double scale) {
    scale_ = scale;
    // The pixel size stays, only the view's units change: 600 pixels are 600 units at scale 1 and
    // 300 at scale 2. Before open there is no size to pass on, and allocateImage applies the scale
    // later.
    if (x_->surface) view_.setSize({x_->width / scale_, x_->height / scale_});
}

void X11EditorWindow::setVisible(bool visible) {
    if (!x_->display || x_->gone) return;
    if (visible) XMapWindow(x_->display, x_->window);
    else XUnmapWindow(x_->display, x_->window);
    XFlush(x_->display);
}

void X11EditorWindow::idle() {
    if (!x_->display) return;
    // Asked again for each event because handle may itself take motions off the queue; XNextEvent
    // would block on an empty one.
    while (XPending(x_->display)) {
        XEvent e;
        XNextEvent(x_->display, &e);
        handle(&e);
    }
    // Ticks before asking needsPaint, so what the tick changes is shown in the same call.
    view_.tick(secondsSince(x_->last));
    if (view_.needsPaint() && !x_->gone) present();
}

void X11EditorWindow::present() {
    // The areas before the paint forgets them.
    Rect areas[EditorView::kMostDirtyAreas];
    const Rect* dirty = nullptr;
    const int count = view_.dirtyAreas(dirty);
    for (int i = 0; i < count; ++i) areas[i] = dirty[i];
    cairo_t* cr = cairo_create(x_->surface);
    {
        // The inner scope ends the canvas before the cairo context it draws on is destroyed.
        CairoCanvas canvas(cr, scale_);
        view_.paint(canvas);
    }
    cairo_destroy(cr);
    // Finishes pending drawing into the shared memory before XPutImage reads it.
    cairo_surface_flush(x_->surface);
    for (int i = 0; i < count; ++i) {
        const Rect& a = areas[i];
        // Rounds outwards with a pixel to spare, for edges that cover part of a pixel, then clips
        // to the buffer. At scale 1.5 an area from 10 to 21 gives x0 = 15 - 1 = 14 and x1 = 32 + 1
        // = 33.
        const int x0 = std::max(0, static_cast<int>(std::floor(a.x * scale_)) - 1);
        const int y0 = std::max(0, static_cast<int>(std::floor(a.y * scale_)) - 1);
        const int x1 = std::min(static_cast<int>(x_->width), static_cast<int>(std::ceil(a.right() * scale_)) + 1);
        const int y1 = std::min(static_cast<int>(x_->height), static_cast<int>(std::ceil(a.bottom() * scale_)) + 1);
        // An area wholly outside the buffer ends up empty or reversed, and a negative width would
        // turn huge as unsigned.
        if (x1 > x0 && y1 > y0)
            XPutImage(x_->display, x_->window, x_->gc, x_->image, x0, y0, x0, y0, static_cast<unsigned>(x1 - x0),
                      static_cast<unsigned>(y1 - y0));
    }
    XFlush(x_->display);
}

void X11EditorWindow::handle(void* event) {
    XEvent& e = *static_cast<XEvent*>(event);
    Display* d = x_->display;
    const auto at = [this](int x, int y) { return Point{x / scale_, y / scale_}; };
    switch (e.type) {
        case Expose:
            if (e.xexpose.window == x_->window) view_.invalidate();
            break;
        case ConfigureNotify:
            if (e.xconfigure.window == x_->window) {
                const auto w = static_cast<std::uint32_t>(e.xconfigure.width);
                const auto h = static_cast<std::uint32_t>(e.xconfigure.height);
                if (w != x_->width || h != x_->height) allocateImage(w, h);
            } else if (e.xconfigure.window == x_->parent) {
                const auto w = static_cast<std::uint32_t>(e.xconfigure.width);
                const auto h = static_cast<std::uint32_t>(e.xconfigure.height);
                const Size least = minimumSize(view_.controls());
                const auto mw = static_cast<std::uint32_t>(std::ceil(least.width * scale_));
                const auto mh = static_cast<std::uint32_t>(std::ceil(least.height * scale_));
                // The window follows its parent but not below the view's minimum: with a least
                // size of 400 by 300 at scale 1.5, a parent of 500 by 700 gives 600 by 700.
                if (w != x_->width || h != x_->height) resize(std::max(w, mw), std::max(h, mh));
            }
            break;
        case ButtonPress: {
            // A click takes the keyboard focus for this child window, since key events go to the
            // focused window.
            XSetInputFocus(d, x_->window, RevertToParent, e.xbutton.time);
            PointerEvent p{at(e.xbutton.x, e.xbutton.y), static_cast<int>(e.xbutton.button),
                           modifiersOf(e.xbutton.state), static_cast<std::uint32_t>(e.xbutton.time)};
            // X reports wheel notches as presses of buttons 4 and 5; higher buttons are ignored.
            if (e.xbutton.button == Button4) view_.wheel(p, 1);
            else if (e.xbutton.button == Button5) view_.wheel(p, -1);
            else if (e.xbutton.button <= Button3) view_.pointerDown(p);
            break;
        }
        case ButtonRelease:
            if (e.xbutton.button == Button1)
                view_.pointerUp({at(e.xbutton.x, e.xbutton.y), 1, modifiersOf(e.xbutton.state),
                                 static_cast<std::uint32_t>(e.xbutton.time)});
            break;
        case MotionNotify: {
            // Only the latest position of a run of motions matters.
            XEvent next;
            while (XCheckTypedWindowEvent(d, x_->window, MotionNotify, &next)) e = next;
            view_.pointerMove({at(e.xmotion.x, e.xmotion.y), 0, modifiersOf(e.xmotion.state),
                               static_cast<std::uint32_t>(e.xmotion.time)});
            break;
        }
        case KeyPress: view_.key(keyOf(e.xkey)); break;
        case FocusOut:
            // Not the focus passing from the pointer's window to ours, nor a grab's.
            if (e.xfocus.mode == NotifyNormal && e.xfocus.detail != NotifyPointer && e.xfocus.detail != NotifyInferior)
                view_.focusLost();
            break;
        case DestroyNotify:
            // The parent's own DestroyNotify can arrive here too, through the mask selected on it,
            // hence the comparison.
            if (e.xdestroywindow.window == x_->window) x_->gone = true;
            break;
        default: break;
    }
}

}  // namespace ferrowind::editor
