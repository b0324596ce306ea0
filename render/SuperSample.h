// Pictures made from a grid of sub-points: each pixel the mean in linear light of K x K of them,
// each point coloured from its count or from its smooth escape value, the grid computed, coloured
// and reduced row by row so that it is never held whole.
#pragma once

#include "app/RunGeometry.h"
#include "color/ColorTable.h"
#include "render/PngFile.h"
#include "render/RenderSettings.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The sub-point grid of a picture and the picture it gives. The grid of a region's picture is the
// picture at K times the size: the same region, K x --size points on the long side, cut into bands
// as that picture would be, so that every sub-point is exactly a point of that picture. The
// picture takes the grid's sides divided by K (truncated); the grid's last rows and columns that
// make no whole pixel, fewer than K of each, are left out. The grid of a centre's picture of
// W x H is the same centre and radius at K W x K H points, every one of them a pixel's.
struct SubPointGrid {
    std::int32_t k = 1;
    CountImageSize grid;
    CountImageSize picture;
};

// Inline, so that the option checks can size a picture without the engine behind the grid.
inline SubPointGrid SubPointGridFor(const RenderSettings& s) {
    SubPointGrid g;
    // The options allow 1 to kMaxSuperSample; a row's K sub-rows are kept in an array of that size.
    g.k = std::clamp(s.nSuperSample, std::int32_t{1}, kMaxSuperSample);
    if (s.HasCenter()) {
        g.picture = CountImageSize{s.nWidth, s.nHeight};
        g.grid = CountImageSize{g.k * s.nWidth, g.k * s.nHeight};
        return g;
    }
    const std::int64_t nGridSize = static_cast<std::int64_t>(g.k) * s.nSize;
    g.grid = CountImageSizeFor(s.region, nGridSize <= INT32_MAX ? static_cast<std::int32_t>(nGridSize) : -1);
    g.picture = CountImageSize{g.grid.width / g.k, g.grid.height / g.k};
    return g;
}

// The picture's size: the count image's at K = 1, the grid's divided by K otherwise.
inline CountImageSize PictureSizeFor(const RenderSettings& s) {
    return SubPointGridFor(s).picture;
}

// Whether a picture goes through the sub-point grid: with supersampling or smooth colouring. A
// picture without either is made from one count image, as it always was.
inline bool UsesSubPoints(const RenderSettings& s) {
    return s.nSuperSample != 1 || s.bSmooth != 0;
}

// The exact engine's iteration budget and the colour period of a picture: the defaults until an
// option sets them.
std::int32_t PictureIterations(const RenderSettings& s);
std::int32_t PictureColorPeriod(const RenderSettings& s);

// Fills the counts of grid row i (row 0 at the region's bottom edge, grid.width cells) and, when
// pMu is not null, each point's smooth escape value (NaN for a point that does not escape). A set
// stop flag may leave the row unfinished.
using SubRowFill = std::function<void(std::int32_t i, std::int32_t* pCounts, double* pMu,
                                      const std::atomic<std::int32_t>& stop)>;

// The exact double engine as a sub-row source (a centre's picture has the deep engine's,
// DeepSubRowFill): row i is computed with the point mapping of the
// grid band that holds it, and its smooth values replay each point's orbit.
SubRowFill ExactSubRowFill(const RenderSettings& s, const SubPointGrid& g);

// The picture's colours, made by workers that take picture rows from the top down, and the PNG
// jobs over them. With bKeepCounts the counts of the K x W by K x H points the pixels are made of
// are kept too, for the count image.
class SubPointPicture {
public:
    SubPointPicture(const RenderSettings& s, SubRowFill fill, bool bKeepCounts);
    // The source of the grid's rows, for one that can be made only after the blocks are had.
    // Before Start.
    void SetFill(SubRowFill fill) { m_fill = std::move(fill); }
    ~SubPointPicture() { Stop(); }
    SubPointPicture(const SubPointPicture&) = delete;
    SubPointPicture& operator=(const SubPointPicture&) = delete;

    const SubPointGrid& Grid() const { return m_grid; }

    // The picture's colours, the kept counts and each of nWorkers workers' rows; false, with the
    // reason, when a block cannot be had.
    bool Allocate(int nWorkers, std::string* pWhy);

    // Starts the workers; false, every started one ended, when a thread cannot be started.
    bool Start();

    // The picture rows from the top that are final, and how many are done in all.
    void Poll(std::int64_t* pTopRows, std::int64_t* pDoneRows);

    // Asks the workers to stop and waits for them.
    void Stop();

    // The picture as 8-bit RGB with the settings as text, and the kept counts as 16-bit grey.
    PngJob PictureJob(int nThreads) const;
    PngJob CountsJob(int nThreads) const;
    // The kept counts, K x W by K x H, and that size; their rows in the count image's order
    // (CountRowsFromTop).
    const std::int32_t* Counts() const { return m_counts.get(); }
    CountImageSize CountsSize() const {
        return {m_grid.k * m_grid.picture.width, m_grid.k * m_grid.picture.height};
    }

private:
    struct FreeDeleter {
        void operator()(void* p) const { std::free(p); }
    };
    // One worker's rows: the counts and smooth values of one grid row, and the colours of K.
    struct Workspace {
        std::vector<std::int32_t> counts;
        std::vector<double> mu;
        std::vector<ColorValue> colors;
    };

    void Work(Workspace& w);
    void MakeRow(std::int64_t r, Workspace& w);

    RenderSettings m_s;
    SubPointGrid m_grid;
    SubRowFill m_fill;
    bool m_bKeepCounts;
    ColorTable m_table;
    std::unique_ptr<ColorValue, FreeDeleter> m_colors;
    std::unique_ptr<std::int32_t, FreeDeleter> m_counts;
    std::vector<std::uint8_t> m_done; // one flag a picture row, set with release order
    std::vector<Workspace> m_spaces;
    std::vector<std::thread> m_threads;
    std::atomic<std::int64_t> m_nNext{0};
    std::atomic<std::int64_t> m_nDone{0};
    std::atomic<std::int32_t> m_stop{0};
    std::int64_t m_nTop = 0;
};
