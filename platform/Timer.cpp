// The windowless timer: one QTimer per id on the main thread's event loop.
#include "platform/Timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <map>

namespace {

// Every timer by its id, each a QTimer of the main thread without a parent, so that it outlives
// the windowing system's application object as the host does. Killing a timer from inside its own
// procedure is safe: the QTimer is stopped at once and deleted only once the event loop is back.
struct TimerHost {
    std::map<UINT_PTR, QTimer*> timers;
    UINT_PTR nLastId = 0;
    QElapsedTimer clock;
};

// Created on first use on the main thread and leaked, so that nothing depends on the order of
// static destruction at process exit.
TimerHost& Host() {
    static auto* pHost = [] {
        auto* p = new TimerHost;
        p->clock.start();
        return p;
    }();
    return *pHost;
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
    TimerHost& host = Host();
    const int nInterval = static_cast<int>(uElapse > 0x7FFFFFFFu ? 0x7FFFFFFFu : uElapse);
    // An id that exists is restarted with the new interval and procedure, as the windowless timers
    // of the original platform are; any other gets a new timer.
    auto it = host.timers.find(nIDEvent);
    if (it == host.timers.end()) {
        UINT_PTR id = ++host.nLastId;
        if (id == 0)
            id = ++host.nLastId;
        it = host.timers.emplace(id, new QTimer).first;
    }
    const UINT_PTR id = it->first;
    QTimer* pTimer = it->second;
    pTimer->disconnect();
    QObject::connect(pTimer, &QTimer::timeout, pTimer, [id, lpTimerFunc] {
        lpTimerFunc(nullptr, WM_TIMER, id, static_cast<DWORD>(Host().clock.elapsed()));
    });
    pTimer->start(nInterval);
    if (!pTimer->isActive()) {
        KillTimer(nullptr, id);
        return 0;
    }
    return id;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    if (hWnd != nullptr || uIDEvent == 0 || !OnMainThread())
        return FALSE;
    TimerHost& host = Host();
    const auto it = host.timers.find(uIDEvent);
    if (it == host.timers.end())
        return FALSE;
    it->second->stop();
    it->second->deleteLater();
    host.timers.erase(it);
    return TRUE;
}
