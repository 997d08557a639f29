/*
 * Lays out the design board and ties it to two controllers. Session changes run through
 * syncCollapse(), which folds the assistant pane and shows a floating button to bring it back.
 * Assistant changes run through noteChatTabs(), which asks for a new chat when the last tab has
 * gone. The first chat check needs both an active surface and a known assistant, so setActive()
 * and keepConversationOpen() can each schedule it, and a shared flag limits it to one run.
 */
#include "app/ide/design/design_workbench_widget.h"

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/after_frame.h"
#include "app/core/spawn.h"
#include "app/design/controller_design_preview.h"
#include "app/ide/design/design_canvas_toolbar_widget.h"
#include "app/ide/design/design_canvas_widget.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/workbench/ide_panel_shell.h"
#include "app/ide/workbench/ide_two_pane_split.h"
#include "app/platform/embedded_web_view_clip_widget.h"
#include "app/ui/ide_sidebar_toggle.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace orvane {
namespace {

// The canvas filling the stage, the run bar row over its top and the tool
// strip at its right edge.
class DesignCanvasStage : public QWidget {
public:
    DesignCanvasStage(QWidget *canvas, QWidget *runRow, QWidget *tools) : m_canvas(canvas), m_runRow(runRow), m_tools(tools)
    {
        canvas->setParent(this);
        runRow->setParent(this);
        tools->setParent(this);
        // The three children overlap and the canvas covers the whole stage, so the run row and the
        // tools must be stacked above it.
        runRow->raise();
        tools->raise();
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        m_canvas->setGeometry(rect());
        // At a width of 800 the row spans x 14 to 786, 772 wide. A stage narrower than 28 gives
        // width 0, not a negative one.
        m_runRow->setGeometry(14, 14, std::max(0, width() - 28), 36);
        const QSize tools = m_tools->sizeHint();
        // The strip takes its own preferred size. With a stage 800 wide and a hint 40 wide it
        // starts at x 746, and its top at 74 leaves 24 pixels under the run row, which ends at 50.
        m_tools->setGeometry(width() - 14 - tools.width(), 74, tools.width(), tools.height());
    }

private:
    QWidget *m_canvas;
    QWidget *m_runRow;
    QWidget *m_tools;
};

} // namespace

// Runs while the base class is being constructed, before this class's members exist, so it is
// static and works only from its arguments.
QWidget *DesignWorkbenchWidget::buildBoard(bool aiOnLeft, DesignCanvasWidget *canvas, QWidget *runBar,
                                           QWidget *openInBrowser, QWidget *tools)
{
    auto *runRow = new QWidget;
    auto *runLayout = new QHBoxLayout(runRow);
    runLayout->setContentsMargins(0, 0, 0, 0);
    runLayout->addWidget(runBar, 1);
    if (openInBrowser)
        runLayout->addWidget(openInBrowser, 0);
    auto *stage = new DesignCanvasStage(canvas, runRow, tools);
    auto *clip = new EmbeddedWebViewClipWidget(10, stage);
    auto *boardFrame = new QWidget;
    auto *boardLayout = new QVBoxLayout(boardFrame);
    boardLayout->setContentsMargins(2, 2, 2, 2);
    boardLayout->addWidget(clip);
    // The gap lies on the side that faces the assistant: left when the assistant is on the left,
    // otherwise right.
    auto *board = new IdePanelShell(boardFrame, aiOnLeft ? QMargins(inset, 0, 0, 0) : QMargins(0, 0, inset, 0));
    board->setObjectName(QStringLiteral("design_board"));
    return board;
}

