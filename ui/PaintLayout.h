// Where the picture, its ring and its label go in the child window, shared by painting and the
// drag selection so that both map pixels the same way.
#pragma once

#include <string>

struct PaintLayout {
    int boxW = 0, boxH = 0;    // the margin box: the image plus a margin on every side
    int ox = 0, oy = 0;        // the margin box's top-left corner
    int left = 0, top = 0;     // the image's top-left pixel
    int right = 0, bottom = 0; // one past the image's last column and last row
};

PaintLayout ComputePaintLayout(int cw, int ch, int dispW, int dispH, int marginX, int marginY);

// Decimals for coordinates whose extent spans `clientSize` pixels: 1 - log10(extent / size),
// truncated; 0 when that is not finite. Negative values mean printf's default of six.
int LabelPrecision(double extent, int clientSize);

// "( xMin , yMin )---( xMax , yMax )" with the precisions of LabelPrecision, however long.
std::string FormatRegionLabel(double xMin, double yMin, double xMax, double yMax, int cw, int ch);
