// One pixel of a deep picture as a state machine over the reference orbit: perturbation steps in
// double or FloatExp, approximation skips and rebasing. The SIMD lanes run its plain double step;
// everything else happens here, one pixel at a time.
#pragma once

#include "engine/DeepBla.h"
#include "engine/DeepNumber.h"
#include "engine/DeepReference.h"

#include <atomic>
#include <cstdint>

// Below this |dz|^2 the double loop hands a pixel to FloatExp: its squares would leave the normal
// double range, and the rebasing test compares squares. Above kExtUpExp (|dz|^2 >= 2^-800) a
// FloatExp pixel goes back to doubles; the gap keeps a pixel from switching back and forth.
inline constexpr double kDoubleFloorSq = 0x1p-1000;
inline constexpr std::int64_t kExtUpExp = -800;

// A pixel rebases when |z|^2 < |dz|^2 kRebaseSlack: also where |z| and |dz| agree to a thousandth,
// as they do when the reference passes far closer to 0 than the pixel (a nucleus's orbit at its
// period), so that such a pixel skips its next period from the orbit's start instead of stepping
// through it. Rebasing is exact at any |z|; the rule only chooses when.
inline constexpr double kRebaseSlack = 1.0009765625;

// What every pixel of one picture shares, read-only while the pixels are computed.
struct DeepScene {
    const DeepOrbitPoint* pOrbit = nullptr; // Z_0 .. Z_M
    const ComplexExp* pOrbitExt = nullptr;  // the same in FloatExp, or null
    std::int64_t nLast = 0;                 // M
    std::int64_t nIterations = 0;           // the budget N
    const DeepBlaTables* pBla = nullptr;    // null: no skips
    bool bBlaExt = false;                   // the tables have their FloatExp form
};

// A pixel's state: after n iterations its z_n is Z_m + dz, with dz in double (dzr, dzi) or, in
// the FloatExp phase, in dzx. Its dc = c - C is held three ways: exactly (dcx), rounded to
// doubles for the double step (dcr, dci: 0 or subnormal in the deepest pictures, where dz is far
// larger), and scaled by 2^S for the double skips (dcsr, dcsi).
struct DeepPixel {
    double dzr = 0.0, dzi = 0.0;
    ComplexExp dzx;
    bool bExt = true;
    std::int64_t m = 0;
    std::int64_t n = 0;
    double dcr = 0.0, dci = 0.0;
    double dcsr = 0.0, dcsi = 0.0;
    ComplexExp dcx;
    std::int64_t cell = 0;
    std::int32_t count = 0; // the result once done
};

// Work counts of one thread: pixel steps of every kind, the skips among them, the pixels
// finished, and where the finished pixels are reported every so often for the progress line.
struct DeepWork {
    std::int64_t nSteps = 0;
    std::int64_t nSkips = 0;
    std::int64_t nIterations = 0; // iterations the pixels stand for, skipped ones included
    std::int64_t nPixels = 0;
    std::atomic<std::int64_t>* pDone = nullptr;
    std::int64_t nUnreported = 0;
};

// Counts one finished pixel, reporting them 64 at a time.
inline void CountDeepPixel(DeepWork& work) {
    ++work.nPixels;
    if (++work.nUnreported == 64 && work.pDone) {
        work.pDone->fetch_add(work.nUnreported, std::memory_order_relaxed);
        work.nUnreported = 0;
    }
}

enum class DeepPixelState {
    kDone,    // count is final
    kPlain,   // the next step is a plain double step without a skip: the lanes may take it
    kStopped, // the stop flag was set
};

// Sets the pixel at z_0 = 0 with its dc.
void StartDeepPixel(DeepPixel& p, const ComplexExp& dcx, std::int64_t nScale);

// Runs the pixel until it is done, or (with bToPlain) until its next step is a plain double one.
DeepPixelState AdvanceDeepPixel(const DeepScene& scene, DeepPixel& p, bool bToPlain,
                                const std::atomic<std::int32_t>& stop, DeepWork& work);

// Takes over a pixel from a lane after a plain double step (the lane has already rebased unless
// it escaped) and goes on as AdvanceDeepPixel does.
DeepPixelState ResumeDeepPixel(const DeepScene& scene, DeepPixel& p, bool bToPlain,
                               const std::atomic<std::int32_t>& stop, DeepWork& work);

// Whether a pixel that AdvanceDeepPixel has finished escaped, and if so its z at the escape as
// doubles: Z_m + dz of its last state, the value the escape test saw (rounded to doubles from the
// FloatExp phase; |z| is above 3 there, so the rounding is relative).
bool DeepPixelEscapeZ(const DeepScene& scene, const DeepPixel& p, double* pZr, double* pZi);

// The plain double step, exactly as the lanes make it: dz' = (2 Z_m + dz) dz + dc.
inline void DeepPlainStep(double zr, double zi, double& dzr, double& dzi, double dcr, double dci) {
    const double tr = (zr + zr) + dzr;
    const double ti = (zi + zi) + dzi;
    const double nr = (tr * dzr - ti * dzi) + dcr;
    const double ni = (tr * dzi + ti * dzr) + dci;
    dzr = nr;
    dzi = ni;
}

// Hands out a picture's pixels in tiles through a shared counter, so that threads whose tiles
// are slow take fewer of them; within a tile, row by row. The second form hands out rows nRow0 to
// nRow0 + nRows - 1 alone, with each pixel's cell counted from the first of them.
class CDeepPixelSource {
public:
    CDeepPixelSource(int nWidth, int nHeight, const FloatExp& half, std::int64_t nScale,
                     std::atomic<std::int64_t>& nextTile);
    CDeepPixelSource(int nWidth, int nHeight, int nRow0, int nRows, const FloatExp& half, std::int64_t nScale,
                     std::atomic<std::int64_t>& nextTile);
    // The next pixel, started; false when the picture has none left.
    bool Next(DeepPixel& p);

    static constexpr int kTile = 16;

private:
    int m_nWidth;
    int m_nHeight;
    int m_nFirstRow; // the range's first row and the row after it
    int m_nEndRow;
    FloatExp m_half; // R / min(W, H): dc = ((2j + 1 - W) half, (H - 2i - 1) half)
    std::int64_t m_nScale;
    std::atomic<std::int64_t>& m_nextTile;
    int m_nTilesAcross;
    std::int64_t m_nTiles;
    // The tile being handed out: its first row and column, and the next pixel within it.
    int m_nRow0 = 0, m_nCol0 = 0, m_nRows = 0, m_nCols = 0;
    int m_nInTile = 0;
};
