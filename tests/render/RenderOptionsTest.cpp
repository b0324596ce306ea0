// quadralume-render's option parser in the process: GNU forms, refusals, the option table against
// the help and the man page, names in messages and the memory estimate.
#include "render/RenderOptions.h"
#include "render/MemoryEstimate.h"
#include "render/MessageText.h"
#include "render/PngFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Parses argument lists in the process, without starting the program, and checks the result: a
// filled command for accepted forms, or no command and a message for refused ones. The option
// table is the reference that the parser, the help text and the man page are held against. The
// last tests call the name quoting and the memory estimate directly. The tests share no state; one
// writes a picture to the temporary folder and removes it again.
std::optional<RenderCommand> Parse(const std::vector<std::string>& args, std::string* pError) {
    return ParseRenderCommand(args, 4, pError);
}

TEST(RenderOptions, GnuFormsOfTheSameOptionsGiveTheSameCommand) {
    // A long option may be cut to a prefix that fits no other, so --si is enough for --size. In
    // -qoa.png the q takes no value, so o follows it and the rest is the value of o. In the last
    // row the later option wins: 40 over 7, a.png over b.png.
    const std::vector<std::vector<std::string>> forms = {
        {"--size=40", "--quiet", "--output=a.png", "--bands=3"},
        {"--size", "40", "-q", "-o", "a.png", "--bands", "3"},
        {"--si=40", "--qu", "--out", "a.png", "--ba=3"},
        {"-qoa.png", "--size=40", "--bands=3"},
        {"-qo", "a.png", "--size", "40", "--bands=3", "--"},
        {"--bands=3", "-o", "b.png", "--size=7", "-q", "--size=40", "-o", "a.png"},
    };
    for (const auto& args : forms) {
        SCOPED_TRACE(args.front());
        std::string error;
        const auto cmd = Parse(args, &error);
        ASSERT_TRUE(cmd) << error;
        EXPECT_EQ(cmd->output, "a.png");
        EXPECT_TRUE(cmd->bQuiet);
        EXPECT_EQ(cmd->settings.nSize, 40);
        EXPECT_EQ(cmd->settings.nBands, 3);
    }
    std::string error;
    const auto toStdout = Parse({"-o", "-"}, &error);
    ASSERT_TRUE(toStdout) << error;
    EXPECT_EQ(toStdout->output, "-");
}

