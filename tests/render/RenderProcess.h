// Running the built quadralume-render as a user would, and reading back the PNG files it writes.
#pragma once

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// How a run of the program ended: its exit status (or 128 + the signal that ended it) and what it
// wrote to stderr.
struct RenderOutcome {
    int code = -1;
    std::string err;
};

// Appends an option to a sanitizer's option variable in this (child) process.
inline void AddSanitizerOption(const char* variable, const char* option) {
    const char* old = std::getenv(variable);
    const std::string value = old != nullptr && *old != '\0' ? std::string(old) + ":" + option : option;
    setenv(variable, value.c_str(), 1);
}

// Starts the program with the arguments; the caller waits with FinishRender. A non-zero fileLimit
// caps the size of any file the program writes, so that a write fails part-way.
inline pid_t StartRender(const std::vector<std::string>& args, int* pErrFd, long fileLimit = 0) {
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    std::vector<std::string> argv = {QUADRALUME_RENDER_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (std::string& a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // A count image too large for memory must come back as null under the sanitizers too.
        AddSanitizerOption("ASAN_OPTIONS", "allocator_may_return_null=1");
        AddSanitizerOption("TSAN_OPTIONS", "allocator_may_return_null=1");
        if (fileLimit > 0) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(fileLimit), static_cast<rlim_t>(fileLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        execv(raw[0], raw.data());
        _exit(127);
    }
    close(fds[1]);
    *pErrFd = fds[0];
    return pid;
}

inline RenderOutcome FinishRender(pid_t pid, int errFd) {
    RenderOutcome outcome;
    char buffer[4096];
    for (ssize_t n; (n = read(errFd, buffer, sizeof buffer)) > 0;)
        outcome.err.append(buffer, static_cast<size_t>(n));
    close(errFd);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid)
        outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

inline RenderOutcome RunRender(const std::vector<std::string>& args, long fileLimit = 0) {
    int errFd = -1;
    const pid_t pid = StartRender(args, &errFd, fileLimit);
    if (pid < 0)
        return {};
    return FinishRender(pid, errFd);
}

inline std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder for one test's files, removed with everything in it afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        std::random_device rd;
        m_path = std::filesystem::temp_directory_path() /
                 ("quadralume-render-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }
    const std::filesystem::path& Path() const { return m_path; }
    // The names of the files in the folder, to see that nothing temporary is left behind.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path m_path;
};

inline QImage LoadPng(const std::string& path) {
    QImage image;
    image.load(QString::fromStdString(path), "PNG");
    return image;
}
