// What a picture of quadralume-render is made from, and its text form in the picture's metadata.
#pragma once

#include "app/RunGeometry.h"
#include "color/ColorTable.h"
#include "engine/CalcBand.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct RenderSettings {
    PlaneRegion region;        // always sorted, min <= max
    std::int32_t nSize = 1000; // points on the long side
    std::int32_t nPalette = 0; // 0 to 7
    int bInvertBrightness = 0;
    int bReverseOrder = 0;
    int bInversion = 0; // reflect every point in the circle the ratio gives
    double inversionRatio = 0.1;
    std::int32_t nBands = 1;       // one worker each
    std::int32_t nSuperSample = 1; // K: each pixel the mean of K x K points, 1 to kMaxSuperSample
    int bSmooth = 0;               // colour each escaped point from its continuous escape value
    // The iterations a point makes at most, and the counts one run of the colour table spans.
    std::int64_t nIterations = kMaxIterations;
    std::int32_t nColorPeriod = kDefaultColorPeriod;
    // A view by its centre and radius (half the shorter side), as decimal texts of any length, in
    // place of the region; all three empty for a region's picture. Its size is nWidth x nHeight.
    std::string centerRe;
    std::string centerIm;
    std::string radius;
    std::int32_t nWidth = 0;
    std::int32_t nHeight = 0;
    bool HasCenter() const { return !centerRe.empty(); }
};

inline constexpr std::int32_t kMaxBands = 1024;
inline constexpr std::int32_t kMaxSuperSample = 16;
inline constexpr std::int64_t kMaxRenderIterations = 2147483647;

using TextEntries = std::vector<std::pair<std::string, std::string>>;

// One entry per setting plus the program's version; numbers in a form that reads back to the same
// double. A region's picture with the default iterations, colour period, supersampling and
// colouring has exactly the entries it had before those settings existed; a centre's picture
// stores its texts whole.
TextEntries SettingsToText(const RenderSettings& settings);

// The settings stored by SettingsToText, or an error that names what is missing or wrong.
std::optional<RenderSettings> SettingsFromText(const TextEntries& entries, std::string* pError);

// The shortest text that reads back to the same double ("%.17g" in the C locale).
std::string RealToText(double value);

// A whole number from lo to hi written in decimal digits only.
std::optional<std::int64_t> ParseWholeNumber(std::string_view text, std::int64_t lo, std::int64_t hi);

// A palette by its number, 0 to 7, or by the name of its ramp ("blue" ... "night").
std::optional<std::int32_t> ParsePalette(std::string_view text);
std::string_view PaletteName(std::int32_t palette);
