#include "app/shell/quit_after_pending_writes.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"

#include <QCoreApplication>
#include <QEvent>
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
    // Delivered at once on the UI thread; when a window refuses to close the
    // program goes on running and the next quit waits for the writes again.
    m_phase = Phase::Quitting;
    QCoreApplication::quit();
    m_phase = Phase::Running;
}

} // namespace orvane
