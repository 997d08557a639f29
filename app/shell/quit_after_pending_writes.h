#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>

class QCoreApplication;

namespace orvane {

// Holds the application's quit until the pending local writes are saved. A
// save runs on the event loop, so one still pending when the loop ends is
// lost; the quit request is therefore taken back, the writes are awaited
// while the loop still runs, and the quit is then issued again. Covers every
// quit that goes through the application's quit event (quit() and the last
// window closing); exit() bypasses it.
class QuitAfterPendingWrites : public QObject {
    Q_OBJECT
public:
    using FinishWrites = std::function<QCoro::Task<void>()>;

    // Watches `app`'s quit events until destroyed.
    QuitAfterPendingWrites(QCoreApplication &app, FinishWrites finishWrites);
    ~QuitAfterPendingWrites() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<void> finishThenQuit();

    enum class Phase { Running, Finishing, Quitting };

    QCoreApplication &m_app;
    FinishWrites m_finishWrites;
    Phase m_phase = Phase::Running;
};

} // namespace orvane
