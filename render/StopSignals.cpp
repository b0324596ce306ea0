// Stop signals as a flag: a lock-free atomic is the one kind of shared object a handler may write.
#include "render/StopSignals.h"

#include <csignal>

#include <signal.h>

namespace {

std::atomic<int> g_nStopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// The first signal is the one reported; later ones, while the run is ending, change nothing.
extern "C" void OnStopSignal(int signo) {
    int none = 0;
    g_nStopSignal.compare_exchange_strong(none, signo, std::memory_order_relaxed);
}

} // namespace

const std::atomic<int>* InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (const int signo : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM})
        sigaction(signo, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
    return &g_nStopSignal;
}