DesignWorkbenchWidget::DesignWorkbenchWidget(bool aiOnLeft, DesignCanvasWidget *canvas, QWidget *runBar,
                                             QWidget *openInBrowser, ControllerDesignPreview &preview,
                                             ControllerIdeSession *session, QWidget *parent)
    : DesignSplitSurface(aiOnLeft,
                         buildBoard(aiOnLeft, canvas, runBar, openInBrowser,
                                    new DesignCanvasToolbarWidget(preview,
                                                                  [&preview](DesignCanvasTool tool) {
                                                                      preview.activateTool(tool);
                                                                  })),
                         parent),
      m_preview(preview), m_session(session), m_canvas(canvas)
{
    // The assistant's outer side has no inset; the canvas's outer side has 6.
    layout()->setContentsMargins(aiOnLeft ? 0 : inset, inset, aiOnLeft ? inset : 0, inset);
    // The board was handed straight to the base constructor, so it is found again by the object
    // name that buildBoard() gave it; the two strings must match. The `this->` is needed because
    // the parameter `canvas` hides the method.
    m_board = this->canvas()->findChild<QWidget *>(QStringLiteral("design_board"));
    m_tools = m_board->findChild<DesignCanvasToolbarWidget *>(QStringLiteral("design_canvas_tools"));

    m_showAi = new IdeSidebarToggleButton(aiOnLeft ? IdeSidebarToggleSide::left : IdeSidebarToggleSide::right,
                                          QStringLiteral("Show AI assistant"),
                                          [this] {
                                              // The session is held by a QPointer, so a click
                                              // after it has been destroyed does nothing.
                                              if (m_session)
                                                  m_session->toggleAiPanelCollapsed();
                                          },
                                          28.0, this);
    m_showAi->hide();
    if (m_session)
        connect(m_session, &ChangeNotifier::changed, this, &DesignWorkbenchWidget::syncCollapse);
}

QWidget *DesignWorkbenchWidget::attach(IdeSessionSplitLayout *layout, QWidget *aiSide)
{
    // The base attaches first, so that syncCollapse() applies the collapsed state to the split as
    // it stands afterwards.
    QWidget *previous = DesignSplitSurface::attach(layout, aiSide);
    syncCollapse();
    return previous;
}

void DesignWorkbenchWidget::setActive(bool active)
{
    DesignSplitSurface::setActive(active);
    // A hidden surface draws no frame: the first check waits for the first
    // frame the workbench is shown in.
    if (active && m_assistant && !m_firstFrameChecked) {
        // Set when the check is scheduled, not when it runs, so that a second activation before
        // the frame does not queue another one.
        m_firstFrameChecked = true;
        AfterFrame::schedule(this, [this] { ensureConversation(); });
    }
}

void DesignWorkbenchWidget::keepConversationOpen(ControllerAiAssistant &assistant)
{
    m_assistant = &assistant;
    // Records the starting state, so that a first change without tabs is not taken for the closing
    // of the last one.
    m_hadChatTabs = assistant.chat().hasOpenConversation();
    connect(&assistant, &ChangeNotifier::changed, this, &DesignWorkbenchWidget::noteChatTabs);
    if (isActive() && !m_firstFrameChecked) {
        m_firstFrameChecked = true;
        AfterFrame::schedule(this, [this] { ensureConversation(); });
    }
}

void DesignWorkbenchWidget::noteChatTabs()
{
    const bool hasTabs = m_assistant && m_assistant->chat().hasOpenConversation();
    // Only the step from some tabs to none counts: the states true, false, false give one call.
    // The new state is stored before ensureConversation() runs, so a notification arriving during
    // that call does not see the same step again.
    const bool becameEmpty = m_hadChatTabs && !hasTabs;
    m_hadChatTabs = hasTabs;
    if (becameEmpty)
        ensureConversation();
}

// Checks its conditions itself, because the frame callback may run after the surface was
// deactivated or the assistant destroyed.
void DesignWorkbenchWidget::ensureConversation()
{
    // The Dev surface keeps its own empty state when the last tab closes.
    if (!m_assistant || !isActive())
        return;
    const AiAssistantChat &chat = m_assistant->chat();
    if (chat.isChatsLoading() || chat.hasOpenConversation())
        return;
    spawn(m_assistant->createChat(), QStringLiteral("DesignWorkbenchWidget.ensureConversation"));
}

void DesignWorkbenchWidget::syncCollapse()
{
    // Without a session the panel counts as expanded and the button stays hidden.
    const bool collapsed = m_session && m_session->aiPanelCollapsed();
    if (split())
        split()->setAiCollapsed(collapsed);
    m_showAi->setVisible(collapsed);
    if (collapsed) {
        placeToggle();
        m_showAi->raise();
    }
}

void DesignWorkbenchWidget::placeToggle()
{
    // The button is at least 28 by 28 and sits 12 pixels from the assistant's outer edge. At that
    // size in a workbench 1000 wide, x is 12 on the left and 960 on the right.
    const QSize size = m_showAi->sizeHint().expandedTo(QSize(28, 28));
    m_showAi->setGeometry(aiOnLeft() ? 12 : width() - 12 - size.width(), 10, size.width(), size.height());
}

void DesignWorkbenchWidget::resizeEvent(QResizeEvent *event)
{
    DesignSplitSurface::resizeEvent(event);
    placeToggle();
}

} // namespace orvane
