/*
 * Holds a vertical list of row widgets, replaces them as a whole and decides when the list takes
 * the focus or scrolls. A subclass builds the rows and hands them to placeRows(), which installs
 * them, applies the focus rules and then asks for the scroll. Focus and scrolling wait until after
 * the frame, and check again then that the rows exist and the list is visible. Arrow keys go back
 * to the subclass through its virtual methods.
 */
#include "app/project/version/cloud_sync_list_pane_base.h"

#include "app/core/after_frame.h"
#include "app/ui/orvane_curves.h"

#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvane {

CloudSyncListPaneBase::CloudSyncListPaneBase(QWidget *parent) : QScrollArea(parent), m_content(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    m_content->setObjectName(QStringLiteral("cloudSyncListContent"));
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"
                                 " QWidget#qt_scrollarea_viewport, QWidget#cloudSyncListContent"
                                 " { background: transparent; }"));
    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(2);
    // This stretch stays last, as rows are inserted before it, and it keeps a short list at the
    // top.
    layout->addStretch(1);
    m_content->setAutoFillBackground(false);
    setWidget(m_content);
    viewport()->setAutoFillBackground(false);
    // The controller's value is eased and mapped between the two stored offsets: from 100 to 300,
    // an eased value of 0.5 gives 200.
    m_scrollAnimation.setOnTick([this] {
        const double t = OrvaneCurves::easeOut(m_scrollAnimation.value());
        verticalScrollBar()->setValue(m_scrollFrom + qRound((m_scrollTo - m_scrollFrom) * t));
    });
}

// Takes over the new widgets and deletes the old ones, so the caller must pass fresh widgets and
// never one from the previous list.
void CloudSyncListPaneBase::setRows(const QList<QWidget *> &rows, QWidget *placeholder)
{
    auto *layout = static_cast<QVBoxLayout *>(m_content->layout());
    // A row may be handling the tap that led here: it goes after the event.
    auto retire = [](QWidget *widget) {
        if (!widget)
            return;
        widget->hide();
        // Losing the parent also takes the widget out of the layout, so the insert positions below
        // count only the new rows.
        widget->setParent(nullptr);
        widget->deleteLater();
    };
    for (QWidget *row : std::as_const(m_rows))
        retire(row);
    retire(m_placeholder);
    m_rows = rows;
    m_placeholder = placeholder;
    int index = 0;
    for (QWidget *row : rows) {
        layout->insertWidget(index++, row);
        row->show();
    }
    if (placeholder) {
        layout->insertWidget(0, placeholder, 1);
        placeholder->show();
    }
}

void CloudSyncListPaneBase::placeRows(const QList<QWidget *> &rows, bool autofocus, int focusRequest,
                                      int selectedIndex, bool selectionChanged)
{
    // The rows must be in place first, because both delayed steps look at m_rows when they run.
    setRows(rows);
    applyFocusRules(autofocus, focusRequest, int(rows.size()));
    if (selectionChanged && selectedIndex >= 0)
        scrollRowIntoViewLater(selectedIndex);
}

void CloudSyncListPaneBase::applyFocusRules(bool autofocus, int focusRequest, int count)
{
    bool request = false;
    // The first call looks only at `autofocus`. Its request number is just stored as the baseline,
    // so starting with 3 does not count as a new request.
    if (!m_focusRulesApplied)
        request = autofocus;
    else if (focusRequest != m_lastFocusRequest)
        request = true;
    else if (autofocus && !m_lastAutofocus && count > 0)
        request = true;
    else if (autofocus && m_lastCount == 0 && count > 0)
        request = true;
    // The values are stored on every call, so one change of the request number asks for the focus
    // once and not at each refresh.
    m_focusRulesApplied = true;
    m_lastAutofocus = autofocus;
    m_lastFocusRequest = focusRequest;
    m_lastCount = count;
    if (request)
        requestFocusLater();
}

void CloudSyncListPaneBase::requestFocusLater()
{
    QPointer<CloudSyncListPaneBase> self(this);
    afterFrame(this, [self] {
        if (self && !self->m_rows.isEmpty() && self->isVisible())
            self->setFocus(Qt::OtherFocusReason);
    });
}

bool CloudSyncListPaneBase::isRowInView(int index) const
{
    if (index < 0 || index >= m_rows.size())
        return false;
    const QWidget *row = m_rows.at(index);
    // The row's position is relative to the content, so the scroll offset is subtracted. In a
    // viewport 400 high, a row of 45 at 349 ends at 394 and just fits within the margin of 6.
    const int top = row->y() - verticalScrollBar()->value();
    return top >= viewMargin && top + row->height() <= viewport()->height() - viewMargin;
}

void CloudSyncListPaneBase::scrollRowIntoViewLater(int index)
{
    QPointer<CloudSyncListPaneBase> self(this);
    afterFrame(this, [self, index] {
        if (!self || index < 0 || index >= self->m_rows.size() || !self->isVisible())
            return;
        // Measured only now, when the new rows have had a frame to get their positions.
        if (self->isRowInView(index))
            return;
        const QWidget *row = self->m_rows.at(index);
        const int slack = self->viewport()->height() - row->height();
        QScrollBar *bar = self->verticalScrollBar();
        self->m_scrollFrom = bar->value();
        // With a viewport of 400, a row of 45 at 900 leaves a slack of 355, of which 106 go above
        // it, so the target is 794. The bounds keep rows near either end from scrolling too far.
        self->m_scrollTo = qBound(bar->minimum(), row->y() - int(slack * 0.3), bar->maximum());
        self->m_scrollAnimation.setValue(0.0);
        self->m_scrollAnimation.forward();
    });
}

// The base class is not called, so the arrows never scroll the area directly. Ignored keys go on
// to the parent widget.
void CloudSyncListPaneBase::keyPressEvent(QKeyEvent *event)
{
    if (itemCount() == 0) {
        event->ignore();
        return;
    }
    const int key = event->key();
    if (key == Qt::Key_Down || key == Qt::Key_Up) {
        moveSelection(key == Qt::Key_Down ? 1 : -1);
        event->accept();
        return;
    }
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && sideKey(key)) {
        event->accept();
        return;
    }
    event->ignore();
}

void CloudSyncListPaneBase::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    QScrollArea::mousePressEvent(event);
}

} // namespace orvane
