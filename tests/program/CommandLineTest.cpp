// The window program as a user starts it: its options, ignored arguments and a display it cannot open.
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Starts the program with these arguments and these environment variables set (the display ones
// removed first); waits up to nWaitMs for it to end, then stops it.
ChildOutcome RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                        int nWaitMs) {
    ChildOptions o;
    o.args = {QUADRALUME_PROGRAM};
    o.args.insert(o.args.end(), args.begin(), args.end());
    o.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    o.env = env;
    o.nTimeLimitMs = nWaitMs;
    const ChildOutcome outcome = RunChild(o);
    EXPECT_TRUE(outcome.bStarted);
    return outcome;
}

int CountLines(const std::string& text) {
    int n = 0;
    for (const char c : text)
        n += c == '\n';
    return n;
}

struct DisplayCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    const char* errMention; // the stderr line names the display or the plugin
};

// No display, one that cannot be reached (no X server listens on :7919) and a platform plugin that
// does not exist: never an abort, one line that names what failed and how to start it instead.
TEST(CommandLineTest, WindowThatCannotOpenGivesOneLineAndStatusOne) {
    const DisplayCase cases[] = {
        {"no display", {}, {}, "(none set)"},
        {"unreachable X display", {}, {"DISPLAY=:7919"}, "\":7919\""},
        {"unknown platform plugin",
         {},
         {"DISPLAY=:7919", "QT_QPA_PLATFORM=no-such-plugin"},
         "no-such-plugin"},
        {"unreachable Wayland display",
         {},
         {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=quadralume-test-none", "XDG_RUNTIME_DIR=/tmp"},
         "\"quadralume-test-none\""},
    };
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildOutcome outcome = RunProgram(c.args, c.env, 30000);
        EXPECT_FALSE(outcome.bSignalled) << outcome.err;
        EXPECT_TRUE(outcome.bExited);
        EXPECT_EQ(outcome.nStatus, 1);
        EXPECT_EQ(outcome.out, "");
        // The last line is ours; only a library outside Qt may have written before it.
        const size_t nLast = outcome.err.rfind('\n', outcome.err.size() >= 2 ? outcome.err.size() - 2 : 0);
        const std::string last = outcome.err.substr(nLast == std::string::npos ? 0 : nLast + 1);
        EXPECT_EQ(last.rfind("quadralume: cannot open a window on ", 0), 0u) << outcome.err;
        EXPECT_NE(last.find(c.errMention), std::string::npos) << outcome.err;
        EXPECT_NE(last.find("xvfb-run -a quadralume"), std::string::npos) << outcome.err;
        if (std::strstr(c.name, "Wayland") == nullptr) {
            EXPECT_EQ(CountLines(outcome.err), 1) << outcome.err;
        }
    }
}

// --help and --version answer without a display (none is set here) and without the windowing system.
TEST(CommandLineTest, HelpAndVersionPrintAndExitWithoutDisplay) {
    const struct {
        std::vector<std::string> args;
        const char* outStart;
    } cases[] = {
        {{"--help"}, "Usage: quadralume [--help | --version]\n"},
        {{"--version"}, "Quadralume 1.0.0.1\nCopyright (c) 2026 the Quadralume developers\n"},
        {{"--version", "--help"}, "Quadralume 1.0.0.1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        const ChildOutcome outcome = RunProgram(c.args, {}, 30000);
        EXPECT_TRUE(outcome.bExited);
        EXPECT_EQ(outcome.nStatus, 0);
        EXPECT_EQ(outcome.out.rfind(c.outStart, 0), 0u) << outcome.out;
        EXPECT_EQ(outcome.err, "");
    }
}

// Any other argument is ignored with one line, and the program goes on to open its window: without a
// display it then fails as always; with one (offscreen) it keeps running until stopped.
TEST(CommandLineTest, OtherArgumentsAreIgnoredWithOneLine) {
    const std::string ignored =
        "quadralume: ignoring the command line: the program takes no arguments (see quadralume --help)\n";
    const ChildOutcome noDisplay = RunProgram({"--frobnicate", "file.txt"}, {}, 30000);
    EXPECT_EQ(noDisplay.nStatus, 1);
    EXPECT_EQ(noDisplay.err.rfind(ignored, 0), 0u) << noDisplay.err;
    EXPECT_EQ(CountLines(noDisplay.err), 2) << noDisplay.err;

    const ChildOutcome running = RunProgram({"-h"}, {"QT_QPA_PLATFORM=offscreen"}, 1500);
    EXPECT_FALSE(running.bExited) << running.err;
    EXPECT_FALSE(running.bSignalled) << running.err;
    EXPECT_EQ(running.err.rfind(ignored, 0), 0u) << running.err;
}

} // namespace
