#include "app/ui/macos_control_click_tracker.h"

#include <QMouseEvent>
#include <QTimer>

namespace orvane {

namespace {

#ifdef Q_OS_MACOS
bool g_controlClickRecognised = true;
#else
bool g_controlClickRecognised = false;
#endif

} // namespace

bool MacosControlClickTracker::isControlClickEvent(const QMouseEvent *pointerDown)
{
    // Qt swaps Control and Meta on macOS: the physical Control key is Meta.
    return g_controlClickRecognised && pointerDown && pointerDown->button() == Qt::LeftButton
        && (pointerDown->modifiers() & Qt::MetaModifier);
}

void MacosControlClickTracker::setRecognitionForTest(bool on) { g_controlClickRecognised = on; }

bool MacosControlClickTracker::onPointerDown(const QMouseEvent *event, const TapCallback &secondaryTapDown)
{
    if (!isControlClickEvent(event)) {
        m_pending = false;
        return false;
    }
    m_pending = true;
    m_suppress = true;
    if (secondaryTapDown)
        secondaryTapDown(TapDetails{event->globalPosition(), event->position()});
    return true;
}

bool MacosControlClickTracker::onPointerUp(const QMouseEvent *event, const TapCallback &secondaryTapUp)
{
    if (!m_pending)
        return false;
    m_pending = false;
    if (secondaryTapUp)
        secondaryTapUp(TapDetails{event->globalPosition(), event->position()});
    // The primary tap of the same release runs before this and is swallowed;
    // without one, the next real tap must not be lost.
    QTimer::singleShot(0, &m_timerContext, [this] { m_suppress = false; });
    return true;
}

void MacosControlClickTracker::onPointerCancel()
{
    if (m_pending) {
        m_pending = false;
        m_suppress = false;
    }
}

bool MacosControlClickTracker::consumePrimaryTap()
{
    if (!m_suppress)
        return false;
    m_suppress = false;
    return true;
}

std::function<void()> MacosControlClickTracker::wrapTap(std::function<void()> tap)
{
    return [this, tap] {
        if (consumePrimaryTap())
            return;
        if (tap)
            tap();
    };
}

} // namespace orvane
