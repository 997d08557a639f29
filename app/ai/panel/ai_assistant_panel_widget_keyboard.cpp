// How the keyboard walks the assistant panel.

#include "app/ai/panel/ai_assistant_panel_widget.h"

#include "app/ai/composer_bar/ai_assistant_composer_bar_widget.h"
#include "app/ai/panel/ai_chat_header_widget.h"
#include "app/ai/panel/ai_chat_message_list.h"
#include "app/ai/panel/ai_transcript_scroll_state.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_tab_order_area.h"

#include "app/core/after_frame.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <limits>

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
        // The transcript itself reads before its rows.
        if (stop == m_list)
            return OrvaneFocusRing::Place{in, std::numeric_limits<int>::min(), 0};
        const QPoint at = stop->mapTo(m_list->viewport(), QPoint(0, 0));
        return OrvaneFocusRing::Place{in, at.y(), at.x()};
    });
}

bool AiAssistantPanelWidget::focusNextPrevChild(bool next)
{
    // Qt moves the focus on from a control that is hidden with its row, to
    // whatever follows in the window; it stays in the panel instead.
    if (QWidget *focused = QApplication::focusWidget();
        focused && focused != this && isAncestorOf(focused) && !focused->isVisible()) {
        _focusHomeFor(_losesFocusInTranscript(focused))->setFocus(Qt::OtherFocusReason);
        return true;
    }
    QWidget *target = OrvaneFocusRing::moveThrough(this, _tabStopsInReadingOrder(), next);
    if (!target)
        return QWidget::focusNextPrevChild(next);
    _revealInTranscript(target);
    return true;
}

void AiAssistantPanelWidget::_revealInTranscript(QWidget *stop)
{
    if (!m_list || stop == m_list || !m_list->isAncestorOf(stop))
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

bool AiAssistantPanelWidget::_scrollTranscriptForKey(const QKeyEvent *event)
{
    // About two lines of reply text.
    constexpr double kLineStep = 40;
    // What stays in view of the page left behind, to read on from.
    constexpr double kPageOverlap = 40;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    const double page = std::max(kLineStep, m_list->viewport()->height() - kPageOverlap);
    // Past either end: the scroll stops there.
    constexpr double whole = std::numeric_limits<double>::max();
    double delta = 0;
    switch (event->key()) {
    case Qt::Key_Up:
        delta = plain ? -kLineStep : 0;
        break;
    case Qt::Key_Down:
        delta = plain ? kLineStep : 0;
        break;
    case Qt::Key_PageUp:
        delta = plain ? -page : 0;
        break;
    case Qt::Key_PageDown:
        delta = plain ? page : 0;
        break;
    case Qt::Key_Home:
        delta = plain || modifiers == Qt::ControlModifier ? -whole : 0;
        break;
    case Qt::Key_End:
        delta = plain || modifiers == Qt::ControlModifier ? whole : 0;
        break;
    default:
        break;
    }
    if (delta == 0)
        return false;
    m_scroll->scrollByForKeyboard(delta);
    return true;
}

bool AiAssistantPanelWidget::_losesFocusInTranscript(const QWidget *lost) const
{
    return m_list && lost != m_list && m_list->isAncestorOf(lost);
}

QWidget *AiAssistantPanelWidget::_focusHomeFor(bool inTranscript)
{
    // The transcript, where the reader was; else the panel, which still
    // holds its shortcuts.
    if (inTranscript && m_list && m_list->isVisible())
        return m_list;
    return this;
}

void AiAssistantPanelWidget::_keepFocusInPanel(QWidget *lost)
{
    // The window going inactive takes the focus away too; that is no loss.
    if (QApplication::activeWindow() != window())
        return;
    // `lost` is being destroyed, maybe with the list around it: only where
    // it stood is read now, the list to focus is the one there is then.
    const bool inTranscript = _losesFocusInTranscript(lost);
    // Not from inside the dying control's teardown; by then a rebuilt
    // control may have taken the focus itself.
    afterFrame(this, [this, inTranscript] {
        if (QApplication::focusWidget() || QApplication::activeWindow() != window())
            return;
        _focusHomeFor(inTranscript)->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace orvane
