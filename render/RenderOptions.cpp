// Reading quadralume-render's options; every value is checked before anything is computed.
#include "render/RenderOptions.h"

#include "platform/RealText.h"
#include "render/PngFile.h"

#include <climits>
#include <filesystem>
#include <string_view>

#ifndef QUADRALUME_VERSION
#define QUADRALUME_VERSION "0"
#endif

namespace {

// An option's value, from "--name=value" or from the argument after "--name".
struct OptionCursor {
    const std::vector<std::string>& args;
    std::size_t i = 0;
    std::string name;
    std::optional<std::string> inlineValue;
};

bool ParseRegion(std::string_view text, PlaneRegion* pRegion) {
    double v[4] = {};
    std::size_t start = 0;
    for (int k = 0; k < 4; ++k) {
        const std::size_t comma = text.find(',', start);
        const bool last = k == 3;
        if (last != (comma == std::string_view::npos))
            return false;
        const std::string_view part = text.substr(start, last ? std::string_view::npos : comma - start);
        if (!AfxParseReal(part, &v[k]))
            return false;
        start = comma + 1;
    }
    *pRegion = SortedRegion(v[0], v[1], v[2], v[3]);
    return true;
}

std::string Quoted(std::string_view s) {
    std::string quoted;
    quoted.reserve(s.size() + 2);
    quoted.push_back('\'');
    quoted.append(s);
    quoted.push_back('\'');
    return quoted;
}

} // namespace

std::optional<RenderCommand> ParseRenderCommand(const std::vector<std::string>& args,
                                                std::int32_t nDefaultBands, std::string* pError) {
    RenderCommand cmd;
    cmd.settings.nBands = nDefaultBands < 1 ? 1 : (nDefaultBands > kMaxBands ? kMaxBands : nDefaultBands);
    const auto fail = [&](const std::string& option,
                          const std::string& what) -> std::optional<RenderCommand> {
        *pError = option + ": " + what;
        return std::nullopt;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string name = arg;
        std::optional<std::string> value;
        if (arg.rfind("--", 0) == 0) {
            const std::size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
            }
        } else if (arg.rfind("-o", 0) == 0 && arg.size() > 2) {
            name = "-o";
            value = arg.substr(2);
        }
        static const std::string_view kFlags[] = {"--help",
                                                  "-h",
                                                  "--version",
                                                  "-q",
                                                  "--quiet",
                                                  "--invert-brightness",
                                                  "--no-invert-brightness",
                                                  "--reverse-order",
                                                  "--no-reverse-order",
                                                  "--no-inversion"};
        for (const std::string_view f : kFlags) {
            if (value && name == f)
                return fail(name, "takes no value");
        }
        // The value of an option that takes one; false when it is missing (the error is set).
        const auto take = [&](std::string* pValue) {
            if (value) {
                *pValue = *value;
                return true;
            }
            if (i + 1 >= args.size()) {
                *pError = name + ": needs a value";
                return false;
            }
            *pValue = args[++i];
            return true;
        };

        if (name == "--help" || name == "-h") {
            cmd.action = RenderCommand::Action::Help;
            return cmd;
        }
        if (name == "--version") {
            cmd.action = RenderCommand::Action::Version;
            return cmd;
        }
        if (name == "-q" || name == "--quiet") {
            cmd.bQuiet = true;
        } else if (name == "--invert-brightness" || name == "--no-invert-brightness") {
            cmd.settings.bInvertBrightness = name == "--invert-brightness" ? 1 : 0;
        } else if (name == "--reverse-order" || name == "--no-reverse-order") {
            cmd.settings.bReverseOrder = name == "--reverse-order" ? 1 : 0;
        } else if (name == "--no-inversion") {
            cmd.settings.bInversion = 0;
        } else if (name == "-o" || name == "--output" || name == "--counts" || name == "--from" ||
                   name == "--region" || name == "--size" || name == "--palette" || name == "--inversion" ||
                   name == "--bands") {
            std::string v;
            if (!take(&v))
                return std::nullopt;
            if (name == "-o" || name == "--output" || name == "--counts") {
                if (v.empty())
                    return fail(name, "the file name is empty");
                (name == "--counts" ? cmd.countsOutput : cmd.output) = v;
            } else if (name == "--from") {
                TextEntries entries;
                std::string why;
                if (!ReadPngTextEntries(v, &entries, &why))
                    return fail(name, Quoted(v) + " " + why);
                const std::optional<RenderSettings> stored = SettingsFromText(entries, &why);
                if (!stored)
                    return fail(name, Quoted(v) + " " + why);
                cmd.settings = *stored;
            } else if (name == "--region") {
                if (!ParseRegion(v, &cmd.settings.region))
                    return fail(name, Quoted(v) + " is not four numbers XMIN,YMIN,XMAX,YMAX");
            } else if (name == "--size") {
                const auto n = ParseWholeNumber(v, 1, INT32_MAX);
                if (!n)
                    return fail(name,
                                Quoted(v) + " is not a whole number from 1 to " + std::to_string(INT32_MAX));
                cmd.settings.nSize = static_cast<std::int32_t>(*n);
            } else if (name == "--palette") {
                const auto p = ParsePalette(v);
                if (!p)
                    return fail(
                        name,
                        Quoted(v) +
                            " is not 0 to 7 or one of blue, red, green, blue2, red2, green2, mono, night");
                cmd.settings.nPalette = *p;
            } else if (name == "--inversion") {
                double ratio = 0.0;
                if (!AfxParseReal(v, &ratio))
                    return fail(name, Quoted(v) + " is not a number");
                cmd.settings.bInversion = 1;
                cmd.settings.inversionRatio = ratio;
            } else {
                const auto n = ParseWholeNumber(v, 1, kMaxBands);
                if (!n)
                    return fail(name,
                                Quoted(v) + " is not a whole number from 1 to " + std::to_string(kMaxBands));
                cmd.settings.nBands = static_cast<std::int32_t>(*n);
            }
        } else if (arg.rfind("-", 0) == 0 && arg != "-") {
            return fail(name, "unknown option (see --help)");
        } else {
            return fail(Quoted(arg), "unexpected argument; the picture is named with -o FILE.png");
        }
    }

    if (cmd.output.empty())
        return fail("-o", "no output file given (quadralume-render [OPTIONS] -o FILE.png)");
    std::error_code ec;
    if (!cmd.countsOutput.empty() && std::filesystem::weakly_canonical(cmd.output, ec) ==
                                         std::filesystem::weakly_canonical(cmd.countsOutput, ec))
        return fail("--counts", "names the same file as -o");
    const CountImageSize size = CountImageSizeFor(cmd.settings.region, cmd.settings.nSize);
    if (size.width < 1 || size.height < 1)
        return fail("--region", "the region gives a picture of " + std::to_string(size.width) + " x " +
                                    std::to_string(size.height) + " points at --size=" +
                                    std::to_string(cmd.settings.nSize) + "; both sides need at least one");
    return cmd;
}

