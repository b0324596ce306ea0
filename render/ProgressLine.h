// The progress line quadralume-render shows on a terminal.
#pragma once

#include <chrono>
#include <cstdint>

// Rows computed and written, the time so far and the time left, redrawn at most four times a
// second on one line of stderr.
class ProgressLine {
public:
    ProgressLine(bool bShow, std::int64_t nRows) : m_bShow(bShow), m_nRows(nRows) {}
    ~ProgressLine() { Clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void Show(const char* what, std::int64_t nComputed, std::int64_t nWritten);
    // A stage of nTotal steps with nDone made: the time so far, and the time the stage has left
    // at the pace it has had since it began.
    void ShowStage(const char* stage, std::int64_t nDone, std::int64_t nTotal);
    // Erases the line, so that a message or the shell's prompt starts on a clean one.
    void Clear();

private:
    using Clock = std::chrono::steady_clock;

    bool m_bShow;
    std::int64_t m_nRows;
    bool m_bShown = false;
    Clock::time_point m_start = Clock::now();
    Clock::time_point m_last{};
    const char* m_stage = nullptr;
    Clock::time_point m_stageStart{};
};
