// The eight colour ramps as stop tables, and their piecewise-linear evaluation.
#include "color/Palette.h"

#include <span>

namespace {

struct ColorStop {
    double pos;
    ColorValue color;
};

constexpr ColorStop kBlue[] = {{0.0, 0x000000}, {0.3, 0x0011FF}, {0.5, 0x11BBFF}, {1.0, 0xFFFFFF}};
constexpr ColorStop kRed[] = {{0.0, 0x000000}, {0.3, 0xFF0000}, {0.5, 0xFFFF00}, {1.0, 0xFFFFFF}};
constexpr ColorStop kGreen[] = {{0.0, 0x000000}, {0.3, 0x00DD33}, {0.5, 0xEEFF33}, {1.0, 0xFFFFFF}};
constexpr ColorStop kBlue2[] = {{0.0, 0x000000}, {0.3, 0x0000FF}, {0.5, 0xFF0000},
                                {0.6, 0xFFFF00}, {0.7, 0xFFFFFF}, {1.0, 0x000000}};
constexpr ColorStop kRed2[] = {{0.0, 0x000000}, {0.3, 0xFF0000}, {0.5, 0xFF00FF},
                               {0.6, 0xFFFF00}, {0.7, 0xFFFFFF}, {1.0, 0x000000}};
constexpr ColorStop kGreen2[] = {{0.0, 0x000000}, {0.3, 0x00FF00},  {0.5, 0xFFFFFF},
                                 {0.7, 0xFF33FF}, {0.85, 0xFF0000}, {1.0, 0x000000}};
constexpr ColorStop kMono[] = {{0.0, 0x000000}, {1.0, 0xFFFFFF}};
constexpr ColorStop kNight[] = {{0.0, 0x000000}, {0.2, 0x000000}, {0.4, 0x444488},
                                {0.5, 0xCCDDBB}, {0.6, 0x000000}, {1.0, 0x000000}};

constexpr std::span<const ColorStop> kRamps[kPaletteCount] = {kBlue, kRed,    kGreen, kBlue2,
                                                              kRed2, kGreen2, kMono,  kNight};

// One channel of the blend: the products are summed in this order and truncated, so a sum that
// lands a hair below an integer gives the integer below it.
std::int32_t BlendChannel(ColorValue from, ColorValue to, int shift, double g, double f) {
    const double a = static_cast<double>((from >> shift) & 0xFF);
    const double b = static_cast<double>((to >> shift) & 0xFF);
    const double v = (a * g) + (b * f);
    std::int32_t c = static_cast<std::int32_t>(v);
    if (c < 0)
        c = 0;
    if (c > 255)
        c = 255;
    return c;
}

} // namespace

ColorValue PaletteColor(std::int32_t palette, double t) {
    if (palette < 0 || palette >= kPaletteCount)
        return 0x000000;
    const std::span<const ColorStop> stops = kRamps[palette];
    // The walk stops at the last stop (position 1.0) before reading past it, which is also how
    // t >= 1, t < 0 and NaN all come out black.
    std::size_t k = 0;
    for (;;) {
        if (!(stops[k].pos < 1.0))
            return 0x000000;
        if (stops[k].pos <= t && t < stops[k + 1].pos)
            break;
        ++k;
    }
    const double f = (t - stops[k].pos) / (stops[k + 1].pos - stops[k].pos);
    const double g = 1.0 - f;
    const ColorValue from = stops[k].color;
    const ColorValue to = stops[k + 1].color;
    const std::int32_t red = BlendChannel(from, to, 16, g, f);
    const std::int32_t green = BlendChannel(from, to, 8, g, f);
    const std::int32_t blue = BlendChannel(from, to, 0, g, f);
    return (static_cast<ColorValue>(red) << 16) | (static_cast<ColorValue>(green) << 8) |
           static_cast<ColorValue>(blue);
}
