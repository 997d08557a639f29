// How the keyboard walks the dashboard.

#include "app/project/dashboard/dashboard_view.h"

#include "app/core/after_frame.h"
#include "app/project/dashboard/dashboard_feedback_fab_widget.h"
#include "app/project/dashboard/project_card_widget.h"
#include "app/ui/orvane_focus_ring.h"

#include <QApplication>
#include <QScrollArea>

namespace orvane {
namespace {

bool insideProjectCard(const QWidget *stop)
{
    for (const QWidget *up = stop; up; up = up->parentWidget()) {
        if (qobject_cast<const ProjectCardWidget *>(up))
            return true;
    }
    return false;
}

} // namespace

QList<QWidget *> DashboardView::tabStopsInReadingOrder() const
{
    const QList<QWidget *> chain = OrvaneFocusRing::tabStopsIn(this);
    const QWidget *content = m_scroll->widget();
    const auto section = [&](const QWidget *stop) {
        if (m_topBar->isAncestorOf(stop))
            return 0;
        if (content && content->isAncestorOf(stop))
            return 1;
        if (m_feedbackFab->isAncestorOf(stop))
            return 3;
        return 2;
    };
    // A tile of the grid is read as one: its place, then its own controls
    // in their chain's order.
    const auto block = [this](const QWidget *stop) {
        const QWidget *tile = stop;
        while (tile && tile->parentWidget() != m_gridHost && tile != m_gridHost)
            tile = tile->parentWidget();
        return tile && tile != m_gridHost ? tile : stop;
    };
    return OrvaneFocusRing::sortedByPlace(chain, [&](const QWidget *stop) {
        const int in = section(stop);
        // The top bar is one row read from left to right, whatever order
        // its fields made their editors in.
        if (in == 0)
            return OrvaneFocusRing::Place{in, 0, stop->mapTo(m_topBar, QPoint(0, 0)).x()};
        if (in != 1)
            return OrvaneFocusRing::Place{in, 0, 0};
        const QPoint at = block(stop)->mapTo(content, QPoint(0, 0));
        return OrvaneFocusRing::Place{in, at.y(), at.x()};
    });
}

void DashboardView::scheduleKeyboardFocus(bool arriving)
{
    m_arrivedSinceFocusCheck = m_arrivedSinceFocusCheck || arriving;
    if (m_focusCheckQueued)
        return;
    m_focusCheckQueued = true;
    const QPointer<DashboardView> self(this);
    afterFrame(this, [self] {
        if (!self)
            return;
        self->m_focusCheckQueued = false;
        self->giveKeyboardFocus();
    });
}

void DashboardView::giveKeyboardFocus()
{
    // The page the user left took the keyboard with it, and what Qt picks on
    // the first Tab (a tool of the top bar) is nowhere the user looks: the
    // project list takes the keyboard, its first card once cards show, the
    // create tile until then. A field that takes text (a dialog's) keeps it,
    // and so does any control of this page the user went to.
    const bool arriving = m_arrivedSinceFocusCheck;
    m_arrivedSinceFocusCheck = false;
    if (!isVisible())
        return;
    // Another window (a dialog) holds the keyboard: it stays there.
    const QWidget *active = QApplication::focusWidget();
    if (active && active->isVisible() && active->window() != window())
        return;
    QWidget *focused = window()->focusWidget();
    const bool shown = focused && focused->isVisible();
    if (shown && focused->testAttribute(Qt::WA_InputMethodEnabled))
        return;
    const bool ours = shown && isAncestorOf(focused);
    // A plain container can hold the focus Qt gives on activation; only a
    // stop the user can reach by Tab is a place of theirs.
    const bool userPlaced = ours && focused != m_keyboardGivenTo && (focused->focusPolicy() & Qt::TabFocus);
    if (userPlaced)
        return;
    if (shown && !ours && !arriving)
        return;
    const QWidget *content = m_scroll->widget();
    QWidget *target = nullptr;
    for (QWidget *stop : tabStopsInReadingOrder()) {
        if (!content || !content->isAncestorOf(stop))
            continue;
        if (!target)
            target = stop;
        if (insideProjectCard(stop)) {
            target = stop;
            break;
        }
    }
    if (!target || target == focused)
        return;
    target->setFocus(Qt::TabFocusReason);
    // Given without a key pressed here, the place is shown all the same.
    OrvaneFocusRing::showForKeyboard();
    m_keyboardGivenTo = target;
    m_scroll->ensureWidgetVisible(target, 24, 24);
}

bool DashboardView::focusNextPrevChild(bool next)
{
    QWidget *target = OrvaneFocusRing::moveThrough(this, tabStopsInReadingOrder(), next);
    if (!target)
        return QWidget::focusNextPrevChild(next);
    if (m_scroll->widget() && m_scroll->widget()->isAncestorOf(target))
        m_scroll->ensureWidgetVisible(target, 24, 24);
    return true;
}

} // namespace orvane
