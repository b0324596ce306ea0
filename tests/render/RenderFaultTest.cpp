// quadralume-render under faults a hostile user can arrange: two names for one file, names at the
// length limit, limits on memory, threads and file size, signals, and outputs that fail late.
#include "RenderProcess.h"
#include "render/MemoryEstimate.h"
#include "render/PngFile.h"
#include "render/RenderOptions.h"

#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>

namespace {

constexpr const char* kOldBytes = "an older picture, to be left alone";

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true; // the sanitizers reserve terabytes: an address-space limit cannot hold
#else
constexpr bool kSanitized = false;
#endif

bool IsOneLine(const std::string& s) {
    return !s.empty() && s.back() == '\n' && s.find('\n') == s.size() - 1;
}

class RenderFaultTest : public ::testing::Test {
protected:
    // The run failed with this code and one line holding `what`; the folder holds `names` only.
    void ExpectFailure(const RenderOutcome& outcome, int code, const std::string& what,
                       const std::vector<std::string>& names) {
        EXPECT_EQ(outcome.code, code) << outcome.err;
        EXPECT_TRUE(IsOneLine(outcome.err)) << outcome.err;
        EXPECT_EQ(outcome.err.rfind("quadralume-render: ", 0), 0u) << outcome.err;
        EXPECT_NE(outcome.err.find(what), std::string::npos) << outcome.err;
        EXPECT_EQ(m_folder.Names(), names);
    }
    RenderOutcome RunIn(const std::vector<std::string>& args) {
        ChildOptions o = RenderChild(args);
        o.workDir = m_folder.Path().string();
        return RunRender(o);
    }

