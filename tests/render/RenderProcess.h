// Running the built quadralume-render as a user would, and reading back the PNG files it writes.
#pragma once

#include <QImage>
#include <QString>

#include "support/ChildProcess.h"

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

#include <unistd.h>

// How a run of the program ended: its exit status (or 128 + the signal that ended it) and what it
// wrote to stdout and stderr.
struct RenderOutcome {
    int code = -1;
    std::string err;
    std::string out;
};

// The program with these arguments, as a child the caller may add limits, a folder or a signal to.
inline ChildOptions RenderChild(const std::vector<std::string>& args) {
    ChildOptions o;
    o.args = {QUADRALUME_RENDER_BIN};
    o.args.insert(o.args.end(), args.begin(), args.end());
    // A count image too large for memory must come back as null under the sanitizers too.
    for (const char* variable : {"ASAN_OPTIONS", "TSAN_OPTIONS"}) {
        const char* old = std::getenv(variable);
        o.env.push_back(std::string(variable) + "=" +
                        (old != nullptr && *old != '\0' ? std::string(old) + ":" : "") +
                        "allocator_may_return_null=1");
    }
    return o;
}

inline RenderOutcome RunRender(const ChildOptions& o) {
    const ChildOutcome child = RunChild(o);
    return RenderOutcome{child.Code(), child.err, child.out};
}

// A non-zero fileLimit caps the size of any file the program writes, so that a write fails part-way.
inline RenderOutcome RunRender(const std::vector<std::string>& args, long fileLimit = 0) {
    ChildOptions o = RenderChild(args);
    if (fileLimit > 0)
        o.limits.emplace_back(RLIMIT_FSIZE, static_cast<rlim_t>(fileLimit));
    return RunRender(o);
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
