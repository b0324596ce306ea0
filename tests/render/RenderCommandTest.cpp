// quadralume-render as a command: refusals, write failures, --from, interruption, help and version.
#include "RenderProcess.h"
#include "render/PngFile.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr const char* kOldBytes = "an older picture, to be left alone";

// One line on stderr: text, then a single newline at its end.
bool IsOneLine(const std::string& s) {
    return !s.empty() && s.back() == '\n' && s.find('\n') == s.size() - 1;
}

class RenderCommandTest : public ::testing::Test {
protected:
    void SetUp() override { WriteFileBytes(Out(), kOldBytes); }

    std::string Out() const { return m_folder / "out.png"; }

    // The program refused or failed with one line naming `what`, and left the folder as it was.
    void ExpectNothingWritten(const RenderOutcome& outcome, int code, const std::string& what,
                              const std::vector<std::string>& names = {"out.png"}) {
        EXPECT_EQ(outcome.code, code) << outcome.err;
        EXPECT_TRUE(IsOneLine(outcome.err)) << outcome.err;
        EXPECT_EQ(outcome.err.rfind("quadralume-render: ", 0), 0u) << outcome.err;
        EXPECT_NE(outcome.err.find(what), std::string::npos) << outcome.err;
        EXPECT_EQ(ReadFileBytes(Out()), kOldBytes);
        EXPECT_EQ(m_folder.Names(), names);
    }

    // A picture of our own, small and quick, for the tests that read one back.
    std::string SmallPicture(const std::string& name, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {"--size=40", "-o", m_folder / name};
        args.insert(args.end(), extra.begin(), extra.end());
        const RenderOutcome outcome = RunRender(args);
        EXPECT_EQ(outcome.code, 0) << outcome.err;
        return m_folder / name;
    }

    ScratchFolder m_folder;
};

struct Refusal {
    std::vector<std::string> args;
    std::string named; // the option the message must name
};

TEST_F(RenderCommandTest, EveryBadOptionOrValueIsRefusedWithExitTwoAndNothingWritten) {
    const Refusal refusals[] = {
        {{"--region=1,2,3"}, "--region"},
        {{"--region=1,2,3,4,5"}, "--region"},
        {{"--region=inf,0,1,1"}, "--region"},
        {{"--region=nan,0,1,1"}, "--region"},
        {{"--region=0x10,0,1,1"}, "--region"},
        {{"--region=1e400,0,1,1"}, "--region"},
        {{"--region=0,0,1,1x"}, "--region"},
        {{"--region=-0,0,1,1"}, "--region"},
        {{"--region=0,0,1,1e-9"}, "--region"}, // no rows at 1000 points
        {{"--region=1,1,1,1"}, "--region"},    // no width at all
        {{"--size=0"}, "--size"},
        {{"--size=-5"}, "--size"},
        {{"--size=1.5"}, "--size"},
        {{"--size=2147483648"}, "--size"},
        {{"--size="}, "--size"},
        {{"--palette=8"}, "--palette"},
        {{"--palette=purple"}, "--palette"},
        {{"--palette=Blue"}, "--palette"},
        {{"--inversion=inf"}, "--inversion"},
        {{"--inversion=0,5"}, "--inversion"},
        {{"--inversion="}, "--inversion"},
        {{"--bands=0"}, "--bands"},
        {{"--bands=1025"}, "--bands"},
        {{"--quiet=1"}, "--quiet"},
        {{"--bogus"}, "--bogus"},
        {{"stray.png"}, "stray.png"},
        {{"--from=" + m_folder / "missing.png"}, "--from"},
        {{"--counts=" + Out()}, "--counts"},
        {{"--counts=" + m_folder / "./out.png"}, "--counts"},
    };
    for (const Refusal& r : refusals) {
        std::vector<std::string> args = {"-o", Out()};
        args.insert(args.end(), r.args.begin(), r.args.end());
        SCOPED_TRACE(r.args.front());
        ExpectNothingWritten(RunRender(args), 2, r.named);
    }
    // Options that need a value and a missing output.
    ExpectNothingWritten(RunRender({"-o"}), 2, "-o");
    ExpectNothingWritten(RunRender({"--size=100"}), 2, "-o");
    ExpectNothingWritten(RunRender({"-o", Out(), "--region"}), 2, "--region");
}

