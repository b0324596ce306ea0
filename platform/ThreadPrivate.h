// The thread part's private records, shared by Thread.cpp (objects, queues, waits) and
// ThreadPool.cpp (the system threads beneath them). Included only by those two files.
#pragma once

#include "platform/Thread.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

struct PooledThread;

// Everything the layer knows of one thread object's thread. The object, its handles and the
// running thread each hold a reference; whichever lets go last frees it.
struct ThreadState {
    DWORD id = 0;

    // Guards the queue, the gate and pThread.
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<MSG> queue;
    bool bQueueClosed = false;     // the thread has ended; posts are refused
    bool bResumed = false;         // the run gate is open
    CWinThread* pThread = nullptr; // null once the object is gone

    // Written and read under the registry's mutex.
    bool bEnded = false;

    // Only the thread itself reads and writes this.
    int nExitCode = 0;

    // The pooled system thread set aside for a suspended thread, handed it when the gate opens,
    // so that it wakes once rather than once for the hand-over and again at the gate. Guarded by
    // the pool's mutex.
    std::shared_ptr<PooledThread> pCarrier;

    ThreadState() = default;
    ThreadState(const ThreadState&) = delete;
    ThreadState& operator=(const ThreadState&) = delete;

    BOOL Post(UINT message, WPARAM wParam, LPARAM lParam) {
        {
            std::lock_guard lock(mutex);
            if (bQueueClosed)
                return FALSE;
            queue.push_back(MSG{message, wParam, lParam});
        }
        cv.notify_all();
        return TRUE;
    }
};

// Thread.cpp: one object's life on the calling system thread, from its gate to its end. Returns
// whether the system thread went back to the pool, which it does before the end is signalled, so
// that whoever waited for the end finds it there for the next object.
bool AfxLiveThread(std::shared_ptr<ThreadState> pState, const std::shared_ptr<PooledThread>& pCarrier);

// ThreadPool.cpp: runs the thread's life on a waiting system thread, or on a new one when none
// waits. A suspended thread's waiting carrier is only set aside, for AfxWakeCarrier.
void AfxStartThread(const std::shared_ptr<ThreadState>& pState, bool bSuspended);
// Hands a thread whose gate has just opened the carrier set aside for it, if any.
void AfxWakeCarrier(const std::shared_ptr<ThreadState>& pState);
// Puts a carrier whose object has ended back among the waiting ones; false when enough wait.
bool AfxReturnToPool(const std::shared_ptr<PooledThread>& pCarrier);
