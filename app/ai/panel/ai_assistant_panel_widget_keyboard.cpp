// How the keyboard walks the assistant panel.

#include "app/ai/panel/ai_assistant_panel_widget.h"

#include "app/ai/composer_bar/ai_assistant_composer_bar_widget.h"
#include "app/ai/panel/ai_chat_header_widget.h"
#include "app/ai/panel/ai_chat_message_list.h"
#include "app/ai/panel/ai_transcript_scroll_state.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_tab_order_area.h"

#include <algorithm>

namespace orvane {

void AiAssistantPanelWidget::_installTabOrder()
{
    // An enclosing area that reads in its own order walks the panel's stops
    // in this order, and takes the walk back past either end.
    new OrvaneTabOrderArea(this, [this] { return _tabStopsInReadingOrder(); });
}

QList<QWidget *> AiAssistantPanelWidget::_tabStopsInReadingOrder() const
{
    const QList<QWidget *> chain = OrvaneFocusRing::tabStopsIn(this);
    // The transcript's rows stand at their content offsets, so their place
    // on the list's viewport is their reading order, also for rows built
    // beyond the view. The header reads row by row, each from the left: the
    // tabs are made after the buttons beside them. Elsewhere the chain's
    // order holds.
    const auto section = [this](const QWidget *stop) {
        if (m_header && m_header->isAncestorOf(stop))
            return 0;
        if (m_list && m_list->isAncestorOf(stop))
            return 1;
        if (m_body && m_body->isAncestorOf(stop))
            return 2;
        if (m_composerBar && m_composerBar->isAncestorOf(stop))
            return 3;
        return 4;
    };
    return OrvaneFocusRing::sortedByPlace(chain, [&](const QWidget *stop) {
        const int in = section(stop);
        if (in == 0) {
            const QWidget *row = stop;
            while (row->parentWidget() && row->parentWidget() != m_header)
                row = row->parentWidget();
            return OrvaneFocusRing::Place{in, row->y(), stop->mapTo(m_header, QPoint(0, 0)).x()};
        }
        if (in != 1)
            return OrvaneFocusRing::Place{in, 0, 0};
        const QPoint at = stop->mapTo(m_list->viewport(), QPoint(0, 0));
        return OrvaneFocusRing::Place{in, at.y(), at.x()};
    });
}

bool AiAssistantPanelWidget::focusNextPrevChild(bool next)
{
    QWidget *target = OrvaneFocusRing::moveThrough(this, _tabStopsInReadingOrder(), next);
    if (!target)
        return QWidget::focusNextPrevChild(next);
    _revealInTranscript(target);
    return true;
}

void AiAssistantPanelWidget::_revealInTranscript(QWidget *stop)
{
    if (!m_list || !m_list->isAncestorOf(stop))
        return;
    // A little room around the control, so its ring shows whole.
    constexpr int kRoom = 12;
    const QWidget *view = m_list->viewport();
    const int top = stop->mapTo(view, QPoint(0, 0)).y();
    const int bottom = top + stop->height();
    int delta = 0;
    if (top < kRoom)
        delta = top - kRoom;
    else if (bottom > view->height() - kRoom)
        // A control taller than the view shows from its top.
        delta = std::min(bottom - (view->height() - kRoom), top - kRoom);
    if (delta != 0)
        m_scroll->scrollByForKeyboard(delta);
}

} // namespace orvane
