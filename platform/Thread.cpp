// Thread objects with message queues: creation, the run gate, the message loop, handles and waits.
// The system threads beneath them come from ThreadPool.cpp.
#include "platform/ThreadPrivate.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_map>

struct PlatformHandle {
    std::shared_ptr<ThreadState> pState;
};

namespace {

// The threads alive by id, and the signal that one of them ended. Leaked on purpose: the
// application object's destructor waits for threads at process exit, after ordinary statics may
// already be destroyed.
struct Registry {
    std::mutex mutex;
    std::condition_variable endedCv;
    std::unordered_map<DWORD, std::weak_ptr<ThreadState>> threads;
};

Registry& TheRegistry() {
    static auto* pRegistry = new Registry;
    return *pRegistry;
}

std::atomic<DWORD> g_nLastThreadId{0};
std::atomic<void (*)(int)> g_pfnMainLoopQuit{nullptr};

thread_local ThreadState* t_pCurrent = nullptr;

DWORD NextThreadId() {
    DWORD id;
    do
        id = g_nLastThreadId.fetch_add(1, std::memory_order_relaxed) + 1;
    while (id == 0);
    return id;
}

void Unregister(ThreadState& state) {
    Registry& reg = TheRegistry();
    {
        std::lock_guard lock(reg.mutex);
        state.bEnded = true;
        reg.threads.erase(state.id);
    }
    reg.endedCv.notify_all();
}

} // namespace

bool AfxLiveThread(std::shared_ptr<ThreadState> pState, const std::shared_ptr<PooledThread>& pCarrier) {
    ThreadState& state = *pState;
    t_pCurrent = &state;

    CWinThread* pThread;
    {
        std::unique_lock lock(state.mutex);
        state.cv.wait(lock, [&] { return state.bResumed; });
        pThread = state.pThread;
    }
    // A null object means it was destroyed before the thread ever ran: end without touching it.
    if (pThread != nullptr) {
        if (pThread->InitInstance())
            state.nExitCode = pThread->Run();
        state.nExitCode = pThread->ExitInstance();
        if (pThread->m_bAutoDelete)
            delete pThread;
    }

    {
        std::lock_guard lock(state.mutex);
        state.bQueueClosed = true;
        state.queue.clear();
    }
    const bool bPooled = AfxReturnToPool(pCarrier);
    Unregister(state);
    t_pCurrent = nullptr;
    return bPooled;
}

namespace {

// Opens a thread's run gate, forgetting its object first when that is gone, and wakes whoever
// waits for it: a thread at the gate, or the pooled thread set aside for it. Returns whether the
// gate was closed.
bool OpenGate(const std::shared_ptr<ThreadState>& pState, bool bObjectGone) {
    {
        std::lock_guard lock(pState->mutex);
        if (bObjectGone)
            pState->pThread = nullptr;
        if (pState->bResumed)
            return false;
        pState->bResumed = true;
    }
    pState->cv.notify_all();
    AfxWakeCarrier(pState);
    return true;
}

ThreadState* StateOf(HANDLE h) {
    return h != nullptr ? h->pState.get() : nullptr;
}

} // namespace

IMPLEMENT_DYNAMIC(CWinThread, CObject)

CWinThread::CWinThread() = default;

