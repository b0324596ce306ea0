// Reading quadralume-render's options; every value is checked before anything is computed.
#include "render/RenderOptions.h"

#include "platform/RealText.h"
#include "render/DeepOptions.h"
#include "render/MessageText.h"
#include "render/NpyFile.h"
#include "render/PngFile.h"
#include "render/SuperSample.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

#include <getopt.h>

namespace {

// Turns the command line into one checked RenderCommand. getopt_long splits the words, the
// matching row of kOptions names a handler, and the handler checks the value and stores it.
// Handlers run in the order typed, so a later option overrides an earlier one; they also note
// where the view and size came from, for the later checks and messages. Rules that join several
// options wait until all words are read. The same table yields getopt's tables and the help text,
// so a new option is one row and one handler.
bool ParseRegion(std::string_view text, PlaneRegion* pRegion) {
    double v[4] = {};
    std::size_t start = 0;
    for (int k = 0; k < 4; ++k) {
        const std::size_t comma = text.find(',', start);
        const bool last = k == 3;
        // The first three numbers must be followed by a comma and the fourth must not, so "1,2,3"
        // and "1,2,3,4,5" are both refused.
        if (last != (comma == std::string_view::npos))
            return false;
        const std::string_view part = text.substr(start, last ? std::string_view::npos : comma - start);
        if (!AfxParseReal(part, &v[k]))
            return false;
        // After the fourth number comma is npos and this wraps to 0, but the loop ends before
        // start is used again.
        start = comma + 1;
    }
    *pRegion = SortedRegion(v[0], v[1], v[2], v[3]);
    return true;
}

// Returns false so that a handler can give its reason and fail in one statement.
bool Refuse(std::string* pWhy, const std::string& why) {
    *pWhy = why;
    return false;
}

// The target keeps its earlier value when the name is refused.
bool FileName(std::string* pTarget, const std::string& value, std::string* pWhy) {
    if (value.empty())
        return Refuse(pWhy, "the file name is empty");
    *pTarget = value;
    return true;
}

bool ApplyOutput(RenderCommand& cmd, const std::string& value, std::string* pWhy) {
    return FileName(&cmd.output, value, pWhy);
}

bool ApplyCounts(RenderCommand& cmd, const std::string& value, std::string* pWhy) {
    // Tested before the format, because "-" has no ending and would get the message about .png and
    // .npy instead.
    if (value == "-")
        return Refuse(pWhy, "the count image cannot go to standard output; name a file");
    if (CountsFormatOf(value) == CountsFormat::None)
        return Refuse(pWhy, QuotedName(value) + " ends neither in .png nor in .npy, which give the format");
    return FileName(&cmd.countsOutput, value, pWhy);
}

// Replaces a view read by --from, so the stored centre and radius are cleared. The flags of a
// typed centre or radius stay set on purpose: FinishView uses them to refuse the mixture in
// whichever order the options came.
bool ApplyRegion(RenderCommand& cmd, const std::string& value, std::string* pWhy) {
    if (!ParseRegion(value, &cmd.settings.region))
        return Refuse(pWhy, QuotedName(value) + " is not four numbers XMIN,YMIN,XMAX,YMAX");
    cmd.regionFrom.clear();
    cmd.bTypedRegion = true;
    cmd.settings.centerRe.clear();
    cmd.settings.centerIm.clear();
    cmd.settings.radius.clear();
    return true;
}

// Leaves the radius alone, so --from=a.png --center=RE,IM moves a stored view and keeps its
// radius.
bool ApplyCenter(RenderCommand& cmd, const std::string& value, std::string* pWhy) {
    if (!ParseCenterText(value, &cmd.settings.centerRe, &cmd.settings.centerIm, pWhy))
        return false;
    cmd.regionFrom.clear();
    cmd.bTypedCenter = true;
    return true;
}

// Kept as the text typed, since the permitted range reaches far below what a double can hold.
bool ApplyRadius(RenderCommand& cmd, const std::string& value, std::string* pWhy) {
    if (!CheckRadiusText(value, pWhy))
        return false;
    cmd.settings.radius = value;
    cmd.bTypedRadius = true;
    return true;
}

// N, or W x H for a picture given by its centre.
bool ApplySize(RenderCommand& cmd, const std::string& value, std::string* pWhy) {
    const std::string range = std::to_string(INT32_MAX);
    const std::size_t x = value.find('x');
    if (x != std::string::npos) {
        const auto w = ParseWholeNumber(std::string_view(value).substr(0, x), 1, INT32_MAX);
        const auto h = ParseWholeNumber(std::string_view(value).substr(x + 1), 1, INT32_MAX);
        if (!w || !h)
            return Refuse(pWhy, QuotedName(value) + " is not N or WxH, whole numbers from 1 to " + range);
        cmd.settings.nWidth = static_cast<std::int32_t>(*w);
        cmd.settings.nHeight = static_cast<std::int32_t>(*h);
        // nSize holds the long side in both forms: 800x600 gives nWidth 800, nHeight 600 and nSize
        // 800.
        cmd.settings.nSize = static_cast<std::int32_t>(std::max(*w, *h));
        cmd.bSizeWxH = true;
    } else {
        const auto n = ParseWholeNumber(value, 1, INT32_MAX);
        if (!n)
            return Refuse(pWhy, QuotedName(value) + " is not a whole number from 1 to " + range);
        cmd.settings.nSize = static_cast<std::int32_t>(*n);
        // Zero means that no separate sides were given, and it also drops those of a stored
        // picture or an earlier WxH. CheckCenterView later fills in N x N.
        cmd.settings.nWidth = 0;
        cmd.settings.nHeight = 0;
        cmd.bSizeWxH = false;
    }
    // The size is now the user's own, so a refusal of it names --size and not the picture.
    cmd.sizeFrom.clear();
    return true;
}

// Whether a PNG count image can hold this many is left to FinishView, as --counts may still
// follow.
bool ApplyIterations(RenderCommand& cmd, const std::string& value, std::string* pWhy) {
    const auto n = ParseWholeNumber(value, 1, kMaxRenderIterations);
    if (!n)
        return Refuse(pWhy, QuotedName(value) + " is not a whole number from 1 to " +
                                std::to_string(kMaxRenderIterations));
    cmd.settings.nIterations = *n;
    return true;
}

// The period starts at 1 because a count is taken modulo it.
bool ApplyColourPeriod(RenderCommand& cmd, const std::string& value, std::string* pWhy) {
    const auto n = ParseWholeNumber(value, 1, INT32_MAX);
    if (!n)
        return Refuse(pWhy,
                      QuotedName(value) + " is not a whole number from 1 to " + std::to_string(INT32_MAX));
    cmd.settings.nColorPeriod = static_cast<std::int32_t>(*n);
    return true;
}

// The names in the message are written out by hand and have to match what ParsePalette accepts.
bool ApplyPalette(RenderCommand& cmd, const std::string& value, std::string* pWhy) {
    const auto p = ParsePalette(value);
    if (!p)
        return Refuse(pWhy,
                      QuotedName(value) +
                          " is not 0 to 7 or one of blue, red, green, blue2, red2, green2, mono, night");
    cmd.settings.nPalette = *p;
    return true;
}

bool ApplyInversion(RenderCommand& cmd, const std::string& value, std::string* pWhy) {
    double ratio = 0.0;
    if (!AfxParseReal(value, &ratio))
        return Refuse(pWhy, QuotedName(value) + " is not a number");
    // The flag and the ratio are set together. Use with a centre is refused later, in
    // CheckCenterView, when the kind of view is settled.
    cmd.settings.bInversion = 1;
    cmd.settings.inversionRatio = ratio;
    return true;
}

// The same limit caps the default band count in ParseRenderCommand.
bool ApplyBands(RenderCommand& cmd, const std::string& value, std::string* pWhy) {
    const auto n = ParseWholeNumber(value, 1, kMaxBands);
    if (!n)
        return Refuse(pWhy,
                      QuotedName(value) + " is not a whole number from 1 to " + std::to_string(kMaxBands));
    cmd.settings.nBands = static_cast<std::int32_t>(*n);
    return true;
}

// Only the factor is bounded here; its product with the size depends on options that may still
// follow.
bool ApplySuperSample(RenderCommand& cmd, const std::string& value, std::string* pWhy) {
    const auto n = ParseWholeNumber(value, 1, kMaxSuperSample);
    if (!n)
        return Refuse(pWhy, QuotedName(value) + " is not a whole number from 1 to " +
                                std::to_string(kMaxSuperSample));
    cmd.settings.nSuperSample = static_cast<std::int32_t>(*n);
    return true;
}

// Reads into locals first, so a file that is refused leaves the command as it was. The output
// names and --quiet lie outside the settings and survive the replacement.
bool ApplyFrom(RenderCommand& cmd, const std::string& value, std::string* pWhy) {
    TextEntries entries;
    std::string why;
    if (!ReadPngTextEntries(value, &entries, &why))
        return Refuse(pWhy, QuotedName(value) + " " + why);
    const std::optional<RenderSettings> stored = SettingsFromText(entries, &why);
    if (!stored)
        return Refuse(pWhy, QuotedName(value) + " " + why);
    cmd.settings = *stored;
    // Both names let later messages blame the picture, until a typed view or size clears them.
    cmd.regionFrom = value;
    cmd.sizeFrom = value;
    // What came before is overridden by the file, a view and a size too.
    cmd.bTypedCenter = false;
    // Without this, --region=... --from=f.png --center=... would be refused as giving two views,
    // although the file has already replaced the region.
    cmd.bTypedRegion = false;
    cmd.bTypedRadius = false;
    cmd.bSizeWxH = false;
    return true;
}

// The handlers of the options without a value.
bool ApplyInvertBrightness(RenderCommand& cmd, const std::string&, std::string*) {
    cmd.settings.bInvertBrightness = 1;
    return true;
}
bool ApplyNoInvertBrightness(RenderCommand& cmd, const std::string&, std::string*) {
    // Writes 0 instead of leaving the field alone, since --from may have brought in a 1.
    cmd.settings.bInvertBrightness = 0;
    return true;
}
bool ApplyReverseOrder(RenderCommand& cmd, const std::string&, std::string*) {
    cmd.settings.bReverseOrder = 1;
    return true;
}
bool ApplyNoReverseOrder(RenderCommand& cmd, const std::string&, std::string*) {
    cmd.settings.bReverseOrder = 0;
    return true;
}
bool ApplyNoInversion(RenderCommand& cmd, const std::string&, std::string*) {
    // Only the flag goes; the ratio stays in the settings.
    cmd.settings.bInversion = 0;
    return true;
}
bool ApplySmooth(RenderCommand& cmd, const std::string&, std::string*) {
    cmd.settings.bSmooth = 1;
    return true;
}
bool ApplyNoSmooth(RenderCommand& cmd, const std::string&, std::string*) {
    cmd.settings.bSmooth = 0;
    return true;
}
bool ApplyQuiet(RenderCommand& cmd, const std::string&, std::string*) {
    // Belongs to the command and not to the settings, so a later --from does not undo it.
    cmd.bQuiet = true;
    return true;
}
bool ApplyHelp(RenderCommand& cmd, const std::string&, std::string*) {
    // Any action but Render makes ParseRenderCommand return at once, so no output file is asked
    // for.
    cmd.action = RenderCommand::Action::Help;
    return true;
}
bool ApplyVersion(RenderCommand& cmd, const std::string&, std::string*) {
    cmd.action = RenderCommand::Action::Version;
    return true;
}

// Each row holds the long name, the letter or 0, the value's name or nullptr for an option without
// one, the help text and the handler. Row order is the order of the help text. The help is broken
// only at its own newlines, so long lines have to be split here.
constexpr RenderOption kOptions[] = {
    {"output", 'o', "FILE",
     "the picture to write (replaced only once it is complete);\n"
     "- writes it to standard output",
     ApplyOutput},
    {"region", 0, "XMIN,YMIN,XMAX,YMAX",
     "the rectangle of the plane, corners in either order (default -2,-2,2,2)", ApplyRegion},
    {"center", 0, "RE,IM",
     "in place of --region: the picture's middle, two decimal numbers of any\n"
     "length (thousands of digits), computed past double precision with\n"
     "--radius; the counts are the same for any --bands and machine",
     ApplyCenter},
    {"radius", 0, "R",
     "with --center: half the picture's shorter side, a decimal number from\n"
     "1e-100000 to 1e100",
     ApplyRadius},
    {"size", 0, "N|WxH",
     "points on the long side, 1 or more (default 1000); with --center, N x N\n"
     "or W x H points, each side 1 to 1048576",
     ApplySize},
    {"iterations", 0, "N",
     "the iterations a point makes at most, 1 to 2147483647 (default 1000);\n"
     "a count is the index of the iteration after which |z|^2 > 10",
     ApplyIterations},
    {"colour-period", 0, "P",
     "counts one run of the colour table spans, 1 to 2147483647 (default 1000):\n"
     "a count takes table entry (count mod P) x 1000 / P",
     ApplyColourPeriod},
    {"palette", 0, "P", "0 to 7 or blue, red, green, blue2, red2, green2, mono, night (default 0)",
     ApplyPalette},
    {"invert-brightness", 0, nullptr, "complement every colour", ApplyInvertBrightness},
    {"reverse-order", 0, nullptr, "run each ramp backwards", ApplyReverseOrder},
    {"inversion", 0, "RATIO",
     "reflect every point in the circle about the region's middle whose squared\n"
     "radius is RATIO times the squared half of the shorter side",
     ApplyInversion},
    {"supersample", 0, "K",
     "each pixel the mean in linear light of K x K points, the picture\n"
     "computed at K times the size (with --center, the same centre and\n"
     "radius at K W x K H points); 1 to 16 (default 1)",
     ApplySuperSample},
    {"smooth", 0, nullptr,
     "colour each escaped point from a continuous escape value, without\n"
     "the steps between counts (with --region or --center)",
     ApplySmooth},
    {"no-invert-brightness", 0, nullptr, "undo --invert-brightness (useful after --from)",
     ApplyNoInvertBrightness},
    {"no-reverse-order", 0, nullptr, "undo --reverse-order", ApplyNoReverseOrder},
    {"no-inversion", 0, nullptr, "undo --inversion", ApplyNoInversion},
    {"no-smooth", 0, nullptr, "undo --smooth", ApplyNoSmooth},
    {"bands", 0, "N",
     "bands of rows, one worker each, 1 to 1024 (default: one per processor);\n"
     "rounding differs from band to band, so a picture depends on the band\n"
     "count: give --bands to get the same picture on every machine; with\n"
     "--center, N threads share the picture and the counts do not depend on N",
     ApplyBands},
    {"from", 0, "FILE.png",
     "the settings stored in a picture this program wrote; options after it\n"
     "override them",
     ApplyFrom},
    {"counts", 0, "FILE.png|FILE.npy",
     "also write the iteration counts, same orientation, 0 where a point never\n"
     "escapes: .png as 16-bit grey (for --iterations up to 65536), .npy as\n"
     "NumPy's array of unsigned 32-bit little-endian numbers (any budget);\n"
     "with --supersample=K, the K x K points of every pixel",
     ApplyCounts},
    {"quiet", 'q', nullptr, "no progress line (it is shown only when stderr is a terminal)", ApplyQuiet},
    {"help", 'h', nullptr, "this text", ApplyHelp},
    {"version", 0, nullptr, "the program's version", ApplyVersion},
};

// 256 lies above every character code, so these values cannot meet a letter or getopt's '?' and
// ':'.
constexpr int kLongOnly = 256; // getopt_long's value of row k without a letter is kLongOnly + k

// Row 0 has a letter and gives 'o'; row 1, region, has none and gives 257. The values follow the
// position, so rows can be moved without renumbering.
int ValueOf(std::size_t k) {
    return kOptions[k].shortName != 0 ? kOptions[k].shortName : kLongOnly + static_cast<int>(k);
}

// The inverse of ValueOf; nullptr when no row has the value, as for an unknown letter.
const RenderOption* RowOf(int value) {
    for (std::size_t k = 0; k < std::size(kOptions); ++k) {
        if (ValueOf(k) == value)
            return &kOptions[k];
    }
    return nullptr;
}

std::string DashedName(const RenderOption& row) {
    return std::string("--") + row.name;
}

// The message for an argument getopt_long did not take: an unknown or ambiguous long name, a value
// given to an option without one, or an unknown letter.
std::string UnknownOption(const char* arg, int nOptOpt) {
    const std::string_view text = arg != nullptr ? arg : "";
    if (text.rfind("--", 0) == 0) {
        // For "--siz=5" the sign is at 5, and 5 - 2 leaves "siz". Without a sign the length is
        // huge and substr cuts it at the end.
        const std::string_view name = text.substr(2, text.find('=') - 2);
        // For a value given to an option that takes none, such as --quiet=1, glibc puts that
        // option's value in optopt; for an unknown or ambiguous long name it puts 0.
        if (const RenderOption* row = nOptOpt != 0 ? RowOf(nOptOpt) : nullptr)
            return DashedName(*row) + ": takes no value";
        // Collects every name that begins with what was typed: --re gives --region and
        // --reverse-order.
        std::string matches;
        for (const RenderOption& row : kOptions) {
            if (std::string_view(row.name).rfind(name, 0) == 0)
                matches += (matches.empty() ? "" : ", ") + DashedName(row);
        }
        const std::string shown = QuotedName(std::string("--") + std::string(name));
        if (!matches.empty())
            return shown + ": ambiguous; it begins " + matches;
        return shown + ": unknown option (see --help)";
    }
    return QuotedName(std::string("-") + static_cast<char>(nOptOpt)) + ": unknown option (see --help)";
}

// getopt_long's two tables, built from the one above.
struct GetoptTables {
    // The entries point at the names in kOptions, which last as long as the program.
    std::vector<option> longs;
    std::string shorts = ":"; // a leading colon: a missing value is told apart from an unknown option
};

// With the present rows shorts becomes ":o:qh", where the colon after o marks a letter that needs
// a value.
GetoptTables MakeGetoptTables() {
    GetoptTables t;
    for (std::size_t k = 0; k < std::size(kOptions); ++k) {
        const RenderOption& row = kOptions[k];
        const int has = row.valueName != nullptr ? required_argument : no_argument;
        // A null flag pointer makes getopt_long return the row's value instead of storing it.
        t.longs.push_back(option{row.name, has, nullptr, ValueOf(k)});
        if (row.shortName != 0) {
            t.shorts.push_back(row.shortName);
            if (has == required_argument)
                t.shorts.push_back(':');
        }
    }
    // getopt_long finds the end of the array by this zeroed entry.
    t.longs.push_back(option{nullptr, 0, nullptr, 0});
    return t;
}

// Where a refusal of the view points: the option typed, or the picture it was read from.
std::string ViewSource(const RenderCommand& cmd, bool bTyped, const char* option) {
    return bTyped || cmd.sizeFrom.empty() ? std::string(option) + ": "
                                          : "--from: the view stored in " + QuotedName(cmd.sizeFrom) + ": ";
}

// A picture given by its centre: a radius, no inversion, a size the engine takes, and a view it
// can compute (each number within its limits).
bool CheckCenterView(RenderCommand& cmd, std::string* pError) {
    RenderSettings& s = cmd.settings;
    if (s.radius.empty()) {
        *pError = "--center: needs --radius=R too, half the picture's shorter side";
        return false;
    }
    // The inversion may come from a picture read by --from, hence the hint in the message.
    if (s.bInversion != 0) {
        *pError = "--inversion: reflects the points of a region; it cannot be used with --center"
                  " (--no-inversion undoes a stored one)";
        return false;
    }
    // --size=N means a square here. This has to precede the limit test and DeepViewOf, which need
    // the real sides.
    if (s.nWidth == 0) {
        s.nWidth = s.nSize;
        s.nHeight = s.nSize;
    }
    if (s.nWidth > kDeepMaxSide || s.nHeight > kDeepMaxSide) {
        *pError = ViewSource(cmd, cmd.sizeFrom.empty(), "--size") + "with --center each side is 1 to " +
                  std::to_string(kDeepMaxSide) + " points, not " + std::to_string(s.nWidth) + " x " +
                  std::to_string(s.nHeight);
        return false;
    }
    if (const std::optional<std::string> reason = CheckDeepView(DeepViewOf(s))) {
        // The option to blame is picked by how the reason begins. If CheckDeepView's wording
        // changes, this prefix must change with it, or radius errors are put on --center.
        const bool bRadius = reason->rfind("the radius", 0) == 0;
        *pError = ViewSource(cmd, bRadius ? cmd.bTypedRadius : cmd.bTypedCenter,
                             bRadius ? "--radius" : "--center") +
                  *reason;
        return false;
    }
    return true;
}

// How the view is given: by a centre or by a region, never both on one command line, and the
// options that belong to the other kind refused.
bool FinishView(RenderCommand& cmd, std::string* pError) {
    RenderSettings& s = cmd.settings;
    // Looks at what was typed, not at what is stored, so --region after --from of a centred
    // picture is accepted.
    if (cmd.bTypedCenter && cmd.bTypedRegion) {
        *pError = "--center: cannot be given with --region, which gives the view too; give one of them";
        return false;
    }
    if (s.HasCenter() && !CheckCenterView(cmd, pError))
        return false;
    if (!s.HasCenter()) {
        // ApplyRegion has cleared the radius text by now if a region followed it, so the flag is
        // what still shows that one was typed.
        if (cmd.bTypedRadius) {
            *pError = "--radius: is given with --center only; a region's picture has its corners";
            return false;
        }
        if (cmd.bSizeWxH) {
            *pError = "--size: WxH is given with --center only; with a region, N is the long side's points";
            return false;
        }
        // Clears sides that a stored picture may have brought; a region's picture takes its shape
        // from the corners and N.
        s.nWidth = 0;
        s.nHeight = 0;
    }
    // Counts are iteration indexes from 0, so 65536 iterations reach 65535 at most, the largest
    // 16-bit value; 65537 are refused.
    constexpr std::int64_t kMaxPngCount = 65536;
    if (CountsFormatOf(cmd.countsOutput) == CountsFormat::Png && s.nIterations > kMaxPngCount) {
        *pError = "--counts: a 16-bit PNG holds counts up to 65535, too few for --iterations=" +
                  std::to_string(s.nIterations) + "; name a .npy file";
        return false;
    }
    return true;
}

// The checks that need every option: an output is named, and the region gives a picture.
bool CheckWhole(const RenderCommand& cmd, std::string* pError) {
    if (cmd.output.empty()) {
        *pError = "-o: no output file given (quadralume-render [OPTIONS] -o FILE.png)";
        return false;
    }
    const RenderSettings& s = cmd.settings;
    if (s.HasCenter()) {
        // The grid is the same view at K W x K H points, each side within the deep engine's limit.
        const std::int64_t K = s.nSuperSample;
        if (K * s.nWidth <= kDeepMaxSide && K * s.nHeight <= kDeepMaxSide)
            return true;
        *pError = "--supersample: " + std::to_string(K) + " times --size=" + std::to_string(s.nWidth) + "x" +
                  std::to_string(s.nHeight) + " is more than " + std::to_string(kDeepMaxSide) +
                  " points on a side of the grid";
        return false;
    }
    // Widened before multiplying, as the product can pass 32 bits: 2 x 1000000000 is accepted, 3 x
    // 1000000000 is refused.
    if (static_cast<std::int64_t>(s.nSuperSample) * s.nSize > INT32_MAX) {
        *pError = "--supersample: " + std::to_string(s.nSuperSample) +
                  " times --size=" + std::to_string(s.nSize) + " is more than " + std::to_string(INT32_MAX) +
                  " points on the long side";
        return false;
    }
    // Even a valid region can fail here, when it is so long and thin that its short side gets less
    // than one point.
    const CountImageSize size = PictureSizeFor(s);
    if (size.width >= 1 && size.height >= 1)
        return true;
    // regionFrom is non-empty only while the region in force is the stored one, so the message
    // names the place the user has to change.
    const std::string where = cmd.regionFrom.empty() ? "--region" : "--from";
    const std::string stored = cmd.regionFrom.empty() ? "" : " stored in " + QuotedName(cmd.regionFrom);
    // Exact comparison is meant: corners typed as different numbers, such as 1 and
    // 1.00000000000000000001, can become the same double.
    const bool bFlatX = s.region.xMin == s.region.xMax;
    // Told apart from the case below because no larger --size helps a region without width or
    // height. If both are missing, x is reported.
    if (bFlatX || s.region.yMin == s.region.yMax) {
        const std::string axis = bFlatX ? "x" : "y";
        // The names of the stored texts are shown only when the region came from a picture.
        const std::string keys =
            bFlatX ? " (quadralume-xmin, quadralume-xmax)" : " (quadralume-ymin, quadralume-ymax)";
        *pError = where + ": the region" + stored + (stored.empty() ? "" : keys) + " has corners whose " +
                  axis + " coordinates are equal as doubles (" +
                  RealToText(bFlatX ? s.region.xMin : s.region.yMin) + "), so it has no " +
                  (bFlatX ? "width" : "height");
    } else {
        *pError = where + ": the region" + stored + " gives a picture of " + std::to_string(size.width) +
                  " x " + std::to_string(size.height) + " points at --size=" + std::to_string(s.nSize) +
                  (s.nSuperSample != 1 ? " --supersample=" + std::to_string(s.nSuperSample) : "") +
                  "; both sides need at least one (a larger --size gives more)";
    }
    return false;
}

} // namespace

