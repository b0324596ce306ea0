// Drawing the progress line with a carriage return and an erase to the line's end.
#include "render/ProgressLine.h"

#include <cstdio>

// Draws one status line on stderr, over and over in place, from either row counts or the steps of
// a named stage. Both drawing methods share m_last, so switching between them does not raise the
// redraw rate, and both set m_bShown, which tells Clear whether there is anything to erase.
void ProgressLine::Show(const char* what, std::int64_t nComputed, std::int64_t nWritten) {
    if (!m_bShow)
        return;
    const auto now = Clock::now();
    if (now - m_last < std::chrono::milliseconds(250))
        return;
    m_last = now;
    const double elapsed = std::chrono::duration<double>(now - m_start).count();
    // Computing and writing a row count half each: of 1000 rows, 600 computed and 200 written give
    // 0.4, so after 10 s about 15 s are left.
    const double part = static_cast<double>(nComputed + nWritten) / (2.0 * static_cast<double>(m_nRows));
    char left[48] = "";
    if (part > 0.0 && part < 1.0)
        std::snprintf(left, sizeof left, ", about %.1f s left", elapsed * (1.0 - part) / part);
    std::fprintf(stderr, "\rquadralume-render: %s: rows computed %lld/%lld, written %lld, %.1f s%s\x1b[K",
                 what, static_cast<long long>(nComputed), static_cast<long long>(m_nRows),
                 static_cast<long long>(nWritten), elapsed, left);
    std::fflush(stderr);
    m_bShown = true;
}

void ProgressLine::Clear() {
    if (m_bShown)
        std::fputs("\r\x1b[K", stderr);
    m_bShown = false;
}

void ProgressLine::ShowStage(const char* stage, std::int64_t nDone, std::int64_t nTotal) {
    if (!m_bShow)
        return;
    const auto now = Clock::now();
    // Compared by address, so a stage must pass the same pointer each time. This precedes the
    // redraw limit, so a stage's clock starts at its first call even if nothing is drawn.
    if (stage != m_stage) {
        m_stage = stage;
        m_stageStart = now;
    }
    if (now - m_last < std::chrono::milliseconds(250))
        return;
    m_last = now;
    const double elapsed = std::chrono::duration<double>(now - m_start).count();
    const double inStage = std::chrono::duration<double>(now - m_stageStart).count();
    // A total of 0 gives 0.0, which also hides the estimate.
    const double part = nTotal > 0 ? static_cast<double>(nDone) / static_cast<double>(nTotal) : 0.0;
    char left[48] = "";
    if (part > 0.0 && part < 1.0)
        std::snprintf(left, sizeof left, ", about %.1f s left", inStage * (1.0 - part) / part);
    std::fprintf(stderr, "\rquadralume-render: %s %lld/%lld, %.1f s%s\x1b[K", stage,
                 static_cast<long long>(nDone), static_cast<long long>(nTotal), elapsed, left);
    std::fflush(stderr);
    m_bShown = true;
}
