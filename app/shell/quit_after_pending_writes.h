#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>

class QCoreApplication;
class QEventLoop;

namespace orvane {

// Holds the application's quit until the pending local writes are saved. A
// save runs on the event loop, so one still pending when the loop ends is
// lost; the quit request is therefore taken back, the writes are awaited
// while the loop still runs, and the quit is then issued again. Covers every
// quit that goes through the application's quit event (quit() and the last
// window closing); an exit() that ends the loop directly (the confirmed
// close of the window) is covered by exec().
class QuitAfterPendingWrites : public QObject {
    Q_OBJECT
public:
    using FinishWrites = std::function<QCoro::Task<void>()>;
    // How long writes still pending after an exit() may hold the process.
    static constexpr qint64 kWritesAfterExitLimitMs = 5000;

    // Watches `app`'s quit events until destroyed.
    QuitAfterPendingWrites(QCoreApplication &app, FinishWrites finishWrites);
    ~QuitAfterPendingWrites() override;

    // Runs the application's event loop and returns its code once the
    // pending writes are saved, however the loop ended.
    int exec();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<void> finishThenQuit();

    enum class Phase { Running, Finishing, Quitting };

    QCoreApplication &m_app;
    FinishWrites m_finishWrites;
    Phase m_phase = Phase::Running;
    // Set while exec() waits for writes after the loop has ended; the finish
    // marks them done and ends that wait.
    QEventLoop *m_exitWait = nullptr;
    bool m_exitWritesDone = false;
};

} // namespace orvane
