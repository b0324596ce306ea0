// The window program as a user starts it: its options, ignored arguments and a display it cannot open.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Outcome {
    bool bExited = false;    // ended by itself with a status (not by a signal, not still running)
    int nStatus = -1;        // its exit status when bExited
    bool bSignalled = false; // ended by a signal (an abort, a crash)
    std::string out, err;
};

// Starts the program with these arguments and these environment variables set (the display ones
// removed first); waits up to nWaitMs for it to end, then stops it.
Outcome RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env, int nWaitMs) {
    std::vector<std::string> environment;
    for (char** p = environ; *p != nullptr; ++p) {
        const std::string entry = *p;
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            entry.rfind("QT_QPA_PLATFORM=", 0) != 0)
            environment.push_back(entry);
    }
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings = {QUADRALUME_PROGRAM};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argStrings)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int outPipe[2], errPipe[2];
    EXPECT_EQ(pipe2(outPipe, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(errPipe, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    pid_t pid = -1;
    const int nSpawn = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    Outcome outcome;
    EXPECT_EQ(nSpawn, 0) << std::strerror(nSpawn);
    if (nSpawn != 0)
        return outcome;

    // Read both pipes until the program has closed them or the wait is over.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&outcome.out, &outcome.err};
    int nOpen = 2;
    for (int nWaited = 0; nOpen > 0 && nWaited < nWaitMs; nWaited += 50) {
        if (poll(fds, 2, 50) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --nOpen;
            }
        }
    }
    // Closed pipes come a moment before the process can be reaped; give it the rest of the wait.
    int status = 0;
    pid_t nReaped = waitpid(pid, &status, WNOHANG);
    for (int nWaited = 0; nReaped == 0 && nOpen == 0 && nWaited < nWaitMs; nWaited += 10) {
        usleep(10000);
        nReaped = waitpid(pid, &status, WNOHANG);
    }
    if (nReaped == pid) {
        outcome.bExited = WIFEXITED(status);
        outcome.nStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.bSignalled = WIFSIGNALED(status);
    } else {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    for (const pollfd& fd : fds)
        if (fd.fd >= 0)
            close(fd.fd);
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
        const Outcome outcome = RunProgram(c.args, c.env, 30000);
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
        const Outcome outcome = RunProgram(c.args, {}, 30000);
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
    const Outcome noDisplay = RunProgram({"--frobnicate", "file.txt"}, {}, 30000);
    EXPECT_EQ(noDisplay.nStatus, 1);
    EXPECT_EQ(noDisplay.err.rfind(ignored, 0), 0u) << noDisplay.err;
    EXPECT_EQ(CountLines(noDisplay.err), 2) << noDisplay.err;

    const Outcome running = RunProgram({"-h"}, {"QT_QPA_PLATFORM=offscreen"}, 1500);
    EXPECT_FALSE(running.bExited) << running.err;
    EXPECT_FALSE(running.bSignalled) << running.err;
    EXPECT_EQ(running.err.rfind(ignored, 0), 0u) << running.err;
}

} // namespace
