#include "app/shell/quit_after_pending_writes.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>

namespace orvane {

QuitAfterPendingWrites::QuitAfterPendingWrites(QCoreApplication &app, FinishWrites finishWrites)
    : m_app(app), m_finishWrites(std::move(finishWrites))
{
    m_app.installEventFilter(this);
}

QuitAfterPendingWrites::~QuitAfterPendingWrites() { m_app.removeEventFilter(this); }

bool QuitAfterPendingWrites::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Quit || watched != &m_app)
        return false;
    switch (m_phase) {
    case Phase::Quitting:
        return false;
    case Phase::Finishing:
        // The quit already asked for follows once the writes are done.
        return true;
    case Phase::Running:
        m_phase = Phase::Finishing;
        spawn(finishThenQuit(), QStringLiteral("QuitAfterPendingWrites"));
        return true;
    }
    return false;
}

int QuitAfterPendingWrites::exec()
{
    const int code = QCoreApplication::exec();
    // exit() ends the loop without a quit event, and writes made after the
    // quit's own flush (a record cleared on the way out) would be lost with
    // the process: whatever is pending is finished here in a loop of its
    // own, under a limit.
    QEventLoop waiting;
    m_exitWait = &waiting;
    m_exitWritesDone = false;
    if (m_phase == Phase::Running) {
        m_phase = Phase::Finishing;
        spawn(finishThenQuit(), QStringLiteral("QuitAfterPendingWrites"));
    }
    if (!m_exitWritesDone) {
        TimerHandle limit = Clock::instance().singleShot(kWritesAfterExitLimitMs, &waiting, [&waiting] {
            log(QStringLiteral("QuitAfterPendingWrites: writes still pending at exit were dropped"));
            waiting.quit();
        });
        waiting.exec();
        limit.cancel();
    }
    m_exitWait = nullptr;
    return code;
}

QCoro::Task<void> QuitAfterPendingWrites::finishThenQuit()
{
    QPointer<QuitAfterPendingWrites> self(this);
    try {
        co_await m_finishWrites();
    } catch (...) {
        // A failed save must not keep the program from quitting.
        log(QStringLiteral("QuitAfterPendingWrites: ") + errorText(std::current_exception()));
    }
    if (!self)
        co_return;
    if (m_exitWait) {
        // The loop has already ended: there is no quit left to issue.
        m_phase = Phase::Running;
        m_exitWritesDone = true;
        m_exitWait->quit();
        co_return;
    }
    // Delivered at once on the UI thread; when a window refuses to close the
    // program goes on running and the next quit waits for the writes again.
    m_phase = Phase::Quitting;
    QCoreApplication::quit();
    m_phase = Phase::Running;
}

} // namespace orvane
