// The options of deep pictures in the process: how a centre, a region and --from replace one
// another, the sizes, and the settings' text of a picture with default settings.
#include "render/PngFile.h"
#include "render/RenderOptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Checks in process how render options are parsed and how settings travel through a PNG's text
// chunks, without starting the render program. StoredPicture writes settings to a small file,
// Parse hands an argument list to the parser with a fixed second argument of 4, and the first test
// compares the settings that result when typed and stored views meet. The other two tests work on
// the text entries directly: which keys are written and in what order, and how long or damaged
// texts are read.
std::optional<RenderCommand> Parse(const std::vector<std::string>& args, std::string* pError) {
    return ParseRenderCommand(args, 4, pError);
}

// A picture's head alone, with the settings as text: enough for --from.
std::string StoredPicture(const std::string& name, const RenderSettings& s) {
    // The header says 1 x 1 whatever s holds, so a size that --from yields can only have come from
    // the text entries.
    std::vector<std::uint8_t> bytes = PngHead(PngFormat{1, 1, 8, kPngColorRgb, 3}, SettingsToText(s));
    AppendPngChunk(&bytes, "IEND", nullptr, 0);
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before its path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

TEST(DeepOptions, TheViewTypedReplacesTheStoredOneAndSizesFollowTheKindOfView) {
    RenderSettings deep;
    deep.centerRe = "-1.25";
    deep.centerIm = "0.5e-3";
    deep.radius = "3e-40";
    deep.nWidth = 30;
    deep.nHeight = 20;
    deep.nSize = 30;
    deep.nIterations = 5000;
    const std::string deepFile = StoredPicture("quadralume-deep-view.png", deep);
    const std::string regionFile = StoredPicture("quadralume-region-view.png", RenderSettings{});
    // The last view given wins. A region typed after a deep file empties centre and radius and
    // sets width and height to 0, while --radius alone keeps the stored centre and the stored 30 x
    // 20. A typed centre without any size gets 1000 x 1000.
    const struct {
        std::vector<std::string> args;
        const char* re; // empty: a region's picture
        const char* radius;
        int width, height;
        double xMin;
    } cases[] = {
        {{"--center=1,2", "--radius=1e-9"}, "1", "1e-9", 1000, 1000, -2},
        {{"--center=1,2", "--radius=1e-9", "--size=64"}, "1", "1e-9", 64, 64, -2},
        {{"--size=64x48", "--center=1,2", "--radius=1e-9"}, "1", "1e-9", 64, 48, -2},
        {{"--from=" + deepFile}, "-1.25", "3e-40", 30, 20, -2},
        {{"--from=" + deepFile, "--size=50"}, "-1.25", "3e-40", 50, 50, -2},
        {{"--from=" + deepFile, "--radius=1e-3"}, "-1.25", "1e-3", 30, 20, -2},
        {{"--from=" + deepFile, "--region=-1,-1,1,1"}, "", "", 0, 0, -1},
        {{"--from=" + regionFile, "--center=1,2", "--radius=1e-9"}, "1", "1e-9", 1000, 1000, -2},
        {{"--center=1,2", "--radius=1e-9", "--from=" + regionFile}, "", "", 0, 0, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        // The parser refuses a command without an output, so each case gets one.
        std::vector<std::string> args = {"-o", "a.png"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string error;
        const auto cmd = Parse(args, &error);
        ASSERT_TRUE(cmd) << error;
        // Centre and radius are compared as text: 3e-40 must come back spelled as it was stored.
        EXPECT_EQ(cmd->settings.centerRe, c.re);
        EXPECT_EQ(cmd->settings.radius, c.radius);
        EXPECT_EQ(cmd->settings.nWidth, c.width);
        EXPECT_EQ(cmd->settings.nHeight, c.height);
        EXPECT_EQ(cmd->settings.region.xMin, c.xMin);
    }
    std::filesystem::remove(deepFile);
    std::filesystem::remove(regionFile);
}

// A picture with the default settings keeps the entries it had before centres, iteration budgets
// and colour periods: the same keys in the same order, so its bytes stay the same.
TEST(DeepOptions, DefaultSettingsKeepTheirEntriesAndOthersStoreWhatTheyNeed) {
    // Vectors compare element by element, so a key that moves fails the test just as a missing one
    // does.
    const std::vector<std::string> before = {"quadralume-xmin",
                                             "quadralume-ymin",
                                             "quadralume-xmax",
                                             "quadralume-ymax",
                                             "quadralume-size",
                                             "quadralume-palette",
                                             "quadralume-invert-brightness",
                                             "quadralume-reverse-order",
                                             "quadralume-inversion",
                                             "quadralume-bands",
                                             "quadralume-version"};
    const auto keysOf = [](const RenderSettings& s) {
        std::vector<std::string> keys;
        for (const auto& entry : SettingsToText(s))
            keys.push_back(entry.first);
        return keys;
    };
    EXPECT_EQ(keysOf(RenderSettings{}), before);
    RenderSettings s;
    // One changed field adds two entries: the iterations are stored too, though still at 1000.
    // Both follow the ten entries up to the bands, at indices 10 and 11.
    s.nColorPeriod = 7;
    const TextEntries withPeriod = SettingsToText(s);
    ASSERT_EQ(withPeriod.size(), before.size() + 2);
    EXPECT_EQ(withPeriod[10], (std::pair<std::string, std::string>{"quadralume-iterations", "1000"}));
    EXPECT_EQ(withPeriod[11], (std::pair<std::string, std::string>{"quadralume-colour-period", "7"}));
    std::string error;
    const auto back = SettingsFromText(withPeriod, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->nColorPeriod, 7);
    EXPECT_EQ(back->nIterations, 1000);
}

// Compressed text chunks: a long text comes back whole, a damaged stream or a text that inflates
// beyond the reader's bound is refused.
TEST(DeepOptions, LongTextsGoCompressedAndReadBackWhole) {
    const std::string digits = "0." + std::string(5000, '7');
    const std::vector<std::uint8_t> head =
        PngHead(PngFormat{1, 1, 8, kPngColorRgb, 3}, {{"short", "1"}, {"long", digits}});
    const std::string bytes(head.begin(), head.end());
    // In a PNG chunk the keyword directly follows the type, so these joined strings show which
    // kind of chunk holds each text.
    EXPECT_NE(bytes.find("tEXtshort"), std::string::npos);
    EXPECT_NE(bytes.find("zTXtlong"), std::string::npos);
    EXPECT_LT(bytes.size(), 1000u);
    const auto read = [](std::string file, TextEntries* pEntries, std::string* pError) {
        // Closes the file with an empty IEND chunk: length, type and CRC. The explicit 12 is
        // needed because the literal starts with NULs, where a plain C string would end.
        file += std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
        std::FILE* f = fmemopen(file.data(), file.size(), "rb");
        const bool bRead = ReadPngTextEntries(f, pEntries, pError);
        std::fclose(f);
        return bRead;
    };
    TextEntries entries;
    std::string error;
    ASSERT_TRUE(read(bytes, &entries, &error)) << error;
    EXPECT_EQ(entries, (TextEntries{{"short", "1"}, {"long", digits}}));

    // 1048577 zeros, one more than 2^20, which compress to very little.
    std::vector<std::uint8_t> big =
        PngHead(PngFormat{1, 1, 8, kPngColorRgb, 3}, {{"big", std::string((1 << 20) + 1, '0')}});
    // Keeps the signature (8 bytes) and the header chunk (25 bytes), dropping the text chunks.
    std::vector<std::uint8_t> damaged(head.begin(), head.begin() + 33);
    // Keyword, its closing NUL and compression method 0 are well formed, so only the data after
    // them fails to inflate.
    const std::string notZlib("bad\0\0not a zlib stream", 23);
    AppendPngChunk(&damaged, "zTXt", reinterpret_cast<const std::uint8_t*>(notZlib.data()), notZlib.size());
    for (const auto* pFile : {&big, &damaged}) {
        EXPECT_FALSE(read(std::string(pFile->begin(), pFile->end()), &entries, &error));
        EXPECT_NE(error.find("compressed text chunk that does not inflate"), std::string::npos) << error;
    }
}

} // namespace
