// What the window's runs were started with, so that the picture of the last finished run can be
// saved and named after its settings, even once the region or resolution has been changed
// without starting another run.
#pragma once

#include "app/RunGeometry.h"

#include <cstdint>
#include <optional>

// The settings a run computes with; the colours are not among them, as they may change at any time.
struct RecordedRun {
    PlaneRegion region;
    std::int32_t nResolution = 0; // points on the long side
    int bInversion = 0;
    double inversionRatio = 0.0; // meaningful only for an inverted run
    std::int32_t nBands = 0;     // one worker each
};

class CRunRecord {
public:
    // A run has started. bComplete is false when its count image or one of its workers is missing:
    // such a run never counts as finished, since some of its bands stay empty.
    void Started(const RecordedRun& settings, bool bComplete) {
        m_current = settings;
        m_bCurrentComplete = bComplete;
        m_bCurrentFinished = false;
    }

    // Every worker of the run started last is done.
    void Finished() {
        if (!m_current || !m_bCurrentComplete)
            return;
        m_bCurrentFinished = true;
        m_lastFinished = m_current;
    }

    // Whether the count image is that of a finished run (the run started last has finished).
    bool IsCurrentFinished() const { return m_bCurrentFinished; }
    // The settings of the last run that finished, which a later run may since have replaced in
    // the count image; null before any run has finished.
    const RecordedRun* LastFinished() const { return m_lastFinished ? &*m_lastFinished : nullptr; }

private:
    std::optional<RecordedRun> m_current;
    bool m_bCurrentComplete = false;
    bool m_bCurrentFinished = false;
    std::optional<RecordedRun> m_lastFinished;
};
