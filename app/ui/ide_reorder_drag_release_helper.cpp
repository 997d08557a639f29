/*
 * Supplies a mouse release to a drag that would otherwise never end. A press arms the shared
 * instance, begin() starts watching mouse events across the application, and a move or hover
 * without the left button queues a release for the pressed widget. end() returns everything to
 * rest, whether the real release or the substitute came first.
 */
#include "app/ui/ide_reorder_drag_release_helper.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace orvane {

IdeReorderDragReleaseHelper &IdeReorderDragReleaseHelper::instance()
{
    static IdeReorderDragReleaseHelper helper;
    return helper;
}

void IdeReorderDragReleaseHelper::arm(const QMouseEvent *event, QWidget *target)
{
    m_armed = true;
    m_target = target;
    m_lastGlobal = event->globalPosition();
}

void IdeReorderDragReleaseHelper::noteMove(const QMouseEvent *event)
{
    if (m_armed)
        m_lastGlobal = event->globalPosition();
}

void IdeReorderDragReleaseHelper::begin()
{
    // Needs an earlier arm(), and a second call during a watch changes nothing.
    if (m_watching || !m_armed)
        return;
    m_watching = true;
    m_buttonSeenPressed = false;
    ++m_generation;
    if (!m_routeInstalled) {
        qApp->installEventFilter(this);
        m_routeInstalled = true;
    }
}

void IdeReorderDragReleaseHelper::end()
{
    // A release already queued carries the old number, so dispatchRelease() drops it.
    ++m_generation;
    m_watching = false;
    m_releasePending = false;
    m_buttonSeenPressed = false;
    m_armed = false;
    m_target = nullptr;
    if (m_routeInstalled) {
        qApp->removeEventFilter(this);
        m_routeInstalled = false;
    }
}

bool IdeReorderDragReleaseHelper::eventFilter(QObject *watched, QEvent *event)
{
    // Returns false on every path: events are observed here, never held back.
    if (!m_watching || !watched->isWidgetType())
        return false;
    if (event->type() == QEvent::MouseMove) {
        const auto *move = static_cast<QMouseEvent *>(event);
        m_lastGlobal = move->globalPosition();
        if (move->buttons() & Qt::LeftButton)
            m_buttonSeenPressed = true;
        else
            queueRelease();
    } else if (event->type() == QEvent::HoverMove && m_buttonSeenPressed
               && !(QApplication::mouseButtons() & Qt::LeftButton)) {
        queueRelease();
    }
    return false;
}

void IdeReorderDragReleaseHelper::queueRelease()
{
    if (m_releasePending)
        return;
    // Several moves may arrive before the queued call runs; the flag makes them one release.
    // Queuing lets the current event finish first.
    m_releasePending = true;
    const int generation = m_generation;
    QMetaObject::invokeMethod(this, [this, generation] { dispatchRelease(generation); }, Qt::QueuedConnection);
}

void IdeReorderDragReleaseHelper::dispatchRelease(int generation)
{
    m_releasePending = false;
    if (generation != m_generation || !m_watching)
        return;
    // Cleared before sending, because the release passes through the application's event filters
    // and the receiver may call end() from there.
    m_watching = false;
    if (QWidget *target = m_target) {
        const QPointF local = target->mapFromGlobal(m_lastGlobal);
        QMouseEvent release(QEvent::MouseButtonRelease, local, local, m_lastGlobal, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
    }
    // Still installed means that the receiver did not call end().
    if (m_routeInstalled)
        end();
}

} // namespace orvane
