// One band of the count image as a worker receives it, and the single-store access to its cells.
#pragma once

#include <atomic>
#include <cstdint>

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
};

// Count cells are written once by their band's worker while the main thread may read them at any
// moment; one relaxed 32-bit atomic access on each side keeps every read untorn and race-free.
inline void StoreCell(std::int32_t* pCell, std::int32_t value) {
    std::atomic_ref<std::int32_t>(*pCell).store(value, std::memory_order_relaxed);
}

inline std::int32_t LoadCell(const std::int32_t* pCell) {
    return std::atomic_ref<std::int32_t>(*const_cast<std::int32_t*>(pCell)).load(std::memory_order_relaxed);
}
