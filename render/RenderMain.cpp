// quadralume-render's main: options, the stop request of SIGINT and SIGTERM, messages and exit codes.
#include "render/RenderMain.h"

#include "platform/Thread.h"
#include "render/RenderRun.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace {

// Set by the signal handler, read by the main thread between strips: a lock-free atomic is the one
// kind of shared object a handler may write.
std::atomic<int> g_nStopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int signo) {
    g_nStopSignal.store(signo, std::memory_order_relaxed);
}

void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // A second signal ends the program at once, should the orderly stop ever hang.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "quadralume-render: %s\n", message.c_str());
    return code;
}

} // namespace

int RenderMain(int argc, char** argv) {
    InstallStopHandlers();
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    std::string message;
    const std::optional<RenderCommand> cmd =
        ParseRenderCommand(args, static_cast<std::int32_t>(info.dwNumberOfProcessors), &message);
    if (!cmd)
        return Fail(kExitUsage, message);
    if (cmd->action == RenderCommand::Action::Help) {
        std::fputs(RenderHelpText().c_str(), stdout);
        return std::fflush(stdout) == 0 ? kExitDone : kExitFailed;
    }
    if (cmd->action == RenderCommand::Action::Version) {
        std::fputs(RenderVersionText().c_str(), stdout);
        return std::fflush(stdout) == 0 ? kExitDone : kExitFailed;
    }
    const bool bProgress = !cmd->bQuiet && ::isatty(STDERR_FILENO) == 1;
    const int code = RunRenderCommand(*cmd, &g_nStopSignal, bProgress, &message);
    if (code > 128) {
        std::fprintf(stderr, "quadralume-render: interrupted; nothing was written\n");
        return code;
    }
    if (code != kExitDone)
        return Fail(code, message);
    return kExitDone;
}
