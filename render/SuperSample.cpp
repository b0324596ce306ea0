// The sub-point grid of a picture: its rows computed by the exact engine (or by the deep engine's
// source of a centre's picture), coloured, and reduced in linear light into the picture's rows as
// they finish.
#include "render/SuperSample.h"

#include "color/LinearLight.h"
#include "color/SmoothColor.h"
#include "engine/EscapeKernel.h"
#include "engine/SmoothEscape.h"
#include "platform/Memory.h"
#include "render/RenderRun.h"

#include <algorithm>
#include <cmath>
#include <system_error>

// The upper limit is 2^31 - 1, so the cast cannot overflow; a count of 0 or less becomes 1.
std::int32_t PictureIterations(const RenderSettings& s) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(s.nIterations, 1, kMaxRenderIterations));
}

std::int32_t PictureColorPeriod(const RenderSettings& s) {
    return s.nColorPeriod;
}

// Works out the bands once and returns a function that computes any single grid row by its index.
// The function owns its copy of the bands, so neither s nor g has to outlive this call.
SubRowFill ExactSubRowFill(const RenderSettings& s, const SubPointGrid& g) {
    // The grid's bands as a run at K times the size makes them; empty bands hold no row.
    struct Band {
        std::int32_t first;
        CalcBand calc;
    };
    // Kept in ascending order of first, which the binary search below relies on.
    std::vector<Band> bands;
    const BandColumns columns = BandColumnsFor(s.region, g.grid.width);
    const InversionCircle circle =
        s.bInversion != 0 ? InversionCircleFor(s.region, s.inversionRatio) : InversionCircle{};
    for (std::int32_t k = 0; k < s.nBands; ++k) {
        const BandRows rows = BandRowsFor(s.region, g.grid.height, k, s.nBands);
        // With more bands than rows some are empty; one of these would share its first row with a
        // neighbour and could be found in its place.
        if (rows.end == rows.first)
            continue;
        CalcBand calc;
        calc.nCols = g.grid.width;
        calc.nRows = rows.end - rows.first;
        calc.x0 = columns.x0;
        calc.y0 = rows.y0;
        calc.dx = columns.xExtent;
        calc.dy = rows.yExtent;
        calc.bInvert = s.bInversion;
        calc.cx = circle.xCenter;
        calc.cy = circle.yCenter;
        calc.r2 = circle.r2;
        calc.nIterations = PictureIterations(s);
        bands.push_back(Band{rows.first, calc});
    }
    // Several workers may call this at once: the captured bands are only read, and each call
    // changes its own copy of one.
    return
        [bands](std::int32_t i, std::int32_t* pCounts, double* pMu, const std::atomic<std::int32_t>& stop) {
            // Finds the first band that starts after row i; the one before it holds the row. With
            // bands starting at 0, 250 and 500, row 300 finds 500, steps back to 250 and is row 50
            // of that band.
            const auto it = std::upper_bound(bands.begin(), bands.end(), i,
                                             [](std::int32_t row, const Band& b) { return row < b.first; });
            if (it == bands.begin())
                return;
            const CalcBand& band = std::prev(it)->calc;
            // Row i alone, as a band of one row at the height its own band gives it: 0 / 1 times -0
            // is -0, and -0 + y is y for every y, the sign of a zero included.
            CalcBand row = band;
            row.pOut = pCounts;
            row.nRows = 1;
            // Taken from the whole band, not from the one-row copy, whose nRows is already 1; the
            // row thus gets the same height as in a run over full bands.
            row.y0 = RowY(band, i - std::prev(it)->first);
            row.dy = -0.0;
            // The buffer still holds the worker's previous row; zeros keep those counts from
            // showing through where a stop ends the computation early.
            std::fill(pCounts, pCounts + row.nCols, 0);
            ComputeBand(row, stop);
            if (pMu == nullptr)
                return;
            for (int j = 0; j < row.nCols; ++j) {
                // Row 0, because the copy has just one row; the smooth value needs the same point
                // its count was made from.
                const BandPoint c = PointOfCell(row, 0, j);
                pMu[j] = SmoothEscapeValue(c.x, c.y, pCounts[j]);
            }
        };
}

SubPointPicture::SubPointPicture(const RenderSettings& s, SubRowFill fill, bool bKeepCounts)
    : m_s(s), m_grid(SubPointGridFor(s)), m_fill(std::move(fill)), m_bKeepCounts(bKeepCounts) {
    // Filled before any worker exists and only read afterwards, so MakeRow uses it without a lock.
    // Smooth colouring does not use it.
    FillColorTable(m_table, s.nPalette, s.bInvertBrightness, s.bReverseOrder);
}

