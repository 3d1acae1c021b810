// What tells a user about the renderer: --version and --help from the
// project's one version number, and, as `cmake --install` puts them, the
// manual page (man renders it, without warnings, with every option) and the
// bash completion (every option, and the plug-in's parameter names).
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>

#include "core/version.h"
#include "render/render_harness.h"

namespace ferrowind::testing {
namespace {

namespace fs = std::filesystem;

// Runs the real programs and compares what they print. runRenderer() starts the renderer, or the
// program named in its second argument (cmake, man or bash here), and hands back the exit state
// and both output streams. helpOptions() turns the --help text into a set of options, which is the
// reference for both the manual page and the completion. installed() runs the install step on
// first use and gives later callers the same prefix, so a test that changed that tree would affect
// the others.
const std::string kVersionLine = std::string("ferrowind-render ") + kVersionString + "\n";

// Every long option --help names.
std::set<std::string> helpOptions() {
    const RunResult help = runRenderer({"--help"});
    std::set<std::string> options;
    const std::string& text = help.out;
    // The search resumes at end, because the loop step adds 2 to the end - 2 set at the bottom. In
    // "--bits 16" the match is at 0 and end stops at 6, so "--bits" goes in and the search
    // continues from 6. Hyphens at the tail are cut off, so a bare "--" or a rule of hyphens adds
    // nothing.
    for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
        std::size_t end = at + 2;
        while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) || text[end] == '-')) ++end;
        while (end > at + 2 && text[end - 1] == '-') --end;
        if (end > at + 2) options.insert(text.substr(at, end - at));
        at = end - 2;
    }
    return options;
}

// A prefix with the project installed into it, once for the test program,
// removed when it ends.
const fs::path& installed() {
    // Declared before prefix, so that the directory exists when the lambda installs into it.
    static const Scratch scratch;
    static const fs::path prefix = [] {
        const fs::path path = scratch.path("prefix");
        const RunResult run = runRenderer({"--install", FERROWIND_BUILD_DIR, "--prefix", path.string()}, CMAKE_COMMAND);
        // EXPECT rather than ASSERT, which returns without a value and so cannot stand in a lambda
        // that returns a path.
        EXPECT_TRUE(succeeded(run)) << run.out;
        return path;
    }();
    return prefix;
}

TEST(RendererDocumentation, VersionIsTheProjectsOwn) {
    const RunResult version = runRenderer({"--version"});
    ASSERT_TRUE(succeeded(version));
    EXPECT_EQ(version.out, kVersionLine);
    const RunResult help = runRenderer({"--help"});
    ASSERT_TRUE(succeeded(help));
    // The newline in front requires the version to be the whole last line of the help, not the
    // tail of a longer one.
    EXPECT_TRUE(help.out.ends_with(std::string("\n").append(kVersionLine))) << help.out;
#ifdef FERROWIND_VST_PATH
    // The plug-in's own version, in the VST form (1.0.0 is 1000).
    const RunResult list = runRenderer({"--plugin", FERROWIND_VST_PATH, "--list"});
    ASSERT_TRUE(succeeded(list));
    EXPECT_NE(list.out.find(std::string("\nvendor version: ").append(std::to_string(kVstVendorVersion)).append("\n")),
              std::string::npos)
        << list.out;
#endif
}

TEST(RendererDocumentation, ManualPageIsInstalledAndRendersEveryOption) {
    const fs::path page = installed() / "share/man/man1/ferrowind-render.1";
    ASSERT_TRUE(fs::is_regular_file(page)) << page;
    // -l formats this very file instead of looking a page up by name, and --warnings reports
    // formatting problems on standard error, which must stay empty.
    const RunResult man = runRenderer({"--warnings", "-l", page.string()}, "/usr/bin/man");
    ASSERT_TRUE(succeeded(man));
    EXPECT_EQ(man.err, "") << "warnings from man";
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS"})
        EXPECT_NE(man.out.find(std::string("\n").append(section).append("\n")), std::string::npos) << section;
    EXPECT_NE(man.out.find(std::string("Ferrowind ") + kVersionString), std::string::npos);
    const auto options = helpOptions();
    // Without this, an empty help text would give an empty set and the loop below would pass
    // without checking anything.
    EXPECT_GT(options.size(), 20u);
    for (const auto& option : options) EXPECT_NE(man.out.find(option), std::string::npos) << option << " is missing";
}

// What the installed completion offers for a command line whose last word
// is being completed.
std::vector<std::string> completions(const std::vector<std::string>& words) {
    auto quoted = [](const std::string& text) {
        std::string out = "'";
        // Inside single quotes bash takes everything literally except the quote itself, so that
        // one closes the string, adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
        for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    };
    // Does by hand what bash does on Tab: fills the COMP_ variables, then calls the completion
    // function with the command, the current word and the previous one. For {"--set", "h"}
    // COMP_CWORD is 2, the current word is "h" and the previous one "--set".
    std::string script =
        "source /usr/share/bash-completion/bash_completion\n"
        "source " + quoted((installed() / "share/bash-completion/completions/ferrowind-render").string()) + "\n"
        "COMP_WORDS=(" + quoted((installed() / "bin/ferrowind-render").string());
    for (const auto& word : words) script.append(" ").append(quoted(word));
    script +=
        ")\n"
        "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
        "COMP_LINE=\"${COMP_WORDS[*]}\"\n"
        "COMP_POINT=${#COMP_LINE}\n"
        "_ferrowind_render \"${COMP_WORDS[0]}\" \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"\n"
        "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
    const RunResult run = runRenderer({"-c", script}, "/bin/bash");
    EXPECT_TRUE(succeeded(run));
    EXPECT_EQ(run.err, "");
    std::vector<std::string> lines;
    std::string line;
    for (char c : run.out) {
        if (c != '\n') {
            line += c;
            continue;
        }
        // With no candidates printf still prints one empty line, so blank lines are dropped and
        // the result is an empty list.
        if (!line.empty()) lines.push_back(line);
        line.clear();
    }
    return lines;
}

TEST(RendererDocumentation, CompletionOffersOptionsAndParameterNames) {
    using Lines = std::vector<std::string>;
    const auto offered = completions({"--"});
    const auto options = helpOptions();
    EXPECT_EQ(std::set<std::string>(offered.begin(), offered.end()), options);

    struct Case {
        std::vector<std::string> words;
        Lines expected;
    };
    // Words are given as typed, with their backslashes, and the candidates come back escaped the
    // same way. Matching ignores case, a value joined to its option by '=' keeps that option as a
    // prefix, and the names come from the plug-in given with --plugin. The order of the candidates
    // counts too.
    const Case cases[] = {
        {{"--set", ""},
         {"Hell=", "Fizz=", "Pick=", "Satan=", "Danger=", "Crtical=", "H\\ Meat=", "L\\ Meat=", "Swing=", "Rarely="}},
        {{"--set", "h"}, {"Hell=", "H\\ Meat="}},
        {{"--set", "L\\ m"}, {"L\\ Meat="}},
        {{"--quiet", "--set=s"}, {"--set=Satan=", "--set=Swing="}},
        {{"--plugin", PROBE_PLUGIN, "--set", "G"}, {"Gain="}},
        {{"--type", "f"}, {"flac"}},
        {{"--encoding=f"}, {"--encoding=floating-point"}},
        {{"--bits", ""}, {"16", "24", "32f", "64f"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.back().empty() ? c.words.front() : c.words.back());
        EXPECT_EQ(completions(c.words), c.expected);
    }
}

}  // namespace
}  // namespace ferrowind::testing
