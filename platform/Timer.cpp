// The windowless timer on Qt's main event loop.
#include "platform/Timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <QTimerEvent>

#include <unordered_map>

namespace {

// Owns every timer as a Qt timer of one object on the main thread and calls each procedure from
// its timer event; killing a timer from inside its own procedure is therefore safe.
class TimerHost : public QObject {
public:
    // Restarts the timer id when it exists, as the windowless timers of the original platform do;
    // otherwise creates a new one.
    UINT_PTR Start(UINT_PTR idExisting, UINT uElapse, TIMERPROC pfn) {
        const int nQtId = startTimer(static_cast<int>(uElapse > 0x7FFFFFFFu ? 0x7FFFFFFFu : uElapse));
        if (nQtId == 0)
            return 0;
        UINT_PTR id = idExisting;
        if (m_timers.count(id) != 0) {
            Stop(id);
        } else {
            id = ++m_nLastId;
            if (id == 0)
                id = ++m_nLastId;
        }
        m_timers[id] = Entry{nQtId, pfn};
        m_ids[nQtId] = id;
        return id;
    }

    BOOL Kill(UINT_PTR id) {
        if (m_timers.count(id) == 0)
            return FALSE;
        Stop(id);
        m_timers.erase(id);
        return TRUE;
    }

protected:
    void timerEvent(QTimerEvent* pEvent) override {
        auto itId = m_ids.find(pEvent->timerId());
        if (itId == m_ids.end())
            return;
        const UINT_PTR id = itId->second;
        const TIMERPROC pfn = m_timers[id].pfn;
        if (pfn != nullptr)
            pfn(nullptr, WM_TIMER, id, static_cast<DWORD>(m_clock.elapsed()));
    }

private:
    void Stop(UINT_PTR id) {
        const int nQtId = m_timers[id].nQtId;
        killTimer(nQtId);
        m_ids.erase(nQtId);
    }

    struct Entry {
        int nQtId = 0;
        TIMERPROC pfn = nullptr;
    };
    std::unordered_map<UINT_PTR, Entry> m_timers;
    std::unordered_map<int, UINT_PTR> m_ids;
    UINT_PTR m_nLastId = 0;
    QElapsedTimer m_clock = [] {
        QElapsedTimer clock;
        clock.start();
        return clock;
    }();
};

// The host is created on first use on the main thread and leaked, so that nothing depends on the
// order of static destruction at process exit.
TimerHost* Host() {
    static auto* pHost = new TimerHost;
    return pHost;
}

bool OnMainThread() {
    const QCoreApplication* pApp = QCoreApplication::instance();
    return pApp != nullptr && QThread::currentThread() == pApp->thread();
}

} // namespace

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
    // Only windowless timers exist here, and they live on the main thread's event loop.
    if (hWnd != nullptr || lpTimerFunc == nullptr || !OnMainThread())
        return 0;
    return Host()->Start(nIDEvent, uElapse, lpTimerFunc);
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    if (hWnd != nullptr || uIDEvent == 0 || !OnMainThread())
        return FALSE;
    return Host()->Kill(uIDEvent);
}