// Must succeed before Start: the workers take the picture's height from m_done and there is one
// thread for each workspace made here.
bool SubPointPicture::Allocate(int nWorkers, std::string* pWhy) {
    const auto W = static_cast<std::size_t>(m_grid.picture.width);
    const auto H = static_cast<std::size_t>(m_grid.picture.height);
    const auto K = static_cast<std::size_t>(m_grid.k);
    m_colors.reset(static_cast<ColorValue*>(AllocZeroedBlock(W * H, sizeof(ColorValue))));
    if (!m_colors) {
        *pWhy =
            "the picture of " + std::to_string(W) + " x " + std::to_string(H) + " pixels cannot be allocated";
        return false;
    }
    if (m_bKeepCounts) {
        // One count for every sub-point: a 1000 x 800 picture with K = 4 has 4000 x 3200 points,
        // 51.2 million bytes.
        m_counts.reset(static_cast<std::int32_t*>(AllocZeroedBlock(K * W * K * H, sizeof(std::int32_t))));
        if (!m_counts) {
            *pWhy = "the count image of " + std::to_string(K * W) + " x " + std::to_string(K * H) +
                    " points cannot be allocated";
            return false;
        }
    }
    m_done.assign(H, 0);
    const auto gridW = static_cast<std::size_t>(m_grid.grid.width);
    m_spaces.resize(static_cast<std::size_t>(std::max(nWorkers, 1)));
    for (Workspace& w : m_spaces) {
        // Each worker has its own buffers, reused from row to row: one grid row of counts, one of
        // smooth values if they are wanted, and K rows of colours, which must all be present
        // before they are averaged.
        w.counts.resize(gridW);
        w.mu.resize(m_s.bSmooth != 0 ? gridW : 0);
        w.colors.resize(K * gridW);
    }
    return true;
}

bool SubPointPicture::Start() {
    m_stop.store(0, std::memory_order_relaxed);
    try {
        // Each thread holds a reference into m_spaces, so that vector must not be resized while
        // threads run.
        for (Workspace& w : m_spaces)
            m_threads.emplace_back([this, &w] { Work(w); });
    } catch (const std::system_error&) {
        // Ends and joins the threads that did start; destroying a joinable std::thread would
        // terminate the program.
        Stop();
        return false;
    }
    return true;
}

void SubPointPicture::Stop() {
    // Set before joining, or the joins would wait until the workers had finished all the rows. The
    // same flag is passed to the row fill, so a row under way can end early too.
    m_stop.store(1, std::memory_order_relaxed);
    for (std::thread& t : m_threads)
        t.join();
    m_threads.clear();
}

// Gives the unbroken run of finished rows from the top and the number finished anywhere: with rows
// 0, 1 and 3 done, 2 and 3. The acquire pairs with the release in Work, so the pixels of the rows
// counted from the top are visible to the caller.
void SubPointPicture::Poll(std::int64_t* pTopRows, std::int64_t* pDoneRows) {
    const auto H = static_cast<std::int64_t>(m_done.size());
    while (m_nTop < H && std::atomic_ref<std::uint8_t>(m_done[static_cast<std::size_t>(m_nTop)])
                                 .load(std::memory_order_acquire) != 0)
        ++m_nTop;
    *pTopRows = m_nTop;
    *pDoneRows = m_nDone.load(std::memory_order_relaxed);
}

void SubPointPicture::Work(Workspace& w) {
    const auto H = static_cast<std::int64_t>(m_done.size());
    for (;;) {
        if (m_stop.load(std::memory_order_relaxed) != 0)
            return;
        // Hands each row to exactly one worker, the top rows first. Relaxed order is enough, since
        // nothing but the number is passed on.
        const std::int64_t r = m_nNext.fetch_add(1, std::memory_order_relaxed);
        if (r >= H)
            return;
        MakeRow(r, w);
        // A row the stop cut short is never declared done.
        if (m_stop.load(std::memory_order_relaxed) != 0)
            return;
        // Release, and only after MakeRow: whoever sees the flag also sees the row's pixels.
        std::atomic_ref<std::uint8_t>(m_done[static_cast<std::size_t>(r)])
            .store(1, std::memory_order_release);
        // Only a progress figure. It is raised after the flag, so for a moment Poll may report
        // fewer rows done than rows at the top.
        m_nDone.fetch_add(1, std::memory_order_relaxed);
    }
}