    ScratchFolder m_folder;
};

// In an empty folder, whatever the spelling, and whether the file exists or not.
TEST_F(RenderFaultTest, TwoNamesForOneFileAreRefusedBeforeEitherExists) {
    std::filesystem::create_directory(m_folder / "sub");
    const std::string abs = m_folder / "x.png";
    const std::vector<std::vector<std::string>> cases = {
        {"-o", "x.png", "--counts=./x.png"},      {"-o", "x.png", "--counts=" + abs},
        {"-o", "x.png", "--counts=sub/../x.png"}, {"-o", abs, "--counts=.//sub/..//x.png"},
        {"-o", "sub/../x.png", "--counts=x.png"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        ExpectFailure(RunIn(args), 2, "--counts: names the same file as -o", {"sub"});
    }
}

// What makes a name unusable is reported as it is, not as two names for one file.
TEST_F(RenderFaultTest, AnOutputFolderThatCannotBeUsedGivesItsTrueReason) {
    std::filesystem::create_directory_symlink("loop", m_folder / "loop");
    const std::string longPart(300, 'n');
    const struct {
        std::string counts;
        const char* reason;
    } cases[] = {
        {"loop/x.png", std::strerror(ELOOP)},
        {longPart + "/x.png", std::strerror(ENAMETOOLONG)},
        {"none/x.png", std::strerror(ENOENT)},
        {"x.png/", "names a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        ExpectFailure(RunIn({"--size=20", "-o", "x.png", "--counts=" + c.counts}), 1, c.reason, {"loop"});
    }
}

// Names of up to NAME_MAX bytes work although the temporary name adds to them.
TEST_F(RenderFaultTest, NamesUpToTheLongestLegalOneAreWritten) {
    for (const std::size_t length : {248u, 250u, 254u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'p') + ".png";
        const std::string counts = std::string(length - 4, 'c') + ".png";
        const RenderOutcome outcome = RunIn({"--size=20", "-o", name, "--counts=" + counts});
        EXPECT_EQ(outcome.code, 0) << outcome.err;
        EXPECT_EQ(m_folder.Names(), (std::vector<std::string>{counts, name}));
        std::filesystem::remove(m_folder / name);
        std::filesystem::remove(m_folder / counts);
    }
}

TEST_F(RenderFaultTest, AReplacedFileKeepsItsPermissionBits) {
    for (const mode_t mode : {0600u, 0640u, 0604u, 0666u}) {
        SCOPED_TRACE(mode);
        WriteFileBytes(m_folder / "x.png", kOldBytes);
        chmod((m_folder / "x.png").c_str(), mode);
        EXPECT_EQ(RunIn({"--size=20", "-o", "x.png"}).code, 0);
        struct stat st {};
        ASSERT_EQ(stat((m_folder / "x.png").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_NE(ReadFileBytes(m_folder / "x.png"), kOldBytes);
    }
}

TEST_F(RenderFaultTest, DashWritesThePictureToStandardOutput) {
    ASSERT_EQ(RunIn({"--size=60", "--bands=2", "-o", "file.png"}).code, 0);
    const RenderOutcome outcome = RunIn({"--size=60", "--bands=2", "-o", "-", "--counts=c.png"});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.out, ReadFileBytes(m_folder / "file.png"));
    EXPECT_EQ(m_folder.Names(), (std::vector<std::string>{"c.png", "file.png"}));
}

// A limit that the process meets part-way: each ends with exit 1 and one line, the old picture as
// it was and no temporary file.
TEST_F(RenderFaultTest, LimitsOnFileSizeThreadsAndMemoryEndTheRunCleanly) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::pair<int, rlim_t>> limits;
        bool bAsNobody;
        const char* what;
    };
    std::vector<Case> cases = {
        {"file size", {"--size=2000"}, {{RLIMIT_FSIZE, 20000}}, false, "file-size limit was reached"},
        // A user who may start no more threads: the workers or the encoder threads cannot start.
        {"threads", {"--size=400", "--bands=8"}, {{RLIMIT_NPROC, 1}}, true, "could not be started"},
    };
    if (!kSanitized) {
        cases.push_back({"address space for the 20,000,000-wide case",
                         {"--size=20000000", "--region=1,1,5,1.0000031", "--bands=15"},
                         {{RLIMIT_AS, rlim_t{3000} << 20}},
                         false,
                         "the run needs 3456 MiB (the count image 1144 MiB, the column tables 2289 MiB"});
        // ulimit -v 1000000: the threads' stacks and allocation arenas alone would not fit.
        cases.push_back({"address space for the threads",
                         {"--size=400", "--bands=64"},
                         {{RLIMIT_AS, rlim_t{1000000} << 10}},
                         false,
                         "address-space limit (ulimit -v)"});
    }
    chmod(m_folder.Path().c_str(), 0777);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(m_folder / "x.png", kOldBytes);
        chmod((m_folder / "x.png").c_str(), 0666);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", m_folder / "x.png"});
        ChildOptions o = RenderChild(args);
        o.limits = c.limits;
        o.bAsNobody = c.bAsNobody;
        // LeakSanitizer's check at exit needs a thread of its own, which the thread limit refuses.
        for (std::string& e : o.env) {
            if (e.rfind("ASAN_OPTIONS=", 0) == 0 || e.rfind("LSAN_OPTIONS=", 0) == 0)
                e += ":detect_leaks=0";
        }
        ExpectFailure(RunRender(o), 1, c.what, {"x.png"});
        EXPECT_EQ(ReadFileBytes(m_folder / "x.png"), kOldBytes);
    }
}

// A wide picture with many bands, measured: its peak stays within what the estimate said, beyond
// the process's own start-up size.
TEST_F(RenderFaultTest, AWideRunStaysWithinItsEstimate) {
    if (kSanitized)
        GTEST_SKIP() << "the sanitizers' shadow memory is not the program's";
    const std::vector<std::string> args = {"--size=4000000", "--region=1,1,5,1.00002", "--bands=12"};
    std::string error;
    std::vector<std::string> parsed = args;
    parsed.insert(parsed.end(), {"-o", "x.png"});
    const auto cmd = ParseRenderCommand(parsed, 1, &error);
    ASSERT_TRUE(cmd) << error;
    const RunMemoryEstimate need = EstimateRunMemory(cmd->settings, 16);
    const ChildOutcome baseline = RunChild(RenderChild({"--size=1", "-o", m_folder / "one.png"}));
    std::vector<std::string> run = args;
    run.insert(run.end(), {"-o", m_folder / "wide.png"});
    const ChildOutcome wide = RunChild(RenderChild(run));
    ASSERT_EQ(wide.Code(), 0) << wide.err;
    EXPECT_GT(wide.nMaxRssKiB * 1024.0, need.countBytes);
    EXPECT_LE(wide.nMaxRssKiB * 1024.0, baseline.nMaxRssKiB * 1024.0 + need.Total());
}

// Ctrl+C while --from waits for a writer on a FIFO is an interruption like any other.
TEST_F(RenderFaultTest, AStopWhileAnOpenWaitsIsAnInterruption) {
    ASSERT_EQ(mkfifo((m_folder / "fifo").c_str(), 0600), 0);
    ChildOptions o = RenderChild({"--from=" + m_folder / "fifo", "-o", m_folder / "x.png"});
    o.nSignal = SIGINT;
    o.nSignalDelayMs = 200;
    ExpectFailure(RunRender(o), 130, "interrupted", {"fifo"});
}

// The counts cannot be put in place after the picture was: the message says the picture was written.
TEST_F(RenderFaultTest, ALateFailureSaysWhichFileWasWritten) {
    ChildOptions o =
        RenderChild({"--region=-0.75,0.1,-0.74,0.11", "--size=2500", "-o", "x.png", "--counts=c.png"});
    o.workDir = m_folder.Path().string();
    // Once both temporary files exist, a folder takes the counts' name, and its rename must fail.
    o.nSignal = SIGCONT;
    o.signalWhen = [&] {
        if (m_folder.Names().size() < 2)
            return false;
        std::filesystem::create_directory(m_folder / "c.png");
        return true;
    };
    const RenderOutcome outcome = RunRender(o);
    ExpectFailure(outcome, 1, "'c.png' cannot be put in place", {"c.png", "x.png"});
    EXPECT_NE(outcome.err.find("; 'x.png' was written"), std::string::npos) << outcome.err;
}

TEST_F(RenderFaultTest, MessagesAboutNamesAndStandardOutput) {
    std::filesystem::create_directory(m_folder / "folder");
    // A picture of ours whose stored palette was changed to one that does not exist.
    RenderSettings stored;
    TextEntries texts = SettingsToText(stored);
    for (auto& [key, value] : texts) {
        if (key == "quadralume-palette")
            value = "teal";
    }
    std::vector<std::uint8_t> bad = PngHead(PngFormat{1, 1, 8, kPngColorRgb, 3}, texts);
    AppendPngChunk(&bad, "IEND", nullptr, 0);
    WriteFileBytes(m_folder / "bad.png", std::string(bad.begin(), bad.end()));
    const struct {
        std::vector<std::string> args;
        std::string stdoutPath;
        int code;
        const char* what;
    } cases[] = {
        {{"--from=folder", "-o", "x.png"}, "", 2, "--from: 'folder' is a folder, not a PNG file"},
        {{"--from=bad.png", "-o", "x.png"},
         "",
         2,
         "--from: 'bad.png' holds the setting quadralume-palette = 'teal', which is not a palette"},
        {{"-o", "no\nsuch/x.png"}, "", 1, "'no\\nsuch/x.png'"},
        {{"--help"}, "/dev/full", 1, "standard output cannot be written: No space left on device"},
        {{"--version"}, "/dev/full", 1, "standard output cannot be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChildOptions o = RenderChild(c.args);
        o.workDir = m_folder.Path().string();
        o.stdoutPath = c.stdoutPath;
        ExpectFailure(RunRender(o), c.code, c.what, {"bad.png", "folder"});
    }
}

TEST_F(RenderFaultTest, VersionIsInTheGnuForm) {
    const RenderOutcome outcome = RunIn({"--version"});
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.out.rfind("quadralume-render (Quadralume) ", 0), 0u) << outcome.out;
    EXPECT_NE(
        outcome.out.find("\nCopyright (c) 2026 the Quadralume developers\nLicensed under the MIT License.\n"),
        std::string::npos)
        << outcome.out;
}

} // namespace
