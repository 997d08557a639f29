// How the keyboard walks the dashboard.

#include "app/project/dashboard/dashboard_view.h"

#include "app/project/dashboard/dashboard_feedback_fab_widget.h"
#include "app/ui/orvane_focus_ring.h"

#include <QScrollArea>

namespace orvane {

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
