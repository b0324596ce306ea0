// Running the main event loop for a while, for tests that wait on timers and painting.
#include "platform/App.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <thread>

namespace {

// Runs the event loop for at most nMilliseconds; returns early only for nMilliseconds <= 0.
void RunEventLoopFor(int nMilliseconds) {
    if (QCoreApplication::instance() == nullptr) {
        if (nMilliseconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(nMilliseconds));
        return;
    }
    if (nMilliseconds <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(nMilliseconds, &loop, [&loop] { loop.quit(); });
    loop.exec();
}

} // namespace

void AfxPumpEvents(int nMilliseconds) {
    RunEventLoopFor(nMilliseconds);
}

bool AfxPumpEventsUntil(const std::function<bool()>& pred, int nTimeoutMs) {
    QElapsedTimer clock;
    clock.start();
    RunEventLoopFor(0);
    while (!pred()) {
        const qint64 remaining = nTimeoutMs - clock.elapsed();
        if (remaining <= 0)
            return pred();
        // Short slices keep the predicate checked promptly while timers and painting go on.
        RunEventLoopFor(static_cast<int>(remaining < 5 ? remaining : 5));
    }
    return true;
}