// Picture row r (top row 0) is count row H - 1 - r, made of grid rows K (H - 1 - r) to
// K (H - 1 - r) + K - 1: each is computed, coloured, and the K of them reduced to the pixels.
void SubPointPicture::MakeRow(std::int64_t r, Workspace& w) {
    const std::int64_t K = m_grid.k;
    const std::int64_t W = m_grid.picture.width;
    const std::int64_t H = m_grid.picture.height;
    const auto gridW = static_cast<std::size_t>(m_grid.grid.width);
    // The points of a grid row that belong to the picture; the buffers are laid out by the grid's
    // own width, the count image by this one.
    const auto nUsed = static_cast<std::size_t>(K * W);
    const std::int32_t period = PictureColorPeriod(m_s);
    const ColorValue* pSubRows[kMaxSuperSample];
    for (std::int64_t sub = 0; sub < K; ++sub) {
        // With K = 2 and H = 3, picture row 0 takes grid rows 4 and 5, and row 2 takes 0 and 1.
        const auto i = static_cast<std::int32_t>(K * (H - 1 - r) + sub);
        m_fill(i, w.counts.data(), m_s.bSmooth != 0 ? w.mu.data() : nullptr, m_stop);
        if (m_bKeepCounts) {
            // A centre's count image holds its top row first, a region's its bottom row.
            const std::int64_t row = CountRowsFromTop(m_s) ? K * H - 1 - i : i;
            // No two picture rows share a grid row, so workers write to separate parts of the
            // count image without a lock. With K * H = 6, grid row 4 goes to row 1 when the top
            // comes first.
            std::copy_n(w.counts.data(), nUsed, m_counts.get() + static_cast<std::size_t>(row) * nUsed);
        }
        ColorValue* pColors = w.colors.data() + static_cast<std::size_t>(sub) * gridW;
        if (m_s.bSmooth != 0) {
            for (std::size_t j = 0; j < nUsed; ++j)
                pColors[j] =
                    SmoothColor(w.mu[j], period, m_s.nPalette, m_s.bInvertBrightness, m_s.bReverseOrder);
        } else {
            MapCountsToColors(w.counts.data(), nUsed, m_table, pColors, period);
        }
        // Points into w.colors, where each sub-row has its own place, so all K stay intact until
        // the averaging after the loop.
        pSubRows[sub] = pColors;
    }
    AverageLinear(pSubRows, static_cast<int>(K), static_cast<int>(W),
                  m_colors.get() + static_cast<std::size_t>(r) * static_cast<std::size_t>(W));
}

// The job's pack function reads m_colors through a plain pointer, so this object must outlive the
// job, and a row may be packed only once Poll counts it among the top rows.
PngJob SubPointPicture::PictureJob(int nThreads) const {
    const std::int64_t W = m_grid.picture.width;
    PngJob job;
    job.format = PngFormat{static_cast<std::uint32_t>(W), static_cast<std::uint32_t>(m_grid.picture.height),
                           8, kPngColorRgb, 3};
    job.texts = SettingsToText(m_s);
    // Without the settings' prefix, so SettingsFromText passes over it when the picture is read
    // back.
    job.texts.emplace_back("Software", RenderSoftwareText());
    job.nThreads = nThreads;
    const ColorValue* pColors = m_colors.get();
    // Rows are already stored top first, as a PNG wants them. Each colour is split into red, green
    // and blue from the high byte down: 0x123456 gives 0x12, 0x34, 0x56.
    job.pack = [pColors, W](std::int64_t row, std::int64_t x0, std::int64_t x1, std::uint8_t* pOut) {
        const ColorValue* pRow = pColors + static_cast<std::size_t>(row * W);
        for (std::int64_t x = x0; x < x1; ++x) {
            const ColorValue c = pRow[x];
            *pOut++ = static_cast<std::uint8_t>(c >> 16);
            *pOut++ = static_cast<std::uint8_t>(c >> 8);
            *pOut++ = static_cast<std::uint8_t>(c);
        }
    };
    return job;
}

PngJob SubPointPicture::CountsJob(int nThreads) const {
    // The leading :: calls the free function; without it the name would mean this member. The
    // counts exist only if the picture was made with bKeepCounts.
    return ::CountsJob(m_counts.get(), CountsSize(), m_s, nThreads);
}
