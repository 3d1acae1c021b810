// A real host: jalv.gtk3 (Debian's jalv) runs the LV2 plug-in against a JACK
// server on its dummy back-end and shows the editor embedded, under an
// Xvfb of the test's own. The screenshot must show the editor with the
// value the host set from its command line, a drag made with XTest on a
// fader must move it, and with a sine played into the plug-in's inputs
// (jack_simple_client) the meters must show it, as jalv passes the meter
// ports' values to the editor. Each service is started here and stopped by
// its process id.
//
// JACK names a client's socket after the client alone, not its server
// (/dev/shm/jack_<client>_<uid>_0): two clients of one name starting at the
// same time on two servers take each other's socket and fail to open. Every
// JACK client here has a name of this test process's own, so that it runs
// beside another test with jalv (or another build's run of this one).
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "editor/embedding_host.h"
#include "editor/layout.h"
#include "editor/parameter_facts.h"
#include "editor/xvfb_display.h"

namespace ferrowind::testing {
namespace {

namespace fs = std::filesystem;

// A program started with its output in a file, stopped by its process id.
// The program is args[0], looked up on PATH; 'name' is what it is told its
// name is (its argv[0]), args[0] unless given.
class Service {
public:
    Service(std::vector<std::string> args, const fs::path& log, std::vector<std::string> environment = {},
            std::string name = {}) {
        std::string program = args[0];
        if (!name.empty()) args[0] = std::move(name);
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // a crashed test takes its services with it
            for (const auto& e : environment) putenv(const_cast<char*>(e.c_str()));
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(out, 2);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp(program.c_str(), argv.data());
            _exit(127);
        }
    }
    ~Service() { stop(); }
    bool running() {
        if (pid_ <= 0) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            succeeded_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            return false;
        }
        return true;
    }
    // Whether it ended by itself with status 0.
    bool succeeded() const { return succeeded_; }
    void stop() {
        if (!running()) return;
        kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool succeeded_ = false;
};

// Waits until 'done' holds, for at most 'seconds', looking every 'step' ms.
bool waitFor(const std::function<bool()>& done, int seconds, int step = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(step));
    }
    return true;
}

// The windows looked at belong to jalv, which may destroy one between two of
// our requests about it: an error about such a window is reported here and
// ends nothing (the request's answer is then empty and the test looks again).
int reportXError(Display* display, XErrorEvent* e) {
    char text[256];
    XGetErrorText(display, e->error_code, text, sizeof text);
    std::fprintf(stderr, "X error (request %d, resource 0x%lx): %s; looking again\n", e->request_code, e->resourceid,
                 text);
    return 0;
}

std::string contents(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The first window of 'width' x 'height' below 'w', depth first.
Window findWindow(Display* d, Window w, int width, int height) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.width == width &&
            a.height == height) {
            // The innermost of a stack of equal windows: the editor's own.
            const Window inner = findWindow(d, children[i], width, height);
            found = inner ? inner : children[i];
        } else {
            found = findWindow(d, children[i], width, height);
        }
    }
    if (children) XFree(children);
    return found;
}

