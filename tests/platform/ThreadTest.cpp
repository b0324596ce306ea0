// Threads with message queues: the run gate, the message loop, self-deletion, handles and waits.
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr UINT WM_TEST_NOTE = WM_USER + 1; // wParam is appended to the log
constexpr UINT WM_TEST_QUIT = WM_USER + 2; // quits with exit code wParam
constexpr DWORD kWaitMs = 10000;           // generous bound; a healthy run never gets near it

// What the test threads did, in order, across all of them.
struct Log {
    std::mutex mutex;
    std::vector<std::string> entries;

    void Add(std::string s) {
        std::lock_guard lock(mutex);
        entries.push_back(std::move(s));
    }
    std::vector<std::string> Take() {
        std::lock_guard lock(mutex);
        return std::move(entries);
    }
};
Log g_log;

class CTestThread : public CWinThread {
    DECLARE_DYNCREATE(CTestThread)
public:
    static inline BOOL s_bInitResult = TRUE;
    static inline BOOL s_bAutoDelete = TRUE;

    CTestThread() { m_bAutoDelete = s_bAutoDelete; }
    ~CTestThread() override { g_log.Add("deleted"); }
    BOOL InitInstance() override {
        g_log.Add("init");
        return s_bInitResult;
    }
    int ExitInstance() override {
        const int nCode = CWinThread::ExitInstance();
        g_log.Add("exit " + std::to_string(nCode));
        return nCode;
    }

protected:
    void OnNote(WPARAM wParam, LPARAM) { g_log.Add("note " + std::to_string(wParam)); }
    void OnTestQuit(WPARAM wParam, LPARAM) { PostQuitMessage(static_cast<int>(wParam)); }

    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CTestThread, CWinThread)
// clang-format off
BEGIN_MESSAGE_MAP(CTestThread, CWinThread)
ON_THREAD_MESSAGE(WM_TEST_NOTE, OnNote)
ON_THREAD_MESSAGE(WM_TEST_QUIT, OnTestQuit)
END_MESSAGE_MAP()
// clang-format on

class ThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        CTestThread::s_bInitResult = TRUE;
        CTestThread::s_bAutoDelete = TRUE;
        g_log.Take();
    }

    // Starts a test thread and returns a handle of its own that outlives the object.
    static CWinThread* Begin(DWORD dwFlags, HANDLE* phDup) {
        CWinThread* p = AfxBeginThread(RUNTIME_CLASS(CTestThread), THREAD_PRIORITY_NORMAL, 0, dwFlags);
        EXPECT_NE(p, nullptr);
        if (p == nullptr)
            return nullptr;
        *phDup = DuplicateThreadHandle(p->m_hThread);
        EXPECT_NE(*phDup, nullptr);
        return p;
    }
};

