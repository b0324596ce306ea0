// The system threads beneath the thread objects, kept in a pool.
//
// A run makes one worker per processor each time it starts, and making a system thread costs tens
// of microseconds: with 15 workers a run's start takes about 1.4 ms with the pool and 2.9 ms
// without it, and a whole run of the default region about 15 ms against 18 ms. So a system thread
// whose object has ended waits here to carry the next object, which std::thread alone cannot do.
#include "platform/ThreadPrivate.h"

#include <thread>
#include <vector>

// A system thread of the pool: it waits until it is handed the next thread to carry.
struct PooledThread {
    std::condition_variable cv;
    std::shared_ptr<ThreadState> pNext; // set under the pool's mutex
};

namespace {

// The system threads waiting for a thread to carry. Leaked on purpose: a pooled thread may still
// be on its way back here while the process exits.
struct Pool {
    std::mutex mutex;
    std::vector<std::shared_ptr<PooledThread>> idle;
};

// Threads beyond this many waiting end instead, so a burst of threads is not kept for good.
constexpr std::size_t kMaxIdleThreads = 64;

Pool& ThePool() {
    static auto* pPool = new Pool;
    return *pPool;
}

void PooledThreadMain(std::shared_ptr<ThreadState> pState) {
    Pool& pool = ThePool();
    const auto pSelf = std::make_shared<PooledThread>();
    while (AfxLiveThread(std::move(pState), pSelf)) {
        std::unique_lock lock(pool.mutex);
        pSelf->cv.wait(lock, [&] { return pSelf->pNext != nullptr; });
        pState = std::move(pSelf->pNext);
    }
}

} // namespace

void AfxStartThread(const std::shared_ptr<ThreadState>& pState, bool bSuspended) {
    Pool& pool = ThePool();
    std::shared_ptr<PooledThread> pIdle;
    {
        std::lock_guard lock(pool.mutex);
        if (!pool.idle.empty()) {
            pIdle = std::move(pool.idle.back());
            pool.idle.pop_back();
            if (bSuspended) {
                pState->pCarrier = std::move(pIdle);
                return;
            }
            pIdle->pNext = pState;
        }
    }
    if (pIdle) {
        // Outside the lock, so that the thread does not wake only to wait for it; the reference
        // keeps its condition alive even if it has run its object and ended by now.
        pIdle->cv.notify_one();
        return;
    }
    std::thread(PooledThreadMain, pState).detach();
}

void AfxWakeCarrier(const std::shared_ptr<ThreadState>& pState) {
    std::shared_ptr<PooledThread> pCarrier;
    {
        std::lock_guard lock(ThePool().mutex);
        pCarrier = std::move(pState->pCarrier);
        if (!pCarrier)
            return;
        pCarrier->pNext = pState;
    }
    pCarrier->cv.notify_one();
}

bool AfxReturnToPool(const std::shared_ptr<PooledThread>& pCarrier) {
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    if (pool.idle.size() >= kMaxIdleThreads)
        return false;
    pool.idle.push_back(pCarrier);
    return true;
}
