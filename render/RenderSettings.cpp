// The text form of a picture's settings: its keys, and reading them back as strictly as options.
#include "render/RenderSettings.h"

#include "platform/RealText.h"
#include "render/MessageText.h"

#include <array>
#include <charconv>
#include <map>

#ifndef QUADRALUME_VERSION
#define QUADRALUME_VERSION "0"
#endif

namespace {

constexpr std::array<std::string_view, 8> kPaletteNames = {"blue", "red",    "green", "blue2",
                                                           "red2", "green2", "mono",  "night"};

constexpr std::string_view kKeyXMin = "quadralume-xmin";
constexpr std::string_view kKeyYMin = "quadralume-ymin";
constexpr std::string_view kKeyXMax = "quadralume-xmax";
constexpr std::string_view kKeyYMax = "quadralume-ymax";
constexpr std::string_view kKeySize = "quadralume-size";
constexpr std::string_view kKeyPalette = "quadralume-palette";
constexpr std::string_view kKeyInvertBrightness = "quadralume-invert-brightness";
constexpr std::string_view kKeyReverseOrder = "quadralume-reverse-order";
constexpr std::string_view kKeyInversion = "quadralume-inversion";
constexpr std::string_view kKeyBands = "quadralume-bands";
constexpr std::string_view kKeyVersion = "quadralume-version";
constexpr std::string_view kKeySuperSample = "quadralume-supersample";
constexpr std::string_view kKeySmooth = "quadralume-smooth";

} // namespace

std::string RealToText(double value) {
    std::array<char, 64> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 17);
    return std::string(buffer.data(), result.ptr);
}

std::optional<std::int64_t> ParseWholeNumber(std::string_view text, std::int64_t lo, std::int64_t hi) {
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < lo || value > hi)
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> ParsePalette(std::string_view text) {
    for (std::size_t i = 0; i < kPaletteNames.size(); ++i) {
        if (text == kPaletteNames[i])
            return static_cast<std::int32_t>(i);
    }
    if (const auto n = ParseWholeNumber(text, 0, static_cast<std::int64_t>(kPaletteNames.size()) - 1))
        return static_cast<std::int32_t>(*n);
    return std::nullopt;
}

std::string_view PaletteName(std::int32_t palette) {
    if (palette < 0 || palette >= static_cast<std::int32_t>(kPaletteNames.size()))
        return "?";
    return kPaletteNames[static_cast<std::size_t>(palette)];
}

TextEntries SettingsToText(const RenderSettings& s) {
    TextEntries entries;
    const auto add = [&](std::string_view key, std::string value) {
        entries.emplace_back(key, std::move(value));
    };
    add(kKeyXMin, RealToText(s.region.xMin));
    add(kKeyYMin, RealToText(s.region.yMin));
    add(kKeyXMax, RealToText(s.region.xMax));
    add(kKeyYMax, RealToText(s.region.yMax));
    add(kKeySize, std::to_string(s.nSize));
    add(kKeyPalette, std::string(PaletteName(s.nPalette)));
    add(kKeyInvertBrightness, s.bInvertBrightness != 0 ? "1" : "0");
    add(kKeyReverseOrder, s.bReverseOrder != 0 ? "1" : "0");
    add(kKeyInversion, s.bInversion != 0 ? RealToText(s.inversionRatio) : "off");
    add(kKeyBands, std::to_string(s.nBands));
    if (s.nSuperSample != 1)
        add(kKeySuperSample, std::to_string(s.nSuperSample));
    if (s.bSmooth != 0)
        add(kKeySmooth, "1");
    add(kKeyVersion, QUADRALUME_VERSION);
    return entries;
}

std::optional<RenderSettings> SettingsFromText(const TextEntries& entries, std::string* pError) {
    std::map<std::string, std::string, std::less<>> values;
    for (const auto& [key, value] : entries) {
        if (key.rfind("quadralume-", 0) != 0)
            continue;
        if (!values.emplace(key, value).second) {
            *pError = "holds the setting " + key + " twice";
            return std::nullopt;
        }
    }
    std::string bad;
    const auto text = [&](std::string_view key) -> std::string_view {
        const auto it = values.find(key);
        if (it == values.end()) {
            if (bad.empty())
                bad = "holds no setting " + std::string(key) + " (not a picture of quadralume-render?)";
            return {};
        }
        return it->second;
    };
    const auto real = [&](std::string_view key) {
        double value = 0.0;
        const std::string_view t = text(key);
        if (bad.empty() && !AfxParseReal(t, &value))
            bad = "holds the setting " + std::string(key) + " = " + QuotedName(t) + ", which is not a number";
        return value;
    };
    const auto whole = [&](std::string_view key, std::int64_t lo, std::int64_t hi) {
        const std::string_view t = text(key);
        const auto n = ParseWholeNumber(t, lo, hi);
        if (bad.empty() && !n)
            bad = "holds the setting " + std::string(key) + " = " + QuotedName(t) +
                  ", which is not a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
        return n.value_or(lo);
    };

    RenderSettings s;
    const double x1 = real(kKeyXMin);
    const double y1 = real(kKeyYMin);
    const double x2 = real(kKeyXMax);
    const double y2 = real(kKeyYMax);
    s.region = SortedRegion(x1, y1, x2, y2);
    s.nSize = static_cast<std::int32_t>(whole(kKeySize, 1, INT32_MAX));
    const std::string_view palette = text(kKeyPalette);
    if (const auto p = ParsePalette(palette))
        s.nPalette = *p;
    else if (bad.empty())
        bad = "holds the setting " + std::string(kKeyPalette) + " = " + QuotedName(palette) +
              ", which is not a palette";
    s.bInvertBrightness = static_cast<int>(whole(kKeyInvertBrightness, 0, 1));
    s.bReverseOrder = static_cast<int>(whole(kKeyReverseOrder, 0, 1));
    const std::string_view inversion = text(kKeyInversion);
    if (inversion != "off") {
        s.bInversion = 1;
        s.inversionRatio = real(kKeyInversion);
    }
    s.nBands = static_cast<std::int32_t>(whole(kKeyBands, 1, kMaxBands));
    // Written only when not the default, so a missing one is the default.
    if (values.contains(kKeySuperSample))
        s.nSuperSample = static_cast<std::int32_t>(whole(kKeySuperSample, 1, kMaxSuperSample));
    if (values.contains(kKeySmooth))
        s.bSmooth = static_cast<int>(whole(kKeySmooth, 0, 1));
    if (!bad.empty()) {
        *pError = bad;
        return std::nullopt;
    }
    return s;
}
