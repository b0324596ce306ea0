// The text form of a picture's settings: its keys, and reading them back as strictly as options.
#include "render/RenderSettings.h"

#include "platform/RealText.h"
#include "render/MessageText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>

#ifndef QUADRALUME_VERSION
// Used when the build defines no version of its own; the version entry of every picture then holds
// "0".
#define QUADRALUME_VERSION "0"
#endif

namespace {

// A name's place in the array is its palette number: "green" stands at 2, so ParsePalette turns it
// into 2 and PaletteName turns 2 back into "green". Moving a name changes which number an already
// stored name is read as.
constexpr std::array<std::string_view, 8> kPaletteNames = {"blue", "red",    "green", "blue2",
                                                           "red2", "green2", "mono",  "night"};

// Every key starts with "quadralume-", the prefix by which SettingsFromText tells settings from a
// picture's other texts. The spelling is part of the stored form: a changed key no longer matches
// pictures that carry the old one.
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
constexpr std::string_view kKeyIterations = "quadralume-iterations";
constexpr std::string_view kKeyColorPeriod = "quadralume-colour-period";
constexpr std::string_view kKeyCenterRe = "quadralume-center-re";
constexpr std::string_view kKeyCenterIm = "quadralume-center-im";
constexpr std::string_view kKeyRadius = "quadralume-radius";
constexpr std::string_view kKeyWidth = "quadralume-width";
constexpr std::string_view kKeyHeight = "quadralume-height";

} // namespace

std::string RealToText(double value) {
    std::array<char, 64> buffer{};
    // to_chars ignores the locale, so the decimal sign is always a point. 17 significant digits
    // are enough for any double to read back unchanged; 0.1 comes out as "0.10000000000000001".
    // The longest result, a sign, 17 digits, a point and an exponent such as e-308, takes 24
    // characters, so the buffer cannot run out.
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 17);
    return std::string(buffer.data(), result.ptr);
}

std::optional<std::int64_t> ParseWholeNumber(std::string_view text, std::int64_t lo, std::int64_t hi) {
    // 18 digits give at most 999999999999999999, below the 64-bit limit of about 9.22e18, so the
    // sum below cannot overflow. Leading zeros count towards the 18.
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        // Signs and spaces are refused as well, so a negative number can never be read; "007"
        // passes and gives 7.
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < lo || value > hi)
        return std::nullopt;
    return value;
}

// Names are tried first and must match exactly, case included; then the text is read as a number.
// "green" and "2" both give 2, while "Green" and "8" give nothing.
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
    // An out-of-range number gives "?", which ParsePalette refuses, so a picture stored with it
    // does not read back.
    if (palette < 0 || palette >= static_cast<std::int32_t>(kPaletteNames.size()))
        return "?";
    return kPaletteNames[static_cast<std::size_t>(palette)];
}

TextEntries SettingsToText(const RenderSettings& s) {
    TextEntries entries;
    const auto add = [&](std::string_view key, std::string value) {
        entries.emplace_back(key, std::move(value));
    };
    if (s.HasCenter()) {
        // The centre and radius go in as the texts they are: through a double they would be cut to
        // about 17 digits, too few for a deep view.
        add(kKeyCenterRe, s.centerRe);
        add(kKeyCenterIm, s.centerIm);
        add(kKeyRadius, s.radius);
        add(kKeyWidth, std::to_string(s.nWidth));
        add(kKeyHeight, std::to_string(s.nHeight));
    } else {
        add(kKeyXMin, RealToText(s.region.xMin));
        add(kKeyYMin, RealToText(s.region.yMin));
        add(kKeyXMax, RealToText(s.region.xMax));
        add(kKeyYMax, RealToText(s.region.yMax));
        add(kKeySize, std::to_string(s.nSize));
    }
    add(kKeyPalette, std::string(PaletteName(s.nPalette)));
    add(kKeyInvertBrightness, s.bInvertBrightness != 0 ? "1" : "0");
    add(kKeyReverseOrder, s.bReverseOrder != 0 ? "1" : "0");
    // One entry holds both the flag and the ratio: "off", or the ratio itself. A centre's picture
    // has no such entry, and ReadView does not ask for one there.
    if (!s.HasCenter())
        add(kKeyInversion, s.bInversion != 0 ? RealToText(s.inversionRatio) : "off");
    add(kKeyBands, std::to_string(s.nBands));
    // A picture made before these settings existed has neither; its entries stay as they were.
    if (s.HasCenter() || s.nIterations != kMaxIterations || s.nColorPeriod != kDefaultColorPeriod) {
        // The two go in together even when only one differs from its default.
        add(kKeyIterations, std::to_string(s.nIterations));
        add(kKeyColorPeriod, std::to_string(s.nColorPeriod));
    }
    // Left out at 1, which is also the value a fresh RenderSettings holds, so the reader needs no
    // entry to restore it.
    if (s.nSuperSample != 1)
        add(kKeySuperSample, std::to_string(s.nSuperSample));
    if (s.bSmooth != 0)
        add(kKeySmooth, "1");
    // Stored for information: SettingsFromText neither requires it nor compares it with the
    // running program.
    add(kKeyVersion, QUADRALUME_VERSION);
    return entries;
}

