// Threads with message queues of their own, waits, pauses and the processor count.
//
// This part of the layer is plain C++ (std::thread underneath) and needs no event loop: the engine
// and its tests use it alone.
#pragma once

#include "platform/MessageMap.h"

#include <memory>

inline constexpr DWORD CREATE_SUSPENDED = 0x00000004;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
// What a wait returns when its time-out passed first.
inline constexpr DWORD WAIT_TIMEOUT = 0x00000102;

struct MSG {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

struct ThreadState; // the layer's private per-thread record: queue, run gate, end signal

// A thread with a message queue. Created suspended by AfxBeginThread, it runs InitInstance on its
// own thread when resumed; TRUE enters Run (the message loop), which dispatches thread messages
// through the object's message map until PostQuitMessage. Then ExitInstance runs, and when
// m_bAutoDelete is set the object deletes itself, which closes m_hThread. m_bAutoDelete is read
// on the thread as it ends; whoever changes it must do so before the message that ends the loop.
class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread();
    ~CWinThread() override;

    // Called on the thread once it runs; TRUE enters the message loop, FALSE ends the thread.
    virtual BOOL InitInstance();
    // The message loop; returns the exit code given to PostQuitMessage.
    virtual int Run();
    virtual int ExitInstance();

    // Lets a suspended thread run; returns the previous suspend count (1), or 0 if it already ran.
    DWORD ResumeThread();
    // Messages go to a thread by its id (PostThreadMessage below), never through the object: once
    // the thread runs, it may end and delete its object, and its record with it, at any moment.

    HANDLE m_hThread = nullptr; // closed by the destructor
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE;

    // The layer's record of this thread; private to platform/.
    std::shared_ptr<ThreadState> m_pState;
};

// Creates an object of pThreadClass (which must be dynamically creatable and derive from
// CWinThread) and its thread. With CREATE_SUSPENDED the thread does not run until ResumeThread,
// but its queue already accepts messages. Returns null when the object or the thread cannot be had.
CWinThread* AfxBeginThread(const CRuntimeClass* pThreadClass, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0, void* lpSecurityAttrs = nullptr);

// Queues a message for the thread with that id; FALSE when no such thread is alive.
BOOL PostThreadMessage(DWORD idThread, UINT message, WPARAM wParam, LPARAM lParam);

// Ends the message loop of the calling thread (a worker's, or the main loop).
void PostQuitMessage(int nExitCode);
// How PostQuitMessage ends the main thread's loop, which the windowing part of the layer runs.
void AfxSetMainLoopQuitHandler(void (*pfnQuit)(int nExitCode));

// A second handle to the same thread, valid until closed whatever happens to the first.
HANDLE DuplicateThreadHandle(HANDLE hThread);
BOOL CloseHandle(HANDLE hObject);

// Waits until all (bWaitAll TRUE) or any of the threads have ended. Any count is accepted. Returns
// WAIT_OBJECT_0 (all) or WAIT_OBJECT_0 + the index of the first ended thread (any), WAIT_TIMEOUT, or
// WAIT_FAILED for a null handle. Once it returns for a thread, that thread has finished with its
// object and runs none of its code any more.
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);

void Sleep(DWORD dwMilliseconds);

struct SYSTEM_INFO {
    DWORD dwNumberOfProcessors = 0;
};
void GetSystemInfo(SYSTEM_INFO* lpSystemInfo);
