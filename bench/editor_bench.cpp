// What an open editor costs the machine: the share of one core its process
// and the X server take, first with the editor open and its meters moving
// (a host idling it 60 times a second), then while a fader is dragged at 60
// frames a second with synthetic pointer motion. Runs its own Xvfb.
//
//   build/release/bin/editor_bench [SECONDS]   (default 5 a phase)
#include <X11/Xlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "editor/editor.h"
#include "editor/editor_view.h"
#include "editor/embedding_host.h"
#include "editor/xvfb_display.h"

namespace {

using namespace ferrowind;
using namespace ferrowind::testing;

double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// User and system time of another process, from /proc.
double serverSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    // Fields 14 and 15 (utime, stime) in clock ticks; the name (field 2) has no spaces here.
    double ticks = 0.0;
    for (int i = 1; i <= 15 && stat >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Cost {
    double editor, server;  // shares of one core
};

template <class Frame>
Cost measure(XvfbDisplay& xvfb, double seconds, Frame frame) {
    const double cpu0 = processSeconds(), server0 = serverSeconds(xvfb.pid());
    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    int n = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
        frame(n++);
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {(processSeconds() - cpu0) / wall, (serverSeconds(xvfb.pid()) - server0) / wall};
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    XvfbDisplay xvfb;
    if (!xvfb.ok()) {
        std::fprintf(stderr, "editor_bench: Xvfb did not start\n");
        return 1;
    }
    RecordingHost host;
    EmbeddingHost window(960, 600);
    editor::Editor editor(host, 48000.0);
    if (!editor.open(window.window(), 1.0)) return 1;
    window.pump(editor, 200);

    // Meters that move every frame, as music makes them.
    const auto feedLevels = [&](int n) {
        const float level = 0.25f + 0.2f * static_cast<float>(std::sin(n * 0.21));
        host.levels = {level * 1.4f, level, level * 1.8f, level * 1.2f, 800};
    };
    const auto idleFrame = [&](int n) {
        feedLevels(n);
        while (XPending(window.display())) {
            XEvent e;
            XNextEvent(window.display(), &e);
        }
        editor.idle();
    };
    const Cost idle = measure(xvfb, seconds, idleFrame);

    const auto& track = editor.view().layout().faders[6].track;
    const int x = static_cast<int>(track.centreX()), y = static_cast<int>(track.centreY());
    window.movePointer(x, y);
    window.press();
    const Cost drag = measure(xvfb, seconds, [&](int n) {
        window.movePointer(x, y - static_cast<int>(40.0 * std::sin(n * 0.05)));
        idleFrame(n);
    });
    window.release();
    editor.close();

    std::printf("share of one core, idled 60 times a second with the meters moving (goal: 2 %% idle, 10 %% dragging)\n");
    std::printf("%-10s %10s %10s %10s\n", "phase", "editor", "X server", "together");
    std::printf("%-10s %9.2f%% %9.2f%% %9.2f%%\n", "idle", 100 * idle.editor, 100 * idle.server,
                100 * (idle.editor + idle.server));
    std::printf("%-10s %9.2f%% %9.2f%% %9.2f%%\n", "dragging", 100 * drag.editor, 100 * drag.server,
                100 * (drag.editor + drag.server));
    return 0;
}
