/*
 * Puts a plain top-level X11 window on the screen for an editor to open in, sends it pointer and
 * key events through XTest, and reads back what the screen shows. The constructor opens the
 * display connection and window that the members share, and requests that change something are
 * followed by XSync, so the server has handled them before the caller goes on. A test sends input,
 * pumps so that the editor gets its idle calls, then takes a screenshot. Pictures travel as arrays
 * of 0x00RRGGBB pixels, which the remaining functions save, load, compare and probe.
 */
#include "editor/embedding_host.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace ferrowind::testing {

bool writePng(const Image& image, const std::string& path) {
    // RGB24 keeps a pixel in 32 bits with the top byte unused, the layout Image has, so pixels are
    // copied as they are.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    // Rows are found by the stride, in bytes, since cairo may pad them; the cast to 32-bit pixels
    // comes after that offset.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            reinterpret_cast<std::uint32_t*>(data + y * stride)[x] = image.at(x, y);
    // Cairo has to be told that its memory was written directly before it uses the surface again.
    cairo_surface_mark_dirty(s);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

bool readPng(const std::string& path, Image& image) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    // Cairo reports a failed load through the status of the surface it returns, not by a null
    // pointer, so that surface is destroyed too. The caller's image is left untouched.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return false;
    }
    image.width = cairo_image_surface_get_width(s);
    image.height = cairo_image_surface_get_height(s);
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.pixels[static_cast<std::size_t>(y) * image.width + x] =
                reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xffffffu;
    cairo_surface_destroy(s);
    return true;
}

std::size_t differingPixels(const Image& a, const Image& b, int tolerance, int x0, int y0, int width, int height) {
    // One more than the pixel count, so the result is above any count for equal sizes and not 0
    // even for an empty 'a': 960 x 600 gives 576001.
    if (a.width != b.width || a.height != b.height) return static_cast<std::size_t>(a.width) * a.height + 1;
    // A width of 0 replaces the height as well but leaves x0 and y0, so they should be 0 too. The
    // rectangle is not clipped; callers keep it inside the image.
    if (width == 0) {
        width = a.width;
        height = a.height;
    }
    std::size_t n = 0;
    for (int y = y0; y < y0 + height; ++y)
        for (int x = x0; x < x0 + width; ++x) {
            const std::uint32_t p = a.at(x, y), q = b.at(x, y);
            for (int shift : {0, 8, 16}) {
                // Signed, as either pixel may be the brighter: 0x20 against 0x40 is -32, beyond a
                // tolerance of 24. The break counts a pixel once however many channels differ.
                const int d = static_cast<int>((p >> shift) & 0xff) - static_cast<int>((q >> shift) & 0xff);
                if (d > tolerance || d < -tolerance) {
                    ++n;
                    break;
                }
            }
        }
    return n;
}

EmbeddingHost::EmbeddingHost(int width, int height, int x, int y) {
    display_ = XOpenDisplay(nullptr);
    // Leaves display_ null, which the destructor checks; the other members need an open display.
    if (!display_) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, 0, 0x000000);
    XSelectInput(display_, window_, StructureNotifyMask);
    XMapWindow(display_, window_);
    // The window must exist on the server before its id is used from another connection, such as
    // the editor's.
    XSync(display_, False);
}

EmbeddingHost::~EmbeddingHost() {
    if (!display_) return;
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
}

void EmbeddingHost::pump(editor::Editor& editor, int ms) {
    pump([&editor] { editor.idle(); }, ms);
}

