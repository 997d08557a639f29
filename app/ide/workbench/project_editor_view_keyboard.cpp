// How the keyboard walks the workbench.

#include "app/ide/workbench/project_editor_view.h"

#include "app/ai/panel/ai_assistant_panel_widget.h"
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

QWidget *ProjectEditorView::mainControl() const
{
    const auto *body = m_editorHost ? dynamic_cast<OrvaneRuruvEditorWidget *>(m_editorHost->codeBody()) : nullptr;
    if (body && body->editor() && !body->isReadOnly() && body->editor()->codeField()->isVisible())
        return body->editor()->codeField();
    if (m_explorer && m_explorer->tree() && m_explorer->tree()->isVisible())
        return m_explorer->tree();
    return nullptr;
}

void ProjectEditorView::giveKeyboardToMainControl()
{
    // What Qt picked after the switch (the next button of the mode bar) is
    // somewhere the user never went: the shown surface's own work takes
    // the keyboard. On the Design surface that is the composer; on the Dev
    // surface the open file's text, else the project's tree.
    m_keyboardOwed = false;
    if (!m_workbench || m_stack->currentWidget() != m_workbench)
        return;
    if (m_shell && m_shell->surface() == WorkbenchSurface::design) {
        for (AiAssistantPanelWidget *panel : m_workbench->findChildren<AiAssistantPanelWidget *>()) {
            if (panel->isVisible() && panel->focusComposer())
                return;
        }
    } else if (QWidget *main = mainControl()) {
        main->setFocus(main == mainTree() ? Qt::TabFocusReason : Qt::OtherFocusReason);
        return;
    }
    // The tree shows only once the project's files are listed, which can
    // take a while after the switch. Meanwhile the workbench itself holds
    // the keyboard: a Space or Return typed then presses nothing, and the
    // page's shortcuts still reach it. The tree takes it when it shows.
    m_workbench->setFocus(Qt::OtherFocusReason);
    m_keyboardOwed = m_shell && m_shell->surface() == WorkbenchSurface::dev;
}

QWidget *ProjectEditorView::mainTree() const
{
    return m_explorer ? m_explorer->tree() : nullptr;
}

void ProjectEditorView::onMainTreeShown()
{
    if (!m_keyboardOwed)
        return;
    // Shown from inside the explorer's own refresh: the keyboard moves once
    // that is done, and only if nobody (the user's Tab or click, a dialog)
    // has placed it meanwhile.
    const QPointer<ProjectEditorView> self(this);
    afterFrame(this, [self] {
        if (!self || !self->m_keyboardOwed)
            return;
        QWidget *placed = self->window()->focusWidget();
        if (placed && placed != self->m_workbench && placed->isVisible()) {
            self->m_keyboardOwed = false;
            return;
        }
        self->giveKeyboardToMainControl();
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
