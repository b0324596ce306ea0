// The colour of a continuous escape value.
#include "color/SmoothColor.h"

#include <cmath>

ColorValue SmoothColor(double mu, std::int64_t period, std::int32_t palette, int invertBrightness,
                       int reverseOrder) {
    double t = 0.0;
    if (std::isfinite(mu)) {
        const double q = (kRampsPerColorPeriod * mu) / static_cast<double>(period);
        t = q - std::floor(q);
        // Just below a whole number the difference can round up to 1, which is the next run's 0.
        if (!(t < 1.0))
            t = 0.0;
    }
    if (reverseOrder != 0)
        t = 1.0 - t;
    ColorValue color = PaletteColor(palette, t);
    if (invertBrightness != 0)
        color = ~color;
    return color;
}
