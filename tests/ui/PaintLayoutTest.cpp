// Layout of the picture in the window and the text of the coordinate label.
#include "ui/PaintLayout.h"

#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

TEST(PaintLayout, PlacesTheMarginBoxCentredWithTheSparePixelRightAndBelow) {
    struct Case {
        int cw, ch, dispW, dispH;
        PaintLayout expected;
    };
    const Case cases[] = {
        {840, 640, 800, 400, {840, 440, 0, 100, 20, 120, 820, 520}},
        {841, 641, 800, 400, {840, 440, 0, 100, 20, 120, 820, 520}},
        {840, 640, 300, 600, {340, 640, 250, 0, 270, 20, 570, 620}},
        {500, 30, 460, 460, {500, 500, 0, -235, 20, -215, 480, 245}},
    };
    for (const Case& c : cases) {
        const PaintLayout l = ComputePaintLayout(c.cw, c.ch, c.dispW, c.dispH, 20, 20);
        EXPECT_EQ(l.boxW, c.expected.boxW);
        EXPECT_EQ(l.boxH, c.expected.boxH);
        EXPECT_EQ(l.ox, c.expected.ox);
        EXPECT_EQ(l.oy, c.expected.oy);
        EXPECT_EQ(l.left, c.expected.left);
        EXPECT_EQ(l.top, c.expected.top);
        EXPECT_EQ(l.right, c.expected.right);
        EXPECT_EQ(l.bottom, c.expected.bottom);
    }
}

TEST(PaintLayout, LabelPrecisionFollowsTheExtentPerPixel) {
    struct Case {
        double extent;
        int size;
        int expected;
    };
    const Case cases[] = {
        {4.0, 840, 3},       {80.0, 800, 2},
        {1000.0, 800, 0},    {10000.0, 800, 0},
        {100000.0, 800, -1}, {0.0, 800, 0},
        {4.0, 0, 0},         {std::numeric_limits<double>::infinity(), 800, 0},
        {5e-324, 800, 0}, // the quotient underflows to zero: not finite
        {1e-300, 800, 303},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LabelPrecision(c.extent, c.size), c.expected) << c.extent << " over " << c.size;
}

TEST(PaintLayout, LabelTextHasTheCornersWithTheirPrecisions) {
    EXPECT_EQ(FormatRegionLabel(-2, -2, 2, 2, 840, 640), "( -2.000 , -2.000 )---( 2.000 , 2.000 )");
    // A negative precision counts as absent: six decimals.
    EXPECT_EQ(FormatRegionLabel(0, 0, 100000, 1, 800, 800),
              "( 0.000000 , 0.000 )---( 100000.000000 , 1.000 )");
    EXPECT_EQ(FormatRegionLabel(0.5, 0, 0.5, 1, 800, 800), "( 0 , 0.000 )---( 0 , 1.000 )");
}

TEST(PaintLayout, LabelTextHasNoLengthLimit) {
    // Extents near the smallest doubles ask for hundreds of decimals; huge coordinates for hundreds
    // of digits before the point.
    const std::string tiny = FormatRegionLabel(0, 0, 1e-300, 1e-300, 800, 600);
    char expected[400];
    std::snprintf(expected, sizeof expected, "%.*f", 303, 1e-300);
    EXPECT_NE(tiny.find(expected), std::string::npos);
    EXPECT_GT(tiny.size(), 4u * 300u);

    const double big = std::numeric_limits<double>::max();
    const std::string huge = FormatRegionLabel(-big, -big, big, big, 800, 600);
    EXPECT_GT(huge.size(), 4u * 309u);
    EXPECT_EQ(huge.rfind("( -1797693134862315", 0), 0u);
}

// The exit status of the program with exactly this environment, or -1 when it did not end by
// itself; its output is read and dropped.
int RunProgram(std::vector<std::string> args, std::vector<std::string> env) {
    ChildOptions o;
    o.args = std::move(args);
    o.environment = std::move(env);
    const ChildOutcome outcome = RunChild(o);
    return outcome.bExited ? outcome.nStatus : -1;
}

// The label under a user language that writes decimals with a comma. The windowing system adopts
// the environment's locale as the program starts, so the check runs in a process of its own,
// started with such a locale (built here, as a fresh machine may have none installed).
constexpr char kCommaChild[] = "QUADRALUME_COMMA_LOCALE_CHILD";
constexpr int kNoCommaLocale = 77;

TEST(PaintLayout, LabelKeepsItsDecimalPointUnderACommaLocale) {
    if (std::getenv(kCommaChild) != nullptr) {
        // The locale must really be in force for the other categories, or the check says nothing.
        const char* ctype = std::setlocale(LC_CTYPE, nullptr);
        if (ctype == nullptr || std::string(ctype) != "de_DE.UTF-8")
            std::_Exit(kNoCommaLocale);
        EXPECT_EQ(FormatRegionLabel(-2, -2, 2, 2, 840, 640), "( -2.000 , -2.000 )---( 2.000 , 2.000 )");
        return;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("LC_", 0) != 0 && entry.rfind("LANG", 0) != 0 && entry.rfind("LOCPATH=", 0) != 0)
            env.push_back(entry);
    }
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quadralume-locale-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    if (RunProgram({"localedef", "-i", "de_DE", "-f", "UTF-8", (dir / "de_DE.UTF-8").string()}, env) != 0) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "no de_DE locale source to build a comma-decimal locale from";
    }

    env.push_back("LC_ALL=de_DE.UTF-8");
    env.push_back("LOCPATH=" + dir.string());
    env.push_back(std::string(kCommaChild) + "=1");
    const int status = RunProgram({std::filesystem::read_symlink("/proc/self/exe").string(),
                                   "--gtest_filter=PaintLayout.LabelKeepsItsDecimalPointUnderACommaLocale"},
                                  env);
    std::filesystem::remove_all(dir);
    if (status == kNoCommaLocale)
        GTEST_SKIP() << "the built comma-decimal locale did not load";
    EXPECT_EQ(status, 0) << "the label changed under a comma-decimal locale";
}

} // namespace
