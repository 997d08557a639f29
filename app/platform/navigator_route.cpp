/*
 * Keeps each history entry's link to its navigator and turns leaving the history into work on
 * widgets. Route answers position and pop questions from the navigator's current list, while
 * PageRoute and PopupRoute supply the widget and its teardown. A popup can leave from either side:
 * its window hides or dies and windowGone tells the navigator, or the navigator calls dismiss,
 * which closes the window. Both paths share m_watching, so whichever starts first silences the
 * other.
 */
#include "app/platform/navigator_route.h"

#include "app/platform/navigator.h"
#include "app/platform/navigator_pop_guard.h"

#include <QDialog>
#include <QEvent>

namespace orvane {

// Out of line: QPointer's conversion needs the complete navigator type, which
// this header only declares.
Navigator *Route::navigator() const
{
    return m_navigator;
}

bool Route::isActive() const
{
    return m_navigator != nullptr;
}

Route::Route(RouteSettings settings, RouteKind kind, int transitionMs, int reverseTransitionMs)
    : m_settings(std::move(settings)),
      m_kind(kind),
      m_transitionMs(transitionMs),
      m_reverseTransitionMs(reverseTransitionMs)
{
}

Route::~Route() = default;

void Route::setTransitionDurations(int forwardMs, int reverseMs)
{
    m_transitionMs = forwardMs;
    m_reverseTransitionMs = reverseMs;
}

bool Route::isCurrent() const
{
    return m_navigator && m_navigator->topRoute() == this;
}

bool Route::isFirst() const
{
    // A route that is not installed is never first, so its popDisposition can be pop or doNotPop
    // but not bubble.
    return m_navigator && !m_navigator->routes().isEmpty() && m_navigator->routes().first() == this;
}

QList<NavigatorPopGuard *> Route::popGuards() const
{
    QList<NavigatorPopGuard *> guards;
    if (!m_widget)
        return guards;
    const QWidget *window = m_widget->window();
    const auto found = m_widget->findChildren<NavigatorPopGuard *>();
    for (NavigatorPopGuard *guard : found) {
        auto *owner = qobject_cast<QWidget *>(guard->parent());
        // findChildren also descends into dialogs parented inside the page. Such a dialog is its
        // own window(), so its guards are left out here.
        if (owner && owner->window() == window)
            guards.append(guard);
    }
    return guards;
}

RoutePopDisposition Route::popDisposition() const
{
    const auto guards = popGuards();
    // One refusing guard is enough, and guards are asked before the position: a guarded first
    // route reports doNotPop, not bubble.
    for (const NavigatorPopGuard *guard : guards) {
        if (!guard->canPop())
            return RoutePopDisposition::doNotPop;
    }
    return isFirst() ? RoutePopDisposition::bubble : RoutePopDisposition::pop;
}

PageRoute::PageRoute(RouteSettings settings, Builder builder, bool fullscreenDialog)
    : Route(std::move(settings), fullscreenDialog ? RouteKind::fullscreenDialog : RouteKind::page,
            kDefaultTransitionMs, kDefaultTransitionMs),
      m_builder(std::move(builder))
{
}

QWidget *PageRoute::createWidget(Navigator *)
{
    QWidget *page = m_builder ? m_builder(settings().arguments) : nullptr;
    // A route without a page still takes its place in the history.
    return page ? page : new QWidget;
}

void PageRoute::dismiss(const QVariant &, bool)
{
    // Deferred: the page may be leaving from inside one of its own handlers.
    if (QWidget *page = widget())
        page->deleteLater();
}

PopupRoute::PopupRoute(QWidget *popup, RouteSettings settings)
    : Route(std::move(settings), RouteKind::popup, kDefaultTransitionMs, kDefaultTransitionMs), m_popup(popup)
{
}

PopupRoute::~PopupRoute()
{
    if (m_popup && m_watching)
        m_popup->removeEventFilter(this);
}

QWidget *PopupRoute::createWidget(Navigator *navigator)
{
    if (!m_popup)
        return nullptr;
    // The flags are passed along because setParent with a parent alone drops the window type and
    // would embed the popup in the navigator.
    if (!m_popup->parentWidget())
        m_popup->setParent(navigator, m_popup->windowFlags());
    m_popup->installEventFilter(this);
    connect(m_popup, &QObject::destroyed, this, [this] { windowGone(true); });
    m_watching = true;
    return m_popup;
}

bool PopupRoute::eventFilter(QObject *watched, QEvent *event)
{
    // A dialog hides before it emits finished, so the route is gone before
    // any slot of the opener runs; minimising (a spontaneous hide) is not
    // closing.
    if (watched == m_popup && event->type() == QEvent::Hide && !event->spontaneous())
        windowGone(false);
    return QObject::eventFilter(watched, event);
}

void PopupRoute::windowGone(bool destroyed)
{
    if (!m_watching)
        return;
    // Cleared before the navigator is told, so a window that hides and is destroyed later reports
    // its end once.
    m_watching = false;
    QVariant result;
    // Only a dialog that still exists has a result code to read; otherwise the result stays an
    // invalid QVariant.
    if (!destroyed) {
        if (auto *dialog = qobject_cast<QDialog *>(m_popup.data()))
            result = dialog->result();
    }
    if (Navigator *nav = navigator())
        nav->popupClosed(this, result);
}

void PopupRoute::dismiss(const QVariant &result, bool closeWindow)
{
    // Stop listening before closing: done() and close() hide the window, and that hide would come
    // back through windowGone as a closing of its own.
    if (m_watching && m_popup) {
        m_popup->removeEventFilter(this);
        disconnect(m_popup, &QObject::destroyed, this, nullptr);
    }
    m_watching = false;
    if (!closeWindow || !m_popup || !m_popup->isVisible())
        return;
    if (auto *dialog = qobject_cast<QDialog *>(m_popup.data())) {
        // Only a result of exactly type int becomes the code: 2 gives done(2), while the string
        // "2" or no value gives Rejected.
        const bool hasCode = result.metaType() == QMetaType::fromType<int>();
        dialog->done(hasCode ? result.toInt() : int(QDialog::Rejected));
    } else {
        m_popup->close();
    }
}

} // namespace orvane