CWinThread::~CWinThread() {
    // A thread still waiting at its gate must not run on an object that no longer exists.
    if (m_pState)
        OpenGate(m_pState, true);
    if (m_hThread != nullptr) {
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    m_pState.reset();
}

BOOL CWinThread::InitInstance() {
    return FALSE;
}

int CWinThread::Run() {
    if (!m_pState)
        return 0;
    ThreadState& state = *m_pState;
    for (;;) {
        MSG msg;
        {
            std::unique_lock lock(state.mutex);
            state.cv.wait(lock, [&] { return !state.queue.empty(); });
            msg = state.queue.front();
            state.queue.pop_front();
        }
        if (msg.message == WM_QUIT)
            return static_cast<int>(msg.wParam);
        if (const MsgMapEntry* pEntry = FindMessageEntry(MsgKind::Thread, msg.message)) {
            MsgArgs args;
            args.message = msg.message;
            args.wParam = msg.wParam;
            args.lParam = msg.lParam;
            pEntry->pfn(this, args);
        }
    }
}

int CWinThread::ExitInstance() {
    return m_pState ? m_pState->nExitCode : 0;
}

DWORD CWinThread::ResumeThread() {
    // The object may delete itself as soon as the gate opens: only the local reference is used.
    const std::shared_ptr<ThreadState> pState = m_pState;
    if (!pState)
        return 0xFFFFFFFFu;
    return OpenGate(pState, false) ? 1 : 0;
}

CWinThread* AfxBeginThread(const CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, void* lpSecurityAttrs) {
    // std::thread offers neither priorities, stack sizes nor security attributes; all get defaults.
    (void)nPriority;
    (void)nStackSize;
    (void)lpSecurityAttrs;
    if (pThreadClass == nullptr || !pThreadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread)))
        return nullptr;
    CObject* pObject = pThreadClass->CreateObject();
    auto* pThread = dynamic_cast<CWinThread*>(pObject);
    if (pThread == nullptr) {
        delete pObject;
        return nullptr;
    }

    std::shared_ptr<ThreadState> pState;
    try {
        pState = std::make_shared<ThreadState>();
        pThread->m_hThread = new PlatformHandle{pState};
    } catch (const std::bad_alloc&) {
        delete pThread;
        return nullptr;
    }
    pState->id = NextThreadId();
    pState->pThread = pThread;
    const bool bSuspended = (dwCreateFlags & CREATE_SUSPENDED) != 0;
    pState->bResumed = !bSuspended;
    pThread->m_pState = pState;
    pThread->m_nThreadID = pState->id;

    Registry& reg = TheRegistry();
    try {
        {
            std::lock_guard lock(reg.mutex);
            reg.threads.emplace(pState->id, pState);
        }
        AfxStartThread(pState, bSuspended);
    } catch (const std::exception&) {
        {
            std::lock_guard lock(reg.mutex);
            reg.threads.erase(pState->id);
        }
        delete pThread;
        return nullptr;
    }
    return pThread;
}

BOOL PostThreadMessage(DWORD idThread, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<ThreadState> pState;
    {
        Registry& reg = TheRegistry();
        std::lock_guard lock(reg.mutex);
        auto it = reg.threads.find(idThread);
        if (it != reg.threads.end())
            pState = it->second.lock();
    }
    return pState ? pState->Post(message, wParam, lParam) : FALSE;
}

void PostQuitMessage(int nExitCode) {
    if (t_pCurrent != nullptr) {
        t_pCurrent->Post(WM_QUIT, static_cast<WPARAM>(nExitCode), 0);
        return;
    }
    if (auto pfnQuit = g_pfnMainLoopQuit.load())
        pfnQuit(nExitCode);
}

void AfxSetMainLoopQuitHandler(void (*pfnQuit)(int nExitCode)) {
    g_pfnMainLoopQuit.store(pfnQuit);
}

HANDLE DuplicateThreadHandle(HANDLE hThread) {
    if (hThread == nullptr)
        return nullptr;
    return new (std::nothrow) PlatformHandle{hThread->pState};
}

BOOL CloseHandle(HANDLE hObject) {
    if (hObject == nullptr)
        return FALSE;
    delete hObject;
    return TRUE;
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
    if (nCount == 0 || lpHandles == nullptr)
        return WAIT_FAILED;
    const HANDLE* const pEnd = lpHandles + nCount;
    if (std::find(lpHandles, pEnd, nullptr) != pEnd)
        return WAIT_FAILED;

    // Nothing here allocates, so a wait cannot fail for want of memory.
    Registry& reg = TheRegistry();
    DWORD nFirstEnded = nCount;
    auto ended = [](HANDLE h) { return StateOf(h)->bEnded; };
    auto done = [&] {
        if (bWaitAll)
            return std::all_of(lpHandles, pEnd, ended);
        const HANDLE* it = std::find_if(lpHandles, pEnd, ended);
        nFirstEnded = static_cast<DWORD>(it - lpHandles);
        return it != pEnd;
    };
    {
        std::unique_lock lock(reg.mutex);
        if (dwMilliseconds == INFINITE) {
            reg.endedCv.wait(lock, done);
        } else {
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(dwMilliseconds);
            if (!reg.endedCv.wait_until(lock, deadline, done))
                return WAIT_TIMEOUT;
        }
    }

    // An ended thread has left its object for good: what remains of it touches only the pool.
    return bWaitAll ? WAIT_OBJECT_0 : WAIT_OBJECT_0 + nFirstEnded;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    return WaitForMultipleObjects(1, &hHandle, TRUE, dwMilliseconds);
}

void Sleep(DWORD dwMilliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

void GetSystemInfo(SYSTEM_INFO* lpSystemInfo) {
    if (lpSystemInfo == nullptr)
        return;
    lpSystemInfo->dwNumberOfProcessors = std::max(1u, std::thread::hardware_concurrency());
}
