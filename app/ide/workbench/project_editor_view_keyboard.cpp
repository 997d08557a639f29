// How the keyboard walks the workbench.

#include "app/ide/workbench/project_editor_view.h"

#include "app/core/after_frame.h"
#include "app/ide/editor/development_editor_widget.h"
#include "app/ide/editor/orvane_ruruv_editor_widget.h"
#include "app/ide/explorer/project_explorer_tree_pane.h"
#include "app/ide/explorer/project_explorer_widget.h"

#include "app/ide/workbench/ide_session_mode_bar_widget.h"
#include "app/ide/workbench/project_editor_shell_widget.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_tab_order_area.h"

#include "scrivet/view/code_field.h"
#include "scrivet/view/scrivet.h"

#include <QApplication>
#include <QStackedWidget>

namespace orvane {

void ProjectEditorView::installTabOrder()
{
    // A panel of the workbench that orders its own stops (the assistant's)
    // walks them as one block in here and hands its exits back.
    m_tabOrder = new OrvaneTabOrderArea(this, [this] { return stopsByPlace(); });
}

QList<QWidget *> ProjectEditorView::tabStopsInReadingOrder() const
{
    return m_tabOrder ? m_tabOrder->order() : QList<QWidget *>();
}

QList<QWidget *> ProjectEditorView::stopsByPlace() const
{
    if (!m_workbench || m_stack->currentWidget() != m_workbench)
        return {};
    const QList<QWidget *> chain = OrvaneFocusRing::tabStopsIn(m_workbench);
    // A pane of the shell is read as one column: the widget under the shell
    // that holds the stop, whatever splitter or slot nests it.
    const auto pane = [this](const QWidget *stop) -> const QWidget * {
        const QWidget *column = stop;
        while (column && column->parentWidget() && column->parentWidget() != m_shell) {
            const QWidget *up = column->parentWidget();
            if (up == m_editorHost || up == m_chatPanel || (m_explorer && up == m_explorer.data()))
                return up;
            column = up;
        }
        return column;
    };
    return OrvaneFocusRing::sortedByPlace(chain, [&](const QWidget *stop) {
        if (m_modeBar && m_modeBar->isAncestorOf(stop))
            return OrvaneFocusRing::Place{0, 0, stop->mapTo(m_modeBar, QPoint(0, 0)).x()};
        if (!m_shell || !m_shell->isAncestorOf(stop))
            return OrvaneFocusRing::Place{2, 0, 0};
        const int column = pane(stop)->mapTo(m_shell, QPoint(0, 0)).x();
        // A row is read by the top of what holds it: controls of one row
        // differ in height, and a centred row puts the taller one higher.
        const QWidget *holder = stop->parentWidget() ? stop->parentWidget() : stop;
        const int row = holder->mapTo(m_shell, QPoint(0, 0)).y();
        const int x = stop->mapTo(m_shell, QPoint(0, 0)).x();
        return OrvaneFocusRing::Place{1, column, row * 100000 + x};
    });
}

void ProjectEditorView::giveKeyboardToMainControl(bool again)
{
    // What Qt picked after the switch (the next button of the mode bar) is
    // somewhere the user never went: the shown surface's own work takes
    // the keyboard, the open file's text, else the project's tree.
    if (!m_workbench || m_stack->currentWidget() != m_workbench)
        return;
    const auto *body = m_editorHost ? dynamic_cast<OrvaneRuruvEditorWidget *>(m_editorHost->codeBody()) : nullptr;
    if (body && body->editor() && !body->isReadOnly() && body->editor()->codeField()->isVisible()) {
        body->editor()->codeField()->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (m_explorer && m_explorer->tree() && m_explorer->tree()->isVisible()) {
        m_explorer->tree()->setFocus(Qt::TabFocusReason);
        return;
    }
    // The tree's pane is made once the switched-to layout has its width.
    if (!again)
        return;
    const QPointer<QWidget> pickedByQt = QApplication::focusWidget();
    const QPointer<ProjectEditorView> self(this);
    afterFrame(this, [self, pickedByQt] {
        if (self && QApplication::focusWidget() == pickedByQt.data())
            self->giveKeyboardToMainControl(false);
    });
}

bool ProjectEditorView::focusNextPrevChild(bool next)
{
    if (!m_workbench || m_stack->currentWidget() != m_workbench)
        return QWidget::focusNextPrevChild(next);
    QWidget *target = OrvaneFocusRing::moveThrough(this, tabStopsInReadingOrder(), next);
    if (!target)
        return QWidget::focusNextPrevChild(next);
    return true;
}

} // namespace orvane