TEST_F(RenderCommandTest, HostileFromFilesAreRefusedGracefully) {
    const std::string good = ReadFileBytes(SmallPicture("good.png"));
    ASSERT_GT(good.size(), 100u);
    // The first text chunk follows the signature (8 bytes) and the header chunk (25 bytes).
    constexpr std::size_t kText = 33;
    ASSERT_EQ(good.substr(kText + 4, 4), "tEXt");

    const auto withLength = [&](std::uint32_t length) {
        std::string s = good;
        for (int k = 0; k < 4; ++k)
            s[kText + static_cast<std::size_t>(k)] = static_cast<char>(length >> (24 - 8 * k));
        return s;
    };
    // A file of chunks with correct CRCs: signature, header, then the given chunks.
    const auto chunks = [&](const std::vector<std::pair<std::string, std::string>>& list) {
        std::vector<std::uint8_t> out(good.begin(), good.begin() + kText);
        for (const auto& [type, data] : list)
            AppendPngChunk(&out, type.c_str(), reinterpret_cast<const std::uint8_t*>(data.data()),
                           data.size());
        return std::string(out.begin(), out.end());
    };
    std::string flipped = good;
    flipped[kText + 10] ^= 0x01;
    std::string badType = good;
    badType[kText + 5] = '1';
    std::string noHeader = good;
    noHeader.replace(12, 4, "tEXt");

    struct Hostile {
        const char* name;
        std::string bytes;
    };
    const Hostile files[] = {
        {"empty", ""},
        {"not a PNG", "GIF89a, not a PNG at all"},
        {"signature only", good.substr(0, 8)},
        {"cut inside a chunk", good.substr(0, kText + 12)},
        {"text chunk CRC wrong", flipped},
        {"length beyond PNG's limit", withLength(0xFFFFFFF0u)},
        {"length far beyond the file", withLength(0x7FFFFFF0u)},
        {"chunk type not letters", badType},
        {"header chunk missing", noHeader},
        {"a PNG with no settings", chunks({{"IDAT", "x"}})},
        {"keyword empty", chunks({{"tEXt", std::string("\0value", 6)}})},
        {"keyword without its end", chunks({{"tEXt", "quadralume-size"}})},
        {"a setting that is no number",
         chunks({{"tEXt", std::string("quadralume-xmin\0inf", 19)}, {"IDAT", "x"}})},
        {"a big chunk of another kind", chunks({{"zzZz", std::string(17 << 20, 'a')}})},
    };
    for (const Hostile& h : files) {
        SCOPED_TRACE(h.name);
        const std::string from = m_folder / "from.png";
        WriteFileBytes(from, h.bytes);
        ExpectNothingWritten(RunRender({"--from=" + from, "-o", Out()}), 2, "--from",
                             {"from.png", "good.png", "out.png"});
    }
}

TEST_F(RenderCommandTest, FromGivesTheSamePictureAndLaterOptionsOverrideIt) {
    // Values whose shortest decimal texts need all 17 digits to come back as the same doubles.
    const std::vector<std::string> settings = {"--region=0.30000000000000004,-0.7000000000000001,-1.1,0.1",
                                               "--inversion=0.123456789012345678",
                                               "--palette=red",
                                               "--reverse-order",
                                               "--bands=3",
                                               "--size=90"};
    const std::string first = SmallPicture("first.png", settings);
    const std::string again = SmallPicture("again.png", {"--from=" + first});
    EXPECT_EQ(ReadFileBytes(again), ReadFileBytes(first));

    // Options after --from override it; those before it are overridden by the file.
    std::vector<std::string> direct = settings;
    direct.push_back("--palette=mono");
    direct.push_back("--no-inversion");
    const std::string expected = SmallPicture("expected.png", direct);
    const std::string overridden = SmallPicture(
        "overridden.png", {"--palette=green", "--from=" + first, "--palette=6", "--no-inversion"});
    EXPECT_EQ(LoadPng(overridden), LoadPng(expected));
    EXPECT_NE(LoadPng(overridden), LoadPng(first));
}

TEST_F(RenderCommandTest, AnOutputThatCannotBeWrittenFailsWithExitOne) {
    ExpectNothingWritten(RunRender({"--size=50", "-o", m_folder / "no-such-folder/x.png"}), 1,
                         "no-such-folder");
    std::filesystem::create_directory(m_folder / "a-folder");
    ExpectNothingWritten(RunRender({"--size=50", "-o", m_folder / "a-folder"}), 1, "a-folder",
                         {"a-folder", "out.png"});
    // A name that is not a regular file is not replaced, as root could otherwise do to a link.
    std::filesystem::create_symlink(Out(), m_folder / "link.png");
    ExpectNothingWritten(RunRender({"--size=50", "-o", m_folder / "link.png"}), 1, "not a regular file",
                         {"a-folder", "link.png", "out.png"});
    std::filesystem::remove(m_folder / "link.png");
    // The counts' folder is checked before anything is computed: the picture is not written either.
    ExpectNothingWritten(RunRender({"--size=50", "-o", Out(), "--counts=" + m_folder / "none/c.png"}), 1,
                         "none/c.png", {"a-folder", "out.png"});
    // A write that fails part-way (the file-size limit) leaves the old picture and no temporary file.
    ExpectNothingWritten(RunRender({"--size=400", "-o", Out()}, 2000), 1, "out.png", {"a-folder", "out.png"});
}

TEST_F(RenderCommandTest, ACountImageTooLargeForMemorySaysWhatItNeeded) {
    const RenderOutcome outcome = RunRender({"--size=2000000000", "-o", Out()});
    ExpectNothingWritten(outcome, 1, "needs");
    EXPECT_NE(outcome.err.find("15258789062500 MiB"), std::string::npos) << outcome.err;
    // Beyond the machine's memory, though within what the address space allows.
    ExpectNothingWritten(RunRender({"--size=1000000", "-o", Out()}), 1, "3814697 MiB");
}

TEST_F(RenderCommandTest, EveryCatchableStopSignalEndsTheRunAndRemovesTheTemporaryFile) {
    for (const int signo : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM}) {
        SCOPED_TRACE(strsignal(signo));
        // Long enough to be still computing when the signal comes, even on a quick machine.
        ChildOptions o = RenderChild({"--region=-0.75,0.1,-0.74,0.11", "--size=8000", "-o", Out()});
        o.nSignal = signo;
        // The temporary file appears as soon as the run has begun.
        o.signalWhen = [&] { return m_folder.Names().size() >= 2; };
        const RenderOutcome outcome = RunRender(o);
        ExpectNothingWritten(outcome, 128 + signo, "interrupted");
    }
}

TEST_F(RenderCommandTest, HelpAndVersionExitZeroWithoutWriting) {
    for (const char* option : {"--help", "-h", "--version"}) {
        SCOPED_TRACE(option);
        const RenderOutcome outcome = RunRender({option, "-o", Out()});
        EXPECT_EQ(outcome.code, 0);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(ReadFileBytes(Out()), kOldBytes);
    }
}

} // namespace