namespace {

// The stored entries by key, read one setting at a time; the first fault found is kept.
class StoredSettings {
public:
    explicit StoredSettings(std::map<std::string, std::string, std::less<>> values)
        : m_values(std::move(values)) {}

    // The map's transparent std::less<> lets find take the string_view directly, without building
    // a string for each lookup.
    bool Has(std::string_view key) const { return m_values.find(key) != m_values.end(); }

    // The view points into m_values, which does not change after construction, so it lasts as long
    // as this object. A missing key is blamed and gives an empty view; a key stored with an empty
    // value gives the same view without blame.
    std::string_view Text(std::string_view key) {
        const auto it = m_values.find(key);
        if (it == m_values.end()) {
            Blame("holds no setting " + std::string(key) + " (not a picture of quadralume-render?)");
            return {};
        }
        return it->second;
    }

    double Real(std::string_view key) {
        double value = 0.0;
        const std::string_view t = Text(key);
        // Once a fault is known the text is not parsed at all, since a missing key has already
        // been blamed by Text. The number returned then means nothing, and SettingsFromText throws
        // it away.
        if (m_bad.empty() && !AfxParseReal(t, &value))
            Blame("holds the setting " + std::string(key) + " = " + QuotedName(t) +
                  ", which is not a number");
        return value;
    }