TEST(RenderOptions, RefusalsNameTheOptionAndTheReason) {
    // message is only the start of the expected text. The corner 1.0000000000000001 reads as the
    // double 1, because doubles near 1 lie about 2.2e-16 apart, so that region has no width. A
    // height of 1e-9 at 1000 points for a width of 1 gives 0.000001 rows, hence 1000 x 0.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"-o", "a.png", "--in=1"}, "'--in': ambiguous; it begins --invert-brightness, --inversion"},
        {{"-o", "a.png", "--quiet=1"}, "--quiet: takes no value"},
        {{"-o", "a.png", "--help=1"}, "--help: takes no value"},
        {{"-o", "a.png", "--frobnicate"}, "'--frobnicate': unknown option (see --help)"},
        {{"-qx", "-o", "a.png"}, "'-x': unknown option (see --help)"},
        {{"--", "-o", "a.png"}, "'-o': unexpected argument"},
        {{"-o", "a.png", "--size"}, "--size: needs a value"},
        {{"-o"}, "--output: needs a value"},
        {{"-o", "a.png", "--counts=-"}, "--counts: the count image cannot go to standard output"},
        {{"-o", "a.png", "--region=1,0,1.0000000000000001,1"},
         "--region: the region has corners whose x coordinates are equal as doubles (1)"},
        {{"-o", "a.png", "--region=0,0.5,1,0.5"}, "--region: the region has corners whose y coordinates"},
        {{"-o", "a.png", "--region=0,0,1,1e-9"}, "--region: the region gives a picture of 1000 x 0 points"},
        {{"-o", "a.png", "--palette=\n"}, "--palette: '\\n' is not 0 to 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::string error;
        EXPECT_FALSE(Parse(c.args, &error));
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

// A --from picture whose stored corners are equal in x: the message blames --from, its file and
// the stored settings, not an option the user never typed.
TEST(RenderOptions, AGeometryReadFromAPictureNamesTheFileAndTheStoredSettings) {
    RenderSettings s;
    s.region = PlaneRegion{0.5, -1.0, 0.5, 1.0};
    // A head with the settings as text and an end chunk, with no pixel data between them, is
    // enough of a picture for --from to reach the region check.
    std::vector<std::uint8_t> bytes = PngHead(PngFormat{1, 1, 8, kPngColorRgb, 3}, SettingsToText(s));
    AppendPngChunk(&bytes, "IEND", nullptr, 0);
    const std::string path = (std::filesystem::temp_directory_path() / "quadralume-flat-region.png").string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Parse opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::string error;
    EXPECT_FALSE(Parse({"-o", "a.png", "--from=" + path}, &error));
    EXPECT_EQ(error, "--from: the region stored in '" + path +
                         "' (quadralume-xmin, quadralume-xmax) has corners whose x coordinates are equal as "
                         "doubles (0.5), so it has no width");
    // A region typed after --from is the user's again.
    EXPECT_FALSE(Parse({"-o", "a.png", "--from=" + path, "--region=0.5,0,0.5,1"}, &error));
    EXPECT_EQ(error.rfind("--region: the region has corners", 0), 0u) << error;
    std::filesystem::remove(path);
}

// Whether a heading line of the man page (one that starts with a bold request) names the option
// written as groff writes it, whole (not as the start of a longer name).
bool ManHeadingNames(const std::string& man, const std::string& groffName) {
    for (std::size_t at = man.find(groffName); at != std::string::npos; at = man.find(groffName, at + 1)) {
        const std::size_t end = at + groffName.size();
        // Neither a letter nor another \- may follow. In \-\-size\fR the next character is a
        // backslash but does not begin \-, so the name has ended. The cast is needed because
        // isalpha is undefined for negative char values.
        const bool bWhole = end >= man.size() || (std::isalpha(static_cast<unsigned char>(man[end])) == 0 &&
                                                  man.compare(end, 2, "\\-") != 0);
        // On the first line rfind finds nothing and returns npos; adding 1 wraps it to 0, the
        // start of the text.
        const std::size_t lineStart = man.rfind('\n', at) + 1;
        if (bWhole && man.compare(lineStart, 2, ".B") == 0)
            return true;
    }
    return false;
}

// Every option of the table: the parser takes it by name, the help lists it, the man page
// describes it; and every option the man page describes is in the table.
TEST(RenderOptions, TheHelpTheParserAndTheManPageAgree) {
    std::ifstream in(QUADRALUME_SOURCE_DIR "/res/man/quadralume-render.1");
    const std::string man{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that could not be opened reads as empty, and the heading loop at the end would then
    // pass without checking anything.
    ASSERT_FALSE(man.empty());
    const std::string help = RenderHelpText();
    std::vector<std::string> names;
    for (const RenderOption& row : RenderOptionTable()) {
        const std::string name = row.name;
        names.push_back(name);
        SCOPED_TRACE(name);
        // groff writes a literal dash as \-, so invert-brightness becomes invert\-brightness
        // before it is looked up.
        std::string dashed;
        for (const char c : name) {
            if (c == '-')
                dashed.push_back('\\');
            dashed.push_back(c);
        }
        EXPECT_TRUE(ManHeadingNames(man, "\\-\\-" + dashed));
        std::string inHelp = "--" + name;
        if (row.valueName != nullptr)
            inHelp.append("=").append(row.valueName);
        EXPECT_NE(help.find(inHelp), std::string::npos);
        std::string error;
        // An option that wants a number may well refuse x, so the result of Parse is ignored and
        // only the unknown option message counts as a failure.
        const std::vector<std::string> args = row.valueName != nullptr
                                                  ? std::vector<std::string>{"-o", "a.png", "--" + name, "x"}
                                                  : std::vector<std::string>{"-o", "a.png", "--" + name};
        Parse(args, &error);
        EXPECT_EQ(error.find("unknown option"), std::string::npos) << error;
        if (row.shortName != 0) {
            EXPECT_NE(help.find(std::string("-") + row.shortName + ", --" + name), std::string::npos);
            EXPECT_TRUE(ManHeadingNames(man, std::string("\\-") + row.shortName));
        }
    }
    // The man page's option headings, read back: each names an option of the table.
    for (std::size_t at = man.find("\n.TP\n."); at != std::string::npos; at = man.find("\n.TP\n.", at + 1)) {
        const std::size_t dashes = man.find("\\-\\-", at);
        // The search string is six characters long and its last, at offset 5, is the dot that
        // opens the heading; starting there skips the newlines before it.
        const std::size_t lineEnd = man.find('\n', at + 5);
        if (dashes == std::string::npos || dashes > lineEnd)
            continue;
        std::string name;
        // Skips the four characters of \-\- and collects letters and dashes until something else,
        // such as a font change or an equals sign, ends the name.
        for (std::size_t i = dashes + 4; i < lineEnd; ++i) {
            if (man.compare(i, 2, "\\-") == 0) {
                name += '-';
                ++i;
            } else if (std::isalpha(static_cast<unsigned char>(man[i])) != 0) {
                name += man[i];
            } else {
                break;
            }
        }
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
}

TEST(RenderOptions, NamesInMessagesAreEscapedToStayOnOneLine) {
    // Control characters and bytes that are not valid UTF-8 are shown as escapes; the two
    // well-formed three-byte characters pass unchanged. C2 9B is valid UTF-8 but encodes a control
    // character, so it is escaped too. E6 97 lacks its third byte, and C0 AF spends two bytes on a
    // character that fits in one.
    const struct {
        std::string name;
        const char* shown;
    } cases[] = {
        {"plain.png", "'plain.png'"},
        {"two\nlines.png", "'two\\nlines.png'"},
        {"tab\there", "'tab\\there'"},
        {"\x1b[31mred", "'\\x1B[31mred'"},
        {"del\x7f", "'del\\x7F'"},
        {"bad\xff\xfe.png", "'bad\\xFF\\xFE.png'"},
        {"cut\xe6\x97", "'cut\\xE6\\x97'"},
        {"\xe7\x94\xbb\xe5\x83\x8f.png", "'\xe7\x94\xbb\xe5\x83\x8f.png'"},
        {"c1\xc2\x9b", "'c1\\xC2\\x9B'"},
        {"overlong\xc0\xaf", "'overlong\\xC0\\xAF'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuotedName(c.name), c.shown);
}

TEST(RenderOptions, TheMemoryEstimateCountsEveryBandsColumnTable) {
    RenderSettings s;
    // The region is 4 wide and 0.0000031 high, so 20000000 points across give 15.5 rows, of which
    // 15 are kept: one for each band.
    s.region = SortedRegion(1, 1, 5, 1.0000031);
    s.nSize = 20000000;
    s.nBands = 15;
    const RunMemoryEstimate e = EstimateRunMemory(s, 15);
    const CountImageSize size = CountImageSizeFor(s.region, s.nSize);
    ASSERT_EQ(size.height, 15);
    EXPECT_EQ(e.countBytes, 20000000.0 * 15 * 4);
    EXPECT_GE(e.tableBytes, 15 * 20000000.0 * 8);
    EXPECT_GT(e.encoderBytes, 15 * 256 * 1024.0);
    EXPECT_EQ(e.nThreads, 30);
    // Bands without rows take no table: 1024 bands over the same 15 rows cost 15 tables.
    s.nBands = 1024;
    EXPECT_EQ(EstimateRunMemory(s, 15).tableBytes, e.tableBytes);

    // The estimate is 3456 MiB, about 3.62e9 bytes, so 4e9 available is enough and 3e9 is not. The
    // 3.7e9 limits turn on the cost per thread: 30 times 8e6 brings the need to about 3.86e9, too
    // much, while 30 times 1e6 makes 3.65e9 and fits. A field left empty sets no bound.
    const struct {
        MemoryRoom room;
        const char* shortOf; // null: the run fits
    } cases[] = {
        {MemoryRoom{}, nullptr},
        {MemoryRoom{4e9, std::nullopt, std::nullopt, 8e6, 64e6}, nullptr},
        {MemoryRoom{3e9, std::nullopt, std::nullopt, 8e6, 64e6}, "of memory available"},
        {MemoryRoom{std::nullopt, 3.7e9, std::nullopt, 8e6, 0}, "address-space limit (ulimit -v)"},
        // Thirty threads reserve 1.9 GB of arenas: beyond a limit that the allocations alone fit.
        {MemoryRoom{std::nullopt, 5e9, std::nullopt, 8e6, 64e6}, "allocation arenas"},
        {MemoryRoom{std::nullopt, 6e9, std::nullopt, 8e6, 64e6}, nullptr},
        {MemoryRoom{std::nullopt, std::nullopt, 3.7e9, 8e6, 64e6}, "data limit (ulimit -d)"},
        {MemoryRoom{std::nullopt, 3.7e9, std::nullopt, 1e6, 0}, nullptr},
    };
    for (const auto& c : cases) {
        const std::string why = MemoryShortfall(e, c.room);
        if (c.shortOf == nullptr) {
            EXPECT_EQ(why, "");
        } else {
            EXPECT_NE(why.find(c.shortOf), std::string::npos) << why;
            EXPECT_EQ(
                why.rfind("the run needs 3456 MiB (the count image 1144 MiB, the column tables 2289 MiB", 0),
                0u)
                << why;
        }
    }
}

} // namespace