// The view stays valid for the whole run, as the table is static.
std::span<const RenderOption> RenderOptionTable() {
    return kOptions;
}

// Gives a complete command, or nullopt with a reason that names the argument at fault. Reading
// stops at the first refusal, so one fault is reported at a time.
std::optional<RenderCommand> ParseRenderCommand(const std::vector<std::string>& args,
                                                std::int32_t nDefaultBands, std::string* pError) {
    RenderCommand cmd;
    // Brought into range and not refused, since it comes from the machine: 0 becomes 1, and
    // anything above kMaxBands becomes kMaxBands. Set first, so that --bands or --from can replace
    // it.
    cmd.settings.nBands = nDefaultBands < 1 ? 1 : (nDefaultBands > kMaxBands ? kMaxBands : nDefaultBands);
    // getopt_long skips the first word as the program's name, so one is put in front.
    std::vector<std::string> words = {"quadralume-render"};
    words.insert(words.end(), args.begin(), args.end());
    // These pointers lead into words, which must not grow or change from here on. They are not
    // const because getopt_long takes main's kind of argv and may reorder it.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());
    const GetoptTables tables = MakeGetoptTables();
    // 0 makes glibc start afresh, as each call must; its own messages are replaced by ours.
    optind = 0;
    // getopt_long keeps its place in global variables, so two of these calls must not overlap.
    opterr = 0;
    for (;;) {
        const int c = getopt_long(argc, argv.data(), tables.shorts.c_str(), tables.longs.data(), nullptr);
        // Reached at the end or after "--". By then glibc has moved words that are not options
        // behind the others, where optind finds them.
        if (c == -1)
            break;
        if (c == '?') {
            *pError = UnknownOption(optind >= 1 && optind <= argc ? argv[optind - 1] : nullptr, optopt);
            return std::nullopt;
        }
        // With a missing value c is ':' and optopt tells which option it was. Every other value
        // here came from ValueOf, so a row is found.
        const RenderOption* row = RowOf(c == ':' ? optopt : c);
        if (c == ':') {
            *pError = DashedName(*row) + ": needs a value";
            return std::nullopt;
        }
        std::string why;
        // optarg is null for an option without a value, and a std::string must not be built from
        // null.
        if (!row->apply(cmd, optarg != nullptr ? std::string(optarg) : std::string(), &why)) {
            *pError = DashedName(*row) + ": " + why;
            return std::nullopt;
        }
        // Words after --help or --version are not looked at, but a bad option before them is still
        // refused.
        if (cmd.action != RenderCommand::Action::Render)
            return cmd;
    }
    if (optind < argc) {
        *pError = QuotedName(argv[optind]) + ": unexpected argument; the picture is named with -o FILE.png";
        return std::nullopt;
    }
    if (!CheckWhole(cmd, pError) || !FinishView(cmd, pError))
        return std::nullopt;
    return cmd;
}