    std::int64_t Whole(std::string_view key, std::int64_t lo, std::int64_t hi) {
        const std::string_view t = Text(key);
        const auto n = ParseWholeNumber(t, lo, hi);
        if (m_bad.empty() && !n)
            Blame("holds the setting " + std::string(key) + " = " + QuotedName(t) +
                  ", which is not a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
        // After a fault lo stands in, so the result stays within lo to hi and the callers' casts
        // to 32 bits hold their value.
        return n.value_or(lo);
    }

    // A text that must not be empty; whether it is a number is for the view's own check.
    std::string Decimal(std::string_view key) {
        const std::string_view t = Text(key);
        if (m_bad.empty() && t.empty())
            Blame("holds the setting " + std::string(key) + " = '', which is not a decimal number");
        return std::string(t);
    }

    // Later faults often follow from the first, so only the first is kept. The order in which
    // settings are read therefore decides which one the user is told about.
    void Blame(const std::string& why) {
        if (m_bad.empty())
            m_bad = why;
    }
    const std::string& Bad() const { return m_bad; }

private:
    std::map<std::string, std::string, std::less<>> m_values;
    std::string m_bad;
};

// Where the picture lies: its centre, radius and size, or its region and size.
void ReadView(StoredSettings& stored, RenderSettings& s) {
    // The real part of the centre alone decides which form is read; with it present, the other
    // four centre entries are required and the region's are not looked at.
    if (stored.Has(kKeyCenterRe)) {
        s.centerRe = stored.Decimal(kKeyCenterRe);
        s.centerIm = stored.Decimal(kKeyCenterIm);
        s.radius = stored.Decimal(kKeyRadius);
        s.nWidth = static_cast<std::int32_t>(stored.Whole(kKeyWidth, 1, INT32_MAX));
        s.nHeight = static_cast<std::int32_t>(stored.Whole(kKeyHeight, 1, INT32_MAX));
        // nSize is the long side in both forms: 1920 x 1080 gives 1920.
        s.nSize = std::max(s.nWidth, s.nHeight);
        return;
    }
    // Read in separate statements because the order of evaluating function arguments is not fixed;
    // this way the first fault reported is always the same.
    const double x1 = stored.Real(kKeyXMin);
    const double y1 = stored.Real(kKeyYMin);
    const double x2 = stored.Real(kKeyXMax);
    const double y2 = stored.Real(kKeyYMax);
    s.region = SortedRegion(x1, y1, x2, y2);
    s.nSize = static_cast<std::int32_t>(stored.Whole(kKeySize, 1, INT32_MAX));
    const std::string_view inversion = stored.Text(kKeyInversion);
    // A missing entry also lands here, as an empty text, but Text has blamed it by then and the
    // settings are never returned.
    if (inversion != "off") {
        s.bInversion = 1;
        s.inversionRatio = stored.Real(kKeyInversion);
    }
}

} // namespace

// Gathers the prefixed entries into a map, reads them one by one through StoredSettings, and looks
// for a fault once at the end. *pError is written only when nothing is returned.
std::optional<RenderSettings> SettingsFromText(const TextEntries& entries, std::string* pError) {
    std::map<std::string, std::string, std::less<>> values;
    for (const auto& [key, value] : entries) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. Texts such as "Software" are passed over; an unknown key with the prefix is kept
        // but never asked for.
        if (key.rfind("quadralume-", 0) != 0)
            continue;
        // emplace leaves an existing key alone and reports false, so a repeated setting is an
        // error even when both values agree.
        if (!values.emplace(key, value).second) {
            *pError = "holds the setting " + key + " twice";
            return std::nullopt;
        }
    }
    StoredSettings stored(std::move(values));
    RenderSettings s;
    // Must come before the iterations and colour period: s.HasCenter() below depends on the
    // centerRe filled in here.
    ReadView(stored, s);
    const std::string_view palette = stored.Text(kKeyPalette);
    // If the entry is missing, Text has already blamed it and the empty text fails here too; the
    // second Blame then changes nothing.
    if (const auto p = ParsePalette(palette))
        s.nPalette = *p;
    else
        stored.Blame("holds the setting " + std::string(kKeyPalette) + " = " + QuotedName(palette) +
                     ", which is not a palette");
    s.bInvertBrightness = static_cast<int>(stored.Whole(kKeyInvertBrightness, 0, 1));
    s.bReverseOrder = static_cast<int>(stored.Whole(kKeyReverseOrder, 0, 1));
    s.nBands = static_cast<std::int32_t>(stored.Whole(kKeyBands, 1, kMaxBands));
    // A centre's picture always stores both; a region's only when they are not the defaults.
    if (s.HasCenter() || stored.Has(kKeyIterations))
        s.nIterations = stored.Whole(kKeyIterations, 1, kMaxRenderIterations);
    // Tested apart from the iterations, so a region's picture that holds just one of the two is
    // accepted and the other keeps its default.
    if (s.HasCenter() || stored.Has(kKeyColorPeriod))
        s.nColorPeriod = static_cast<std::int32_t>(stored.Whole(kKeyColorPeriod, 1, INT32_MAX));
    // Written only when not the default, so a missing one is the default.
    if (stored.Has(kKeySuperSample))
        s.nSuperSample = static_cast<std::int32_t>(stored.Whole(kKeySuperSample, 1, kMaxSuperSample));
    if (stored.Has(kKeySmooth))
        s.bSmooth = static_cast<int>(stored.Whole(kKeySmooth, 0, 1));
    if (!stored.Bad().empty()) {
        *pError = stored.Bad();
        return std::nullopt;
    }
    return s;
}
