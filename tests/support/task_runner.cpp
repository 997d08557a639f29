/*
 * Waits for a condition while driving the calling thread's Qt event loop, so coroutines can
 * advance, and gives up after a real-time limit.
 */
#include "tests/support/task_runner.h"

#include <QCoreApplication>
#include <QThread>

namespace orvane::test {

bool pumpUntil(const std::function<bool()> &pred, int realTimeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > realTimeoutMs)
            return false;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is pending, so this pause avoids a busy loop.
        if (!pred())
            QThread::msleep(1);
    }
    return true;
}

} // namespace orvane::test