std::string RenderHelpText() {
    std::string text = "Usage: quadralume-render [OPTIONS] -o FILE.png\n"
                       "Writes the escape-time picture of z <- z^2 + c that Quadralume's window shows, as an "
                       "8-bit RGB PNG.\n\n";
    // The column where every help text starts, on first and continued lines alike.
    constexpr std::size_t kHelpColumn = 26;
    for (const RenderOption& row : kOptions) {
        // Both forms are six characters wide, so the long names line up with or without a letter.
        std::string head =
            row.shortName != 0 ? std::string("  -") + row.shortName + ", " : std::string("      ");
        head += DashedName(row);
        if (row.valueName != nullptr)
            head += std::string("=") + row.valueName;
        // "  -o, --output=FILE" has 19 characters and gets 7 blanks. A head of 26 or more puts its
        // help on the next line, so at least one blank always separates the two.
        head += head.size() < kHelpColumn ? std::string(kHelpColumn - head.size(), ' ')
                                          : "\n" + std::string(kHelpColumn, ' ');
        text += head;
        // Copied by character so that each newline in the help is followed by the indent.
        for (const char* p = row.help; *p != '\0'; ++p) {
            text.push_back(*p);
            if (*p == '\n')
                text.append(kHelpColumn, ' ');
        }
        text.push_back('\n');
    }
    text += "\nA long option may be shortened while it stays unique, and -- ends the options.\n"
            "Numbers are read with \".\" as the decimal point; inf, nan and hexadecimal are refused.\n"
            "Exit status: 0 done, 1 a file could not be written or memory or threads were short,\n"
            "2 a bad option, 128 + the signal's number when interrupted.\n";
    return text;
}
