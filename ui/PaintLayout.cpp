// Layout of the picture in the child window and the text of its coordinate label.
#include "ui/PaintLayout.h"

#include <cmath>
#include <cstdio>
#include <limits>

PaintLayout ComputePaintLayout(int cw, int ch, int dispW, int dispH, int marginX, int marginY) {
    PaintLayout l;
    l.boxW = dispW + 2 * marginX;
    l.boxH = dispH + 2 * marginY;
    l.ox = (cw - l.boxW) / 2;
    l.oy = (ch - l.boxH) / 2;
    l.left = l.ox + marginX;
    l.top = l.oy + marginY;
    l.right = l.ox + l.boxW - marginX;
    l.bottom = l.oy + l.boxH - marginY;
    return l;
}

int LabelPrecision(double extent, int clientSize) {
    const double precision = 1 - std::log10(extent / clientSize);
    // Not finite for a zero extent or a zero client size; a converted value outside int would be
    // undefined, and no double needs more than a few hundred decimals anyway.
    if (!std::isfinite(precision))
        return 0;
    if (precision >= static_cast<double>(std::numeric_limits<int>::max()) ||
        precision <= static_cast<double>(std::numeric_limits<int>::min()))
        return 0;
    return static_cast<int>(precision);
}

std::string FormatRegionLabel(double xMin, double yMin, double xMax, double yMax, int cw, int ch) {
    static const char kFormat[] = "( %.*f , %.*f )---( %.*f , %.*f )";
    const int precX = LabelPrecision(xMax - xMin, cw);
    const int precY = LabelPrecision(yMax - yMin, ch);
    // The text has no length limit: measure it first, then format it into a buffer of that size.
    const int length = std::snprintf(nullptr, 0, kFormat, precX, xMin, precY, yMin, precX, xMax, precY, yMax);
    if (length <= 0)
        return {};
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), kFormat, precX, xMin, precY, yMin, precX, xMax, precY, yMax);
    text.resize(static_cast<size_t>(length));
    return text;
}
