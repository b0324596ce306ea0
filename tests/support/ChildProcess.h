// Starting a program as a child for a test: its arguments, environment, folder and resource
// limits, both output pipes read to the end, a time limit, and a signal sent to it on cue.
#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

struct ChildOptions {
    // The program first, then its arguments. Without a slash in its name, PATH is searched.
    std::vector<std::string> args;
    // The whole environment when given; otherwise this process's, less the variables named in
    // `unset` (names, or prefixes ending in '*'), with `env` (NAME=VALUE entries) set.
    std::optional<std::vector<std::string>> environment;
    std::vector<std::string> unset;
    std::vector<std::string> env;
    std::string workDir;    // the child's current folder; empty keeps ours
    std::string stdoutPath; // a file the child's stdout goes to instead of the pipe
    std::vector<std::pair<int, rlim_t>>
        limits;               // resource limits (RLIMIT_AS, RLIMIT_FSIZE, ...) set in the child
    bool bAsNobody = false;   // run as an unprivileged user of its own when started as root
    int nTimeLimitMs = 60000; // then the child is killed, and bTimedOut set
    // A signal to send: after nSignalDelayMs, and once signalWhen (if given) first returns true.
    int nSignal = 0;
    int nSignalDelayMs = 0;
    std::function<bool()> signalWhen;
};

struct ChildOutcome {
    bool bStarted = false;
    bool bExited = false;    // ended by itself with a status
    int nStatus = -1;        // its exit status when bExited
    bool bSignalled = false; // ended by a signal
    int nTermSignal = 0;
    bool bTimedOut = false; // still running at the time limit (then killed)
    bool bSignalSent = false;
    long nMaxRssKiB = 0; // the child's peak resident size
    std::string out, err;
    // The status as a shell shows it: the exit status, or 128 + the ending signal.
    int Code() const { return bExited ? nStatus : (bSignalled ? 128 + nTermSignal : -1); }
};

namespace child_process_detail {

inline bool Unset(const std::string& entry, const std::vector<std::string>& names) {
    const std::string name = entry.substr(0, entry.find('='));
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) {
        return !n.empty() && n.back() == '*' ? name.rfind(n.substr(0, n.size() - 1), 0) == 0 : name == n;
    });
}

inline std::vector<std::string> EnvironmentFor(const ChildOptions& o) {
    if (o.environment)
        return *o.environment;
    // A variable that `env` sets replaces this process's value rather than following it.
    std::vector<std::string> replaced = o.unset;
    for (const std::string& entry : o.env)
        replaced.push_back(entry.substr(0, entry.find('=')));
    std::vector<std::string> env;
    for (char** p = environ; *p != nullptr; ++p) {
        if (!Unset(*p, replaced))
            env.emplace_back(*p);
    }
    env.insert(env.end(), o.env.begin(), o.env.end());
    return env;
}

inline std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// In the forked child: only calls that are safe between fork and exec.
[[noreturn]] inline void StartInChild(const ChildOptions& o, int outFd, int errFd, char** argv, char** envp,
                                      uid_t uid, gid_t gid) {
    if (!o.stdoutPath.empty()) {
        outFd = open(o.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (outFd < 0)
            _exit(126);
    }
    dup2(outFd, STDOUT_FILENO);
    dup2(errFd, STDERR_FILENO);
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0)
        dup2(devNull, STDIN_FILENO);
    for (int sig = 1; sig < NSIG; ++sig)
        signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!o.workDir.empty() && chdir(o.workDir.c_str()) != 0)
        _exit(126);
    for (const auto& [resource, value] : o.limits) {
        const rlimit limit{value, value};
        if (setrlimit(resource, &limit) != 0)
            _exit(126);
    }
    if (uid != 0 && (setgid(gid) != 0 || setuid(uid) != 0))
        _exit(126);
    execvpe(argv[0], argv, envp);
    _exit(127);
}

// The read ends of the child's stdout and stderr, each read into its string until it closes.
struct Pipes {
    Pipes(int outFd, int errFd, std::string* pOut, std::string* pErr)
        : fds{{outFd, POLLIN, 0}, {errFd, POLLIN, 0}}, sinks{pOut, pErr} {}

    std::vector<pollfd> fds;
    std::string* sinks[2];

    // Waits up to nWaitMs for output and takes what came; without open pipes, just waits.
    void Read(int nWaitMs) {
        if (fds[0].fd < 0 && fds[1].fd < 0) {
            usleep(static_cast<useconds_t>(nWaitMs) * 1000);
            return;
        }
        if (poll(fds.data(), fds.size(), nWaitMs) <= 0)
            return;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
    }

    // Takes what is left without waiting and closes both.
    void Drain() {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0)
                continue;
            fcntl(fds[i].fd, F_SETFL, O_NONBLOCK);
            char buffer[4096];
            for (ssize_t n; (n = read(fds[i].fd, buffer, sizeof buffer)) > 0;)
                sinks[i]->append(buffer, static_cast<size_t>(n));
            close(fds[i].fd);
            fds[i].fd = -1;
        }
    }
};

} // namespace child_process_detail

inline ChildOutcome RunChild(const ChildOptions& o) {
    namespace d = child_process_detail;
    using Clock = std::chrono::steady_clock;
    ChildOutcome outcome;
    std::vector<std::string> args = o.args;
    std::vector<std::string> env = d::EnvironmentFor(o);
    std::vector<char*> argv = d::Pointers(args);
    std::vector<char*> envp = d::Pointers(env);
    uid_t uid = 0;
    gid_t gid = 0;
    if (o.bAsNobody && geteuid() == 0) {
        // Not the shared user nobody: a process limit counts every process of the user, so two
        // tests running at once as nobody with RLIMIT_NPROC = 1 would refuse each other's exec.
        // A user id of this test process's own has no other process.
        const passwd* pw = getpwnam("nobody");
        if (pw == nullptr)
            return outcome;
        uid = static_cast<uid_t>(200000 + getpid());
        gid = pw->pw_gid;
    }
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return outcome;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return outcome;
    }
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0)
        d::StartInChild(o, outPipe[1], errPipe[1], argv.data(), envp.data(), uid, gid);
    close(outPipe[1]);
    close(errPipe[1]);
    outcome.bStarted = pid > 0;
    d::Pipes pipes(outPipe[0], errPipe[0], &outcome.out, &outcome.err);
    const auto elapsedMs = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };
    int status = 0;
    rusage usage{};
    bool bReaped = pid <= 0;
    while (!bReaped) {
        if (o.nSignal != 0 && !outcome.bSignalSent && elapsedMs() >= o.nSignalDelayMs &&
            (!o.signalWhen || o.signalWhen())) {
            kill(pid, o.nSignal);
            outcome.bSignalSent = true;
        }
        if (elapsedMs() >= o.nTimeLimitMs) {
            outcome.bTimedOut = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        // Short waits while a signal is still to be sent, so that its cue is seen at once.
        const bool bWaitingToSignal = o.nSignal != 0 && !outcome.bSignalSent;
        pipes.Read(bWaitingToSignal ? 2 : 20);
        // The pipes may outlive the child (a grandchild holding them) or close before it ends.
        bReaped = wait4(pid, &status, WNOHANG, &usage) == pid;
    }
    // What the child wrote just before it ended.
    pipes.Drain();
    if (outcome.bStarted && !outcome.bTimedOut) {
        outcome.bExited = WIFEXITED(status);
        outcome.nStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.bSignalled = WIFSIGNALED(status);
        outcome.nTermSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        outcome.nMaxRssKiB = usage.ru_maxrss;
    }
    return outcome;
}
