// Running the deep engine on a thread of its own, so that the main thread can draw the progress
// line and pass a stop signal on.
#include "render/DeepRun.h"

#include "render/DeepOptions.h"

#include <chrono>
#include <functional>
#include <thread>
#include <utility>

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

// Runs work (true when complete) on a thread of its own while the main thread draws the stages
// of shown; the engine reads the signal's flag itself and stops within milliseconds in every stage.
DeepRunResult RunWatched(const std::function<bool(DeepProgress&)>& work, const std::atomic<int>* pStop,
                         ProgressLine& progress) {
    DeepProgress shown;
    std::atomic<bool> bFinished{false};
    bool bComplete = false;
    std::thread worker([&] {
        bComplete = work(shown);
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

} // namespace

DeepRunResult ComputeDeepPicture(const RenderSettings& s, std::int32_t* counts, const std::atomic<int>* pStop,
                                 ProgressLine& progress) {
    const DeepView view = DeepViewOf(s);
    return RunWatched(
        [&](DeepProgress& shown) { return ComputeDeepCounts(view, counts, s.nBands, *pStop, &shown); }, pStop,
        progress);
}

DeepRunResult PrepareDeepGrid(const RenderSettings& s, const std::atomic<int>* pStop, ProgressLine& progress,
                              std::shared_ptr<const DeepPrepared>* pPrepared) {
    const DeepView view = DeepGridViewOf(s);
    std::unique_ptr<DeepPrepared> prepared;
    const DeepRunResult result = RunWatched(
        [&](DeepProgress& shown) {
            prepared = PrepareDeepView(view, *pStop, &shown);
            return prepared != nullptr;
        },
        pStop, progress);
    if (result == DeepRunResult::Done)
        *pPrepared = std::move(prepared);
    return result;
}

SubRowFill DeepSubRowFill(std::shared_ptr<const DeepPrepared> prepared) {
    return [prepared](std::int32_t i, std::int32_t* pCounts, double* pMu,
                      const std::atomic<std::int32_t>& stop) {
        // Each worker of the grid computes its rows on its own thread; the tiles of one row then
        // keep its lanes busy.
        ComputeDeepRows(*prepared, prepared->View().height - 1 - i, 1, pCounts, pMu, 1, stop);
    };
}