std::string RenderVersionText() {
    return std::string("quadralume-render ") + QUADRALUME_VERSION + "\n";
}

std::string RenderHelpText() {
    return R"(Usage: quadralume-render [OPTIONS] -o FILE.png
Writes the escape-time picture of z <- z^2 + c that Quadralume's window shows, as an 8-bit RGB PNG.

  -o, --output=FILE       the picture to write (replaced only once it is complete)
  --region=XMIN,YMIN,XMAX,YMAX
                          the rectangle of the plane, corners in either order (default -2,-2,2,2)
  --size=N                points on the long side, 1 or more (default 1000)
  --palette=P             0 to 7 or blue, red, green, blue2, red2, green2, mono, night (default 0)
  --invert-brightness     complement every colour
  --reverse-order         run each ramp backwards
  --inversion=RATIO       reflect every point in the circle about the region's middle whose squared
                          radius is RATIO times the squared half of the shorter side
  --no-invert-brightness, --no-reverse-order, --no-inversion
                          undo the three above (useful after --from)
  --bands=N               bands of rows, one worker each, 1 to 1024 (default: one per processor);
                          rounding differs from band to band, so a picture depends on the band
                          count: give --bands to get the same picture on every machine
  --from=FILE.png         the settings stored in a picture this program wrote; options after it
                          override them
  --counts=FILE.png       also write the iteration counts as a 16-bit grey PNG, same orientation
  -q, --quiet             no progress line (it is shown only when stderr is a terminal)
  -h, --help              this text
  --version               the program's version

Numbers are read with "." as the decimal point; inf, nan and hexadecimal are refused.
Exit status: 0 done, 1 a file could not be written or memory was short, 2 a bad option,
128 + the signal's number when interrupted.
)";
}
