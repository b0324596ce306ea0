// One band of the count image as a worker receives it, the point each of its cells stands for, and
// the single-store access to its cells.
#pragma once

#include <atomic>
#include <cstdint>

// The iteration budget of a band unless it asks for another: the window program's 1000.
inline constexpr int kMaxIterations = 1000;

// The parameters of one band, copied by value: the engine keeps no reference to the application.
struct CalcBand {
    std::int32_t* pOut = nullptr; // first cell of the band; nRows rows of nCols cells follow
    int nCols = 0;
    int nRows = 0;
    double x0 = 0.0; // real coordinate of column 0
    double y0 = 0.0; // imaginary coordinate of the band's first row
    double dx = 0.0; // real extent spanned by nCols columns
    double dy = 0.0; // imaginary extent spanned by nRows rows
    int bInvert = 0; // reflect each point in the circle (cx, cy, r2) before iterating
    double cx = 0.0;
    double cy = 0.0;
    double r2 = 1.0;
    // The iterations a point makes at most, 1 to 2,147,483,647: a cell holds the index (0 to
    // nIterations - 1) of the iteration after which |z|^2 > 10, and keeps its value for a point
    // that has not escaped by then. A budget of 0 or below makes no iteration and writes nothing.
    std::int32_t nIterations = kMaxIterations;
};

// The point c of a cell, after the reflection when the band asks for one.
struct BandPoint {
    double x = 0.0;
    double y = 0.0;
};

// The real coordinate of column j and the imaginary coordinate of row i: the integer quotient is
// formed first as a double, then scaled by the extent, then the origin added, so the far edges
// are never sampled.
inline double ColumnX(const CalcBand& band, int j) {
    return (static_cast<double>(j) / band.nCols) * band.dx + band.x0;
}

inline double RowY(const CalcBand& band, int i) {
    return (static_cast<double>(i) / band.nRows) * band.dy + band.y0;
}

// The reflection of (x, y) in the circle (cx, cy, r2), each product and sum in this order; the
// centre itself gives NaN (r2 / 0 times 0), a point that never escapes.
inline BandPoint Reflect(const CalcBand& band, double x, double y) {
    const double u = x - band.cx;
    const double v = y - band.cy;
    const double s = band.r2 / (v * v + u * u);
    return {u * s + band.cx, s * v + band.cy};
}

// The point the cell of row i, column j iterates.
inline BandPoint PointOfCell(const CalcBand& band, int i, int j) {
    const double x = ColumnX(band, j);
    const double y = RowY(band, i);
    return band.bInvert ? Reflect(band, x, y) : BandPoint{x, y};
}

// Count cells are written once by their band's worker while the main thread may read them at any
// moment; one relaxed 32-bit atomic access on each side keeps every read untorn and race-free.
inline void StoreCell(std::int32_t* pCell, std::int32_t value) {
    std::atomic_ref<std::int32_t>(*pCell).store(value, std::memory_order_relaxed);
}

inline std::int32_t LoadCell(const std::int32_t* pCell) {
    return std::atomic_ref<std::int32_t>(*const_cast<std::int32_t*>(pCell)).load(std::memory_order_relaxed);
}