TEST(Jalv, ShowsTheEditorEmbeddedAndTakesADrag) {
    XvfbDisplay xvfb;
    ASSERT_TRUE(xvfb.ok()) << "Xvfb did not start (Debian: xvfb)";
    const fs::path scratch = fs::path(EDITOR_SCREENSHOTS) / "jalv";
    fs::create_directories(scratch);
    // "-<pid>", appended (GCC 12 warns falsely of an overlapping copy in "-" + std::string).
    std::string own = "-";
    own += std::to_string(getpid());
    const std::string server = "ferrowind" + own;
    Service jackd({"jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", "48000", "-p", "256"},
                  scratch / "jackd.log", {"JACK_NO_AUDIO_RESERVATION=1"});
    Service wait({"jack_wait", "-n", "jack_wait" + own, "-w", "-s", server, "-t", "60"}, scratch / "jack_wait.log");
    waitFor([&] { return !wait.running(); }, 70);
    ASSERT_TRUE(jackd.running()) << "jackd did not start:\n" << contents(scratch / "jackd.log");

    const std::string lv2Path = "LV2_PATH=" + fs::path(FERROWIND_LV2_BUNDLE).parent_path().string();
    const std::string jackServer = "JACK_DEFAULT_SERVER=" + server;
    const std::string plugin = "Ferrowind" + own, sineClient = "jack_simple_client" + own;
    Service jalv({"jalv.gtk3", "--jack-name=" + plugin, "-c", "satan=0.8", "urn:mossbridge:ferrowind"},
                 scratch / "jalv.log", {lv2Path, jackServer, "JACK_NO_START_SERVER=1"});

    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XSetErrorHandler(reportXError);
    const auto size = editor::kDefaultSize;
    Window ui = 0;
    waitFor([&] {
        ui = findWindow(d, DefaultRootWindow(d), static_cast<int>(size.width), static_cast<int>(size.height));
        return ui || !jalv.running();
    }, 60, 50);
    ASSERT_NE(ui, 0u) << "no editor window appeared; jalv said:\n" << contents(scratch / "jalv.log");
    const editor::Layout layout = editor::layOut(editor::pluginControls(), size);
    // Screenshots of the whole editor until 'ready' holds, for at most 30
    // seconds of jalv's idle calls. jalv places its window after mapping it:
    // a picture counts once the editor lies wholly on the screen where the
    // one before found it, so (x, y) is where the pointer finds it too.
    int x = -1, y = -1;  // no picture yet
    const auto settle = [&](const std::function<bool(const Image&)>& ready) {
        Image shot;
        waitFor([&] {
            const int wasX = x, wasY = y;
            shot = screenshotOf(d, ui, &x, &y);
            return shot.width == static_cast<int>(size.width) && shot.height == static_cast<int>(size.height) &&
                   x == wasX && y == wasY && ready(shot);
        }, 30, 50);
        return shot;
    };
    const auto whole = [&](const Image& i) {
        return i.width == static_cast<int>(size.width) && i.height == static_cast<int>(size.height);
    };
    const Image shot = settle([&](const Image& i) { return showsThumbAt(i, layout.faders[6], 0.8); });
    ASSERT_TRUE(whole(shot)) << "the editor never lay wholly on the screen; jalv said:\n" << contents(scratch / "jalv.log");
    ASSERT_TRUE(writePng(shot, scratch / "jalv.png"));
    // The title's orange, and Satan's thumb at the 0.8 jalv set (index 6, bass to treble).
    std::size_t orange = 0;
    for (std::uint32_t p : shot.pixels)
        if (p == 0xff9340) ++orange;
    EXPECT_GT(orange, 50u) << "the title is not drawn; see " << (scratch / "jalv.png");
    EXPECT_TRUE(showsThumbAt(shot, layout.faders[6], 0.8)) << "Satan's thumb is not at 0.8; see " << (scratch / "jalv.png");
    EXPECT_FALSE(showsThumbAt(shot, layout.faders[6], 0.5));

    // Drag Rarely (port 13) up by 30 pixels.
    const auto& rarely = layout.faders[0].track;
    const int rx = x + static_cast<int>(rarely.centreX()), ry = y + static_cast<int>(rarely.centreY());
    XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XSync(d, False);
    for (int dy = 5; dy <= 30; dy += 5) {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry - dy, CurrentTime);
        XSync(d, False);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    const Image dragged =
        settle([&](const Image& i) { return showsThumbAt(i, layout.faders[0], 0.5 + 30.0 / rarely.height); });
    ASSERT_TRUE(whole(dragged)) << "the editor's window went away; jalv said:\n" << contents(scratch / "jalv.log");
    ASSERT_TRUE(writePng(dragged, scratch / "jalv-dragged.png"));

    // A sine into jalv's inputs (jalv connects none of its own): the bars
    // light up from the bottom. A lit pixel is bright against the bar's
    // unlit top.
    // jack_simple_client takes its client's name and server as arguments;
    // jack_connect takes its name from what it is called.
    Service sine({"jack_simple_client", sineClient, server}, scratch / "sine.log", {"JACK_NO_START_SERVER=1"});
    for (const auto& [from, to] : {std::pair{"output1", "in_l"}, std::pair{"output2", "in_r"}}) {
        for (int attempt = 0; attempt < 50; ++attempt) {
            Service connect({"jack_connect", "-s", server, sineClient + ":" + from, plugin + ":" + to},
                            scratch / "jack_connect.log", {}, "jack_connect" + own);
            waitFor([&] { return !connect.running(); }, 30, 10);
            if (connect.succeeded()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    const auto litAt = [&](const Image& i, const editor::Rect& bar, double db) {
        const int bx = static_cast<int>(bar.centreX());
        const std::uint32_t p = i.at(bx, static_cast<int>(bar.bottom() - (db + 60.0) / 66.0 * bar.height));
        const std::uint32_t top = i.at(bx, static_cast<int>(bar.y) + 2);
        int brighter = 0;
        for (int shift : {0, 8, 16}) brighter = std::max(brighter, int((p >> shift) & 0xff) - int((top >> shift) & 0xff));
        return brighter > 60;
    };
    const Image metered = settle([&](const Image& i) {
        return litAt(i, layout.inputMeter, -50.0) && litAt(i, layout.outputMeter, -50.0);
    });
    ASSERT_TRUE(whole(metered)) << "the editor's window went away; jalv said:\n" << contents(scratch / "jalv.log");
    ASSERT_TRUE(writePng(metered, scratch / "jalv-meters.png"));
    sine.stop();
    XCloseDisplay(d);
    EXPECT_TRUE(jalv.running()) << "jalv stopped:\n" << contents(scratch / "jalv.log");
    jalv.stop();
    jackd.stop();
    // Rarely's thumb followed the pointer inside jalv's window; that the
    // write reaches the host is the LV2 embedding test's (jalv prints none).
    EXPECT_TRUE(showsThumbAt(dragged, layout.faders[0], 0.5 + 30.0 / rarely.height))
        << "Rarely's thumb did not follow the drag; see " << (scratch / "jalv-dragged.png");
    EXPECT_FALSE(showsThumbAt(dragged, layout.faders[0], 0.5));
    EXPECT_TRUE(litAt(metered, layout.inputMeter, -50.0) && litAt(metered, layout.outputMeter, -50.0))
        << "the meters do not show the sine played in; see " << (scratch / "jalv-meters.png") << "; jack_connect said:\n"
        << contents(scratch / "jack_connect.log");
}

}  // namespace
}  // namespace ferrowind::testing
