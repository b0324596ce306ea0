// Deep pictures: the count image of a view given by its centre and radius as decimal texts, to
// any depth, through one MPFR reference orbit and perturbation of every pixel against it.
//
// Use: CheckDeepView refuses a view that cannot be computed (its reason is one line for the
// user); DeepMemoryNeeded tells the most the computation allocates, so a caller can refuse a
// picture that would not fit; ComputeDeepCounts fills the counts while a caller may watch the
// stage and the pixels done in a DeepProgress and stop it with a flag. A caller that wants the
// picture in parts, or the smooth escape values too, prepares the view once (PrepareDeepView:
// the reference orbit and the tables) and fills any rows of it with ComputeDeepRows.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// A view of the plane: the centre RE + IM i and the radius R, half the picture's shorter side,
// as decimal texts of any length (see ParseDeepDecimal), the picture's size in points and the
// iteration budget N. Pixel (row i, column j), row 0 at the top, stands for
//   Re c = RE + (j + 1/2 - W/2) d,  Im c = IM - (i + 1/2 - H/2) d,  d = 2 R / min(W, H).
struct DeepView {
    std::string centerRe;
    std::string centerIm;
    std::string radius;
    int width = 0;
    int height = 0;
    std::int64_t iterations = 1000;
};

// The limits CheckDeepView enforces.
inline constexpr std::int64_t kDeepMaxIterations = 2147483647;
inline constexpr int kDeepMaxSide = 1 << 20;
inline constexpr int kDeepMinRadiusExponent = -100000; // the radius is at least 1e-100000
inline constexpr int kDeepMaxExponent = 100;           // the radius and |RE|, |IM| at most 1e100

// The stages of a computation, in order, as DeepProgress::stage shows them.
enum class DeepStage : int {
    kReference = 0, // the reference orbit: done counts its iterations, total the budget
    kTables = 1,    // the approximation tables: done counts blocks, total their number
    kPixels = 2,    // the pixels: done counts finished pixels, total the rows' (twice with smooth values)
    kDone = 3,
};

// Written by the computation, read by anyone (relaxed atomics: each field is a figure of its
// own; no other memory is published through them).
struct DeepProgress {
    std::atomic<int> stage{0};
    std::atomic<std::int64_t> done{0};
    std::atomic<std::int64_t> total{0};
};

// Options for tests and benchmarks, and the work the pixels took.
struct DeepOptions {
    bool bBla = true; // false: every iteration is a step, no skips
};

struct DeepStats {
    std::int64_t nIterations = 0; // iterations the pixels stand for
    std::int64_t nSteps = 0;      // steps made: single iterations and skips
    std::int64_t nSkips = 0;      // skips among the steps
    std::int64_t nPixels = 0;     // pixels finished
    std::int64_t nReference = 0;  // iterations of the reference orbit (M)
    int nPrecision = 0;           // the reference's MPFR precision in bits
    double pixelSeconds = 0.0;    // wall time of the pixel stage
    // Pixels whose count from the lanes and from the pixel machine alone differ (they never
    // should); their smooth value is NaN.
    std::int64_t nLaneMismatches = 0;
};

// Why the view cannot be computed, as one line, or nothing.
std::optional<std::string> CheckDeepView(const DeepView& view);

// The reference's precision in bits: the centre's bits above the binary point, the bits below
// it down to half a pixel step (R / min(W, H)), and 64 guard bits. The view must pass the check.
int DeepPrecisionBits(const DeepView& view);

// The most the computation of a checked view allocates with nThreads threads, in bytes: the
// orbit and the tables for a reference that runs the whole budget, and each thread's lanes.
// The count image is the caller's and not included.
std::uint64_t DeepMemoryNeeded(const DeepView& view, int nThreads);

// Computes the counts of a checked view into counts (width * height cells, row-major, row 0 the
// top row; each written once with a relaxed store, so another thread may read them meanwhile):
// the index k (0 to N - 1) of the iteration after which |z|^2 > 10, or 0 for a point that does
// not escape within N iterations. The counts depend on the view alone, not on nThreads or the
// instruction set. Returns false when stopped or refused (cells not reached keep their values),
// or when the system refuses memory after all; the stop flag is honoured within milliseconds in
// every stage.
bool ComputeDeepCounts(const DeepView& view, std::int32_t* counts, int nThreads,
                       const std::atomic<std::int32_t>& stop, DeepProgress* progress = nullptr,
                       const DeepOptions& options = {}, DeepStats* stats = nullptr);

// A checked view with its reference orbit and tables, ready for any rows of its pixels; read-only
// once made, so several threads may fill rows of it at the same time. Only PrepareDeepView makes
// one.
class DeepPrepared {
public:
    virtual ~DeepPrepared() = default;
    DeepPrepared(const DeepPrepared&) = delete;
    DeepPrepared& operator=(const DeepPrepared&) = delete;

    const DeepView& View() const { return m_view; }

protected:
    explicit DeepPrepared(const DeepView& view) : m_view(view) {}

private:
    DeepView m_view;
};

// The first two stages of ComputeDeepCounts for a view: the reference orbit and the tables (as
// options asks). Null when the view is refused, when stopped, or when the system refuses memory.
std::unique_ptr<DeepPrepared> PrepareDeepView(const DeepView& view, const std::atomic<std::int32_t>& stop,
                                              DeepProgress* progress = nullptr,
                                              const DeepOptions& options = {});

// Computes rows nRow0 to nRow0 + nRows - 1 of a prepared view (row 0 the top row) into counts
// (nRows * width cells, the first row first), each cell the count ComputeDeepCounts gives it.
// With pMu (as many cells) each pixel's smooth escape value too, as SmoothEscapeTail defines it:
// z at the escape as doubles, Z_m + dz, from the pixel machine run alone on the pixel (the lanes
// keep no z), and c as doubles, the centre rounded plus the pixel's dc rounded; NaN for a pixel
// that does not escape. Counts and values depend on the view and the row alone, not on nThreads,
// the instruction set or how the picture is cut into calls. Returns false when stopped (cells not
// reached keep their values) or when the rows are not within the picture.
bool ComputeDeepRows(const DeepPrepared& prepared, int nRow0, int nRows, std::int32_t* counts, double* pMu,
                     int nThreads, const std::atomic<std::int32_t>& stop, DeepProgress* progress = nullptr,
                     DeepStats* stats = nullptr);
