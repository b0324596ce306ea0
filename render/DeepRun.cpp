// Running the deep engine on a thread of its own, so that the main thread can draw the progress
// line and pass a stop signal on.
#include "render/DeepRun.h"

#include "render/DeepOptions.h"

#include <chrono>
#include <thread>

namespace {

const char* StageName(int stage) {
    switch (static_cast<DeepStage>(stage)) {
    case DeepStage::kReference:
        return "reference orbit: iterations";
    case DeepStage::kTables:
        return "tables: blocks";
    default:
        return "pixels:";
    }
}

} // namespace

DeepRunResult ComputeDeepPicture(const RenderSettings& s, std::int32_t* counts, const std::atomic<int>* pStop,
                                 ProgressLine& progress) {
    const DeepView view = DeepViewOf(s);
    DeepProgress shown;
    std::atomic<bool> bFinished{false};
    bool bComplete = false;
    // The engine reads the signal's flag itself: it stops within milliseconds in every stage.
    std::thread worker([&] {
        bComplete = ComputeDeepCounts(view, counts, s.nBands, *pStop, &shown);
        bFinished.store(true, std::memory_order_release);
    });
    while (!bFinished.load(std::memory_order_acquire)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const int stage = shown.stage.load(std::memory_order_relaxed);
        if (stage < static_cast<int>(DeepStage::kDone))
            progress.ShowStage(StageName(stage), shown.done.load(std::memory_order_relaxed),
                               shown.total.load(std::memory_order_relaxed));
    }
    worker.join();
    if (pStop->load() != 0)
        return DeepRunResult::Stopped;
    return bComplete ? DeepRunResult::Done : DeepRunResult::Failed;
}