TEST_F(ThreadTest, SuspendedThreadGetsMessagesPostedBeforeResumeAfterInit) {
    HANDLE hDup = nullptr;
    CWinThread* p = Begin(CREATE_SUSPENDED, &hDup);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->m_nThreadID, 0u);
    EXPECT_NE(p->m_hThread, nullptr);
    const DWORD id = p->m_nThreadID;

    EXPECT_TRUE(PostThreadMessage(id, WM_TEST_NOTE, 42, 0));
    EXPECT_TRUE(PostThreadMessage(id, WM_USER + 99, 0, 0)); // unmapped: ignored
    EXPECT_TRUE(PostThreadMessage(id, WM_TEST_QUIT, 7, 0));
    EXPECT_EQ(WaitForSingleObject(hDup, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(g_log.Take().empty()); // nothing ran while suspended

    EXPECT_EQ(p->ResumeThread(), 1u);
    // The object deletes itself as the thread ends; only the duplicate may be used from here on.
    ASSERT_EQ(WaitForSingleObject(hDup, kWaitMs), WAIT_OBJECT_0);
    EXPECT_EQ(g_log.Take(), (std::vector<std::string>{"init", "note 42", "exit 7", "deleted"}));

    // The duplicate stays valid and signalled; the thread no longer takes messages.
    EXPECT_EQ(WaitForSingleObject(hDup, 0), WAIT_OBJECT_0);
    EXPECT_FALSE(PostThreadMessage(id, WM_TEST_NOTE, 1, 0));
    EXPECT_TRUE(CloseHandle(hDup));
}

TEST_F(ThreadTest, InitFailureSkipsTheLoopButStillExitsAndDeletes) {
    CTestThread::s_bInitResult = FALSE;
    HANDLE hDup = nullptr;
    // Suspended first: a thread that runs at once may delete itself before its handle is read.
    CWinThread* p = Begin(CREATE_SUSPENDED, &hDup);
    ASSERT_NE(p, nullptr);
    p->ResumeThread();
    ASSERT_EQ(WaitForSingleObject(hDup, kWaitMs), WAIT_OBJECT_0);
    EXPECT_EQ(g_log.Take(), (std::vector<std::string>{"init", "exit 0", "deleted"}));
    CloseHandle(hDup);
}

TEST_F(ThreadTest, ThreadThatNobodyWaitsForCleansUpAfterItself) {
    // No handle but the object's own: the thread is the last owner of its record and lets go of
    // itself as it ends.
    CTestThread::s_bInitResult = FALSE;
    CWinThread* p = AfxBeginThread(RUNTIME_CLASS(CTestThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(p, nullptr);
    const DWORD id = p->m_nThreadID;
    p->ResumeThread();
    for (int i = 0; i < 10000 && PostThreadMessage(id, WM_TEST_NOTE, 0, 0); ++i)
        Sleep(1);
    EXPECT_FALSE(PostThreadMessage(id, WM_TEST_NOTE, 0, 0));
    EXPECT_EQ(g_log.Take(), (std::vector<std::string>{"init", "exit 0", "deleted"}));
}

TEST_F(ThreadTest, ObjectWithoutAutoDeleteOutlivesItsThread) {
    CTestThread::s_bAutoDelete = FALSE;
    HANDLE hDup = nullptr;
    CWinThread* p = Begin(0, &hDup);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ResumeThread(), 0u); // it was never suspended
    PostThreadMessage(p->m_nThreadID, WM_TEST_QUIT, 3, 0);
    ASSERT_EQ(WaitForSingleObject(hDup, kWaitMs), WAIT_OBJECT_0);
    EXPECT_EQ(g_log.Take(), (std::vector<std::string>{"init", "exit 3"}));
    EXPECT_EQ(WaitForSingleObject(p->m_hThread, 0), WAIT_OBJECT_0);
    delete p;
    EXPECT_EQ(g_log.Take(), (std::vector<std::string>{"deleted"}));
    CloseHandle(hDup);
}

TEST_F(ThreadTest, DeletingAnObjectThatNeverRanEndsItsThreadUntouched) {
    HANDLE hDup = nullptr;
    CWinThread* p = Begin(CREATE_SUSPENDED, &hDup);
    ASSERT_NE(p, nullptr);
    delete p;
    ASSERT_EQ(WaitForSingleObject(hDup, kWaitMs), WAIT_OBJECT_0);
    EXPECT_EQ(g_log.Take(), (std::vector<std::string>{"deleted"}));
    CloseHandle(hDup);
}

TEST_F(ThreadTest, WaitsForAllAndForAnyOfManyThreads) {
    // More threads than a single native wait of the original platform could take.
    constexpr int kThreads = 80;
    std::vector<CWinThread*> threads;
    std::vector<HANDLE> handles(kThreads);
    std::vector<DWORD> ids;
    for (int i = 0; i < kThreads; ++i) {
        CWinThread* p = Begin(CREATE_SUSPENDED, &handles[i]);
        ASSERT_NE(p, nullptr);
        threads.push_back(p);
        ids.push_back(p->m_nThreadID);
    }
    for (int i = 1; i < kThreads; ++i)
        EXPECT_NE(ids[i], ids[i - 1]);
    EXPECT_EQ(WaitForMultipleObjects(kThreads, handles.data(), TRUE, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForMultipleObjects(kThreads, handles.data(), FALSE, 1), WAIT_TIMEOUT);

    for (CWinThread* p : threads)
        p->ResumeThread();
    // Only thread 57 quits at first: a wait for any reports it, a wait for all goes on.
    ASSERT_TRUE(PostThreadMessage(ids[57], WM_TEST_QUIT, 0, 0));
    EXPECT_EQ(WaitForMultipleObjects(kThreads, handles.data(), FALSE, kWaitMs), WAIT_OBJECT_0 + 57);
    EXPECT_EQ(WaitForMultipleObjects(kThreads, handles.data(), TRUE, 0), WAIT_TIMEOUT);

    for (int i = 0; i < kThreads; ++i) {
        if (i != 57) {
            EXPECT_TRUE(PostThreadMessage(ids[i], WM_TEST_QUIT, 0, 0));
        }
    }
    EXPECT_EQ(WaitForMultipleObjects(kThreads, handles.data(), TRUE, INFINITE), WAIT_OBJECT_0);
    for (HANDLE h : handles)
        EXPECT_TRUE(CloseHandle(h));
}

TEST_F(ThreadTest, ThreadsBegunRightAfterOthersEndedKeepTheirOwnQueuesAndQuits) {
    // Each generation starts as soon as the wait for the one before returns, so its objects run on
    // the system threads the last one left; a quit or a note that went astray would hang the wait
    // or show in the log.
    constexpr int kThreads = 20;
    for (int gen = 0; gen < 4; ++gen) {
        std::vector<HANDLE> handles(kThreads);
        std::vector<CWinThread*> threads;
        for (int i = 0; i < kThreads; ++i) {
            CWinThread* p = Begin(CREATE_SUSPENDED, &handles[i]);
            ASSERT_NE(p, nullptr);
            threads.push_back(p);
            const int tag = gen * 100 + i;
            EXPECT_TRUE(PostThreadMessage(p->m_nThreadID, WM_TEST_NOTE, static_cast<WPARAM>(tag), 0));
            EXPECT_TRUE(PostThreadMessage(p->m_nThreadID, WM_TEST_QUIT, static_cast<WPARAM>(tag), 0));
        }
        for (CWinThread* p : threads)
            p->ResumeThread();
        ASSERT_EQ(WaitForMultipleObjects(kThreads, handles.data(), TRUE, kWaitMs), WAIT_OBJECT_0);
        for (HANDLE h : handles)
            CloseHandle(h);

        std::vector<std::string> entries = g_log.Take();
        std::vector<std::string> expected;
        for (int i = 0; i < kThreads; ++i) {
            const std::string tag = std::to_string(gen * 100 + i);
            expected.insert(expected.end(), {"init", "note " + tag, "exit " + tag, "deleted"});
        }
        std::sort(entries.begin(), entries.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(entries, expected) << "generation " << gen;
    }
}

TEST_F(ThreadTest, BadArgumentsAreRefused) {
    HANDLE none = nullptr;
    EXPECT_EQ(WaitForMultipleObjects(1, &none, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(0, nullptr, TRUE, 0), WAIT_FAILED);
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_EQ(DuplicateThreadHandle(nullptr), nullptr);
    EXPECT_FALSE(PostThreadMessage(0, WM_TEST_NOTE, 0, 0));
    EXPECT_EQ(AfxBeginThread(nullptr), nullptr);
    EXPECT_EQ(AfxBeginThread(&CObject::classCObject), nullptr);
}

int g_nMainQuitCode = -1;

TEST_F(ThreadTest, QuitOnTheMainThreadGoesToTheMainLoopHandler) {
    AfxSetMainLoopQuitHandler([](int nExitCode) { g_nMainQuitCode = nExitCode; });
    PostQuitMessage(5);
    AfxSetMainLoopQuitHandler(nullptr);
    EXPECT_EQ(g_nMainQuitCode, 5);
    PostQuitMessage(6); // no handler: nothing happens
    EXPECT_EQ(g_nMainQuitCode, 5);
}

TEST(SystemInfo, ReportsAtLeastOneProcessor) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    EXPECT_GE(info.dwNumberOfProcessors, 1u);
}

} // namespace
