// The editor on Windows, 64- and 32-bit: the Windows builds' embedding host
// (windows/editor_host.cpp) runs under wine on an Xvfb of this test's own.
// It opens the editor (itself, or the VST 3 or CLAP module's) in a host window, drives drags, typed values, the
// wheel and keys through synthetic input and checks what reached it as a
// host; here its screenshots are compared with references/windows/ (which
// tools/editor-references.sh regenerates) with the tolerance of the Linux
// editor's, and left in the build tree as PNG files.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "editor/embedding_host.h"
#include "editor/screenshot_check.h"
#include "editor/xvfb_display.h"

namespace ferrowind::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kReferences = fs::path(EDITOR_REFERENCES) / "windows";
const fs::path kScreenshots = EDITOR_SCREENSHOTS;
const fs::path kWindowsBuilds = EDITOR_WINDOWS_BUILDS;
const fs::path kPrefix = EDITOR_WINE_PREFIX;
constexpr int kHostSeconds = 300;

// A 32-bit top-down or bottom-up BMP as the host writes it.
bool readBmp(const fs::path& path, Image& image) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24);
    };
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M' || (d[28] | d[29] << 8) != 32) return false;
    const std::uint32_t offset = u32(10);
    const auto width = static_cast<std::int32_t>(u32(18)), height = static_cast<std::int32_t>(u32(22));
    const int rows = height < 0 ? -height : height;
    if (width <= 0 || d.size() < offset + static_cast<std::size_t>(width) * rows * 4) return false;
    image.width = width;
    image.height = rows;
    image.pixels.resize(static_cast<std::size_t>(width) * rows);
    for (int y = 0; y < rows; ++y) {
        const int source = height < 0 ? y : rows - 1 - y;
        for (int x = 0; x < width; ++x)
            image.pixels[static_cast<std::size_t>(y) * width + x] =
                u32(offset + (static_cast<std::size_t>(source) * width + x) * 4) & 0xffffff;
    }
    return true;
}

// Runs a program with the environment given on top of this one's, waits
// for it by its process id (killing it after 'seconds'), and returns its
// exit status and output. The output goes through a file, so that a process
// the program leaves behind (wine's server) holds up nothing.
int run(const std::vector<std::string>& command, const std::vector<std::string>& environment, int seconds,
        std::string& output) {
    char path[] = "/tmp/ferrowind-wine-output-XXXXXX";
    const int file = mkstemp(path);
    if (file < 0) return -1;
    unlink(path);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(file, 1);
        dup2(file, 2);
        for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) {
        close(file);
        return -1;
    }
    // The watchdog stops a program that hangs.
    const pid_t watchdog = fork();
    if (watchdog == 0) {
        sleep(static_cast<unsigned>(seconds));
        kill(pid, SIGKILL);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (watchdog > 0) {
        kill(watchdog, SIGKILL);
        waitpid(watchdog, nullptr, 0);
    }
    char buffer[4096];
    ssize_t n = 0;
    lseek(file, 0, SEEK_SET);
    while ((n = read(file, buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<std::size_t>(n));
    close(file);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void expectLooksLike(const fs::path& bmp, const fs::path& png, const std::string& name) {
    Image shot;
    ASSERT_TRUE(readBmp(bmp, shot)) << "the host wrote no screenshot " << bmp;
    expectMatchesReference(shot, png, kReferences / name);
}

// The host with the editor itself (format empty) or a module's: "vst3" or "clap".
void runTheHost(int bits, const std::string& format = {}) {
    const fs::path build = kWindowsBuilds / ("win" + std::to_string(bits));
    const fs::path host = build / "bin" / "ferrowind-editor-host.exe";
    fs::path module;
    if (format == "vst3")
        module = build / "Ferrowind.vst3" / "Contents" / (bits == 64 ? "x86_64-win" : "x86-win") / "Ferrowind.vst3";
    else if (format == "clap")
        module = build / "lib" / "Ferrowind.clap";
    for (const fs::path& needed : {host, module}) {
        if (needed.empty() || fs::exists(needed)) continue;
        if (std::getenv("FERROWIND_REQUIRE_WINDOWS")) FAIL() << needed << " is not built: build the win64 and win32 presets first";
        GTEST_SKIP() << needed << " is not built (configure and build the win64 and win32 presets)";
    }
    XvfbDisplay xvfb;
    ASSERT_TRUE(xvfb.ok()) << "Xvfb did not start (Debian: xvfb)";
    const fs::path shots = kScreenshots / ("windows" + std::to_string(bits) + (format.empty() ? "" : "-" + format));
    fs::remove_all(shots);
    fs::create_directories(shots);
    // A program that crashes ends there, without wine's debugger.
    const std::vector<std::string> environment = {"WINEPREFIX=" + kPrefix.string(), "WINEDEBUG=-all",
                                                  "WINEDLLOVERRIDES=winedbg.exe=d", "DISPLAY=" + xvfb.name()};
    // A screen of 144 DPI, which an editor takes when its host gives no scale.
    const std::string wine = bits == 64 ? "/usr/lib/wine/wine64" : "/usr/lib/wine/wine";
    std::string output;
    ASSERT_EQ(run({wine, "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d", "144", "/f"},
                  environment, 60, output),
              0)
        << output;
    output.clear();
    std::vector<std::string> command = {wine, host.string(), "Z:" + shots.string(), "--dpi", "144"};
    if (!format.empty()) {
        command.push_back("--" + format);
        command.push_back("Z:" + module.string());
    }
    const int rc = run(command, environment, kHostSeconds, output);
    // The prefix's server goes before this test's X server does.
    std::string ignored;
    run({"/usr/lib/wine/wineserver", "-w"}, environment, 60, ignored);
    EXPECT_EQ(rc, 0) << "the " << bits << "-bit editor host under wine (" << (format.empty() ? "the editor itself" : format)
                     << ") answered " << rc << ":\n" << output;
    // A module's editor has its own references: with no audio through the
    // plug-in its meters show nothing.
    const std::string prefix = format.empty() ? "" : format + "_";
    for (const char* name : {"default", "large", "scale2", "satan_0.9"})
        expectLooksLike(shots / (std::string(name) + ".bmp"), shots / (std::string(name) + ".png"), prefix + name + ".png");
}

TEST(WindowsEditor, OpensDrawsTakesInputAndClosesUnderWine64) { runTheHost(64); }
TEST(WindowsEditor, OpensDrawsTakesInputAndClosesUnderWine32) { runTheHost(32); }
// The same through the plug-in modules: the VST 3 view on an "HWND" and the
// CLAP gui on a "win32" window, each with its format's host side.
TEST(WindowsEditor, Vst3ViewUnderWine64) { runTheHost(64, "vst3"); }
TEST(WindowsEditor, Vst3ViewUnderWine32) { runTheHost(32, "vst3"); }
TEST(WindowsEditor, ClapGuiUnderWine64) { runTheHost(64, "clap"); }
TEST(WindowsEditor, ClapGuiUnderWine32) { runTheHost(32, "clap"); }

}  // namespace
}  // namespace ferrowind::testing
