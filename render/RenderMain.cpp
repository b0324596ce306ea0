// quadralume-render's main: options, the stop signals, messages and exit codes.
#include "render/RenderMain.h"

#include "platform/Thread.h"
#include "render/RenderRun.h"
#include "render/StopSignals.h"
#include "res/Resource.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#ifndef QUADRALUME_VERSION
#define QUADRALUME_VERSION "0"
#endif

namespace {

int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "quadralume-render: %s\n", message.c_str());
    return code;
}

int Interrupted(int signo, const std::string& note) {
    const char* name = strsignal(signo);
    std::fprintf(stderr, "quadralume-render: interrupted (%s); no file was written%s\n",
                 name != nullptr ? name : "signal", note.c_str());
    return 128 + signo;
}

// Help and version go to stdout; a write that fails (a full disk, a closed pipe) is reported.
int Print(const std::string& text) {
    errno = 0;
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0)
        return kExitDone;
    return Fail(kExitFailed, std::string("standard output cannot be written: ") +
                                 (errno != 0 ? std::strerror(errno) : "write error"));
}

} // namespace

std::string RenderVersionText() {
    const char* copyright = QuadralumeResources().copyright;
    return std::string("quadralume-render (Quadralume) ") + QUADRALUME_VERSION + "\n" +
           (copyright != nullptr ? copyright : "");
}

int RenderMain(int argc, char** argv) {
    const std::atomic<int>* pStop = InstallStopSignals();
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    std::string message;
    const std::optional<RenderCommand> cmd =
        ParseRenderCommand(args, static_cast<std::int32_t>(info.dwNumberOfProcessors), &message);
    // A signal while the options are read (an open of --from that waits on a FIFO) is an
    // interruption, whatever the open then reported.
    if (pStop->load() != 0)
        return Interrupted(pStop->load(), "");
    if (!cmd)
        return Fail(kExitUsage, message);
    if (cmd->action == RenderCommand::Action::Help)
        return Print(RenderHelpText());
    if (cmd->action == RenderCommand::Action::Version)
        return Print(RenderVersionText());
    const bool bProgress = !cmd->bQuiet && ::isatty(STDERR_FILENO) == 1;
    const int code = RunRenderCommand(*cmd, pStop, bProgress, &message);
    if (code > 128)
        return Interrupted(code - 128, message);
    if (code != kExitDone)
        return Fail(code, message);
    return kExitDone;
}