void EmbeddingHost::pump(const std::function<void()>& idle, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        // Nothing here acts on the host's own events; they are taken off the queue so that they
        // don't pile up.
        while (XPending(display_)) {
            XEvent e;
            XNextEvent(display_, &e);
        }
        idle();
        XSync(display_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    // One more call for what arrived during the last sleep. It also means that 'idle' runs at
    // least once, even for 0 ms; 150 ms gives at most ten turns of the loop and this call.
    idle();
    XSync(display_, False);
}

bool showsThumbAt(const Image& shot, const editor::FaderLayout& f, double value) {
    const editor::Point p = thumbAt(f, value);
    // Nine pixels left of the centre and four above it, clear of the centre line. All three
    // channels must exceed 0xc0, so a bright colour such as 0xff9340 fails on its green.
    const std::uint32_t pixel = shot.at(static_cast<int>(p.x) - 9, static_cast<int>(p.y) - 4);
    return ((pixel >> 16) & 0xff) > 0xc0 && ((pixel >> 8) & 0xff) > 0xc0 && (pixel & 0xff) > 0xc0;
}

void EmbeddingHost::resize(int width, int height) {
    // X does not resize children with their parent: the editor has to be told of the new size
    // separately.
    XResizeWindow(display_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display_, False);
}

bool EmbeddingHost::childSize(int& width, int& height) const {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display_, window_, &root, &parent, &children, &count);
    // Without children there is no list to free, and width and height keep their values.
    if (count == 0) return false;
    XWindowAttributes a;
    XGetWindowAttributes(display_, children[0], &a);
    XFree(children);
    width = a.width;
    height = a.height;
    return true;
}

int EmbeddingHost::childCount() const {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display_, window_, &root, &parent, &children, &count);
    if (children) XFree(children);
    return static_cast<int>(count);
}

Image screenshotOf(Display* display, Window window, int* rootX, int* rootY) {
    XWindowAttributes a, screen;
    if (!XGetWindowAttributes(display, window, &a) ||
        !XGetWindowAttributes(display, DefaultRootWindow(display), &screen))
        return {};
    int x = 0, y = 0;
    Window child;
    // The attributes' x and y are relative to the parent, which for an embedded window is not the
    // screen, so the corner is translated to the root's coordinates.
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) return {};
    // Set before the check below, so a caller learns the position even when the picture comes back
    // empty.
    if (rootX) *rootX = x;
    if (rootY) *rootY = y;
    // The screen holds only what lies on it: a window partly off it (as a
    // host's is for a moment while it lays its window out) has no picture
    // yet, and asking the X server for one would be an error.
    if (x < 0 || y < 0 || x + a.width > screen.width || y + a.height > screen.height) return {};
    // The window's contents as the screen shows them, its children included.
    XImage* xi = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(a.width),
                           static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!xi) return {};
    Image image;
    image.width = a.width;
    image.height = a.height;
    image.pixels.resize(static_cast<std::size_t>(a.width) * a.height);
    // XGetPixel deals with the byte order and pixel size of the server's image; the mask clears
    // what lies above the 24 colour bits.
    for (int j = 0; j < a.height; ++j)
        for (int i = 0; i < a.width; ++i)
            image.pixels[static_cast<std::size_t>(j) * a.width + i] =
                static_cast<std::uint32_t>(XGetPixel(xi, i, j)) & 0xffffffu;
    XDestroyImage(xi);
    return image;
}

Image EmbeddingHost::screenshot() const { return screenshotOf(display_, window_, nullptr, nullptr); }

void EmbeddingHost::movePointer(int x, int y) {
    XWindowAttributes a;
    // These are screen coordinates as long as the window is a direct child of the root.
    XGetWindowAttributes(display_, window_, &a);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), a.x + x, a.y + y, CurrentTime);
    XSync(display_, False);
}

void EmbeddingHost::press(int button) {
    // Goes to whatever lies under the pointer, so movePointer comes first.
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), True, CurrentTime);
    XSync(display_, False);
}

void EmbeddingHost::release(int button) {
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), False, CurrentTime);
    XSync(display_, False);
}

void EmbeddingHost::key(const char* keysymName, bool shift) {
    const KeyCode shiftCode = XKeysymToKeycode(display_, XK_Shift_L);
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysymName));
    // Shift goes down before the key and up after it, so that it holds for both the press and the
    // release.
    if (shift) XTestFakeKeyEvent(display_, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(display_, shiftCode, False, CurrentTime);
    XSync(display_, False);
}

void EmbeddingHost::type(const std::string& text) {
    for (char c : text) {
        const char name[2] = {c, 0};
        // A digit or lower-case letter is its own keysym name, while these two signs have names in
        // words: "-0.5" is sent as minus, 0, period, 5.
        key(c == '.' ? "period" : c == '-' ? "minus" : name);
    }
}

}  // namespace ferrowind::testing
