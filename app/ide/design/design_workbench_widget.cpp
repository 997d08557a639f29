#include "app/ide/design/design_workbench_widget.h"

#include "app/design/controller_design_preview.h"
#include "app/ide/design/design_canvas_widget.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/workbench/ide_panel_shell.h"
#include "app/ide/workbench/ide_two_pane_split.h"
#include "app/platform/embedded_web_view_clip_widget.h"
#include "app/ui/ide_sidebar_toggle.h"

#include <QHBoxLayout>
#include <QPushButton>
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
        runRow->raise();
        tools->raise();
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        m_canvas->setGeometry(rect());
        m_runRow->setGeometry(14, 14, std::max(0, width() - 28), 36);
        const QSize tools = m_tools->sizeHint();
        m_tools->setGeometry(width() - 14 - tools.width(), 74, tools.width(), tools.height());
    }

private:
    QWidget *m_canvas;
    QWidget *m_runRow;
    QWidget *m_tools;
};

QPushButton *designTool(const QString &label, const QString &glyph)
{
    auto *button = new QPushButton(glyph);
    button->setToolTip(label);
    button->setAccessibleName(label);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(32, 32);
    button->setStyleSheet(QStringLiteral("QPushButton{color:#8a8a96;background:transparent;border:none;font-size:16px;}"
                                         "QPushButton:checked{color:#ff8a3d;}"
                                         "QPushButton:focus{outline:1px solid #ff8a3d;}"));
    return button;
}

} // namespace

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
    auto *board = new IdePanelShell(boardFrame, aiOnLeft ? QMargins(inset, 0, 0, 0) : QMargins(0, 0, inset, 0));
    board->setObjectName(QStringLiteral("design_board"));
    return board;
}

namespace {

QWidget *designToolStrip()
{
    auto *tools = new QWidget;
    tools->setObjectName(QStringLiteral("design_canvas_tools"));
    tools->setAttribute(Qt::WA_StyledBackground, true);
    tools->setStyleSheet(QStringLiteral("#design_canvas_tools{background:#1e2230;border-radius:10px;}"));
    auto *column = new QVBoxLayout(tools);
    column->setContentsMargins(2, 8, 2, 8);
    column->setSpacing(2);
    QPushButton *preview = designTool(QStringLiteral("Preview"), QStringLiteral("▣"));
    preview->setObjectName(QStringLiteral("design_tool_preview"));
    QPushButton *palette = designTool(QStringLiteral("Palette"), QStringLiteral("◐"));
    palette->setObjectName(QStringLiteral("design_tool_palette"));
    column->addWidget(preview);
    column->addWidget(palette);
    return tools;
}

} // namespace

DesignWorkbenchWidget::DesignWorkbenchWidget(bool aiOnLeft, DesignCanvasWidget *canvas, QWidget *runBar,
                                             QWidget *openInBrowser, ControllerDesignPreview &preview,
                                             ControllerIdeSession *session, QWidget *parent)
    : DesignSplitSurface(aiOnLeft, buildBoard(aiOnLeft, canvas, runBar, openInBrowser, designToolStrip()), parent),
      m_preview(preview), m_session(session), m_canvas(canvas)
{
    // The assistant's outer side has no inset; the canvas's outer side has 6.
    layout()->setContentsMargins(aiOnLeft ? 0 : inset, inset, aiOnLeft ? inset : 0, inset);
    m_board = this->canvas()->findChild<QWidget *>(QStringLiteral("design_board"));
    m_tools = m_board->findChild<QWidget *>(QStringLiteral("design_canvas_tools"));
    m_previewTool = m_tools->findChild<QPushButton *>(QStringLiteral("design_tool_preview"));
    m_paletteTool = m_tools->findChild<QPushButton *>(QStringLiteral("design_tool_palette"));
    connect(m_previewTool, &QPushButton::clicked, this, [this] {
        m_preview.activateTool(DesignCanvasTool::image);
        syncTools();
    });
    connect(m_paletteTool, &QPushButton::clicked, this, [this] {
        m_preview.activateTool(DesignCanvasTool::palette);
        syncTools();
    });
    connect(&m_preview, &ChangeNotifier::changed, this, &DesignWorkbenchWidget::syncTools);

    m_showAi = new IdeSidebarToggleButton(aiOnLeft ? IdeSidebarToggleSide::left : IdeSidebarToggleSide::right,
                                          QStringLiteral("Show AI assistant"),
                                          [this] {
                                              if (m_session)
                                                  m_session->toggleAiPanelCollapsed();
                                          },
                                          28.0, this);
    m_showAi->hide();
    if (m_session)
        connect(m_session, &ChangeNotifier::changed, this, &DesignWorkbenchWidget::syncCollapse);
    syncTools();
}

QWidget *DesignWorkbenchWidget::attach(IdeSessionSplitLayout *layout, QWidget *aiSide)
{
    QWidget *previous = DesignSplitSurface::attach(layout, aiSide);
    syncCollapse();
    return previous;
}

void DesignWorkbenchWidget::syncTools()
{
    m_previewTool->setChecked(m_preview.isToolSelected(DesignCanvasTool::image));
    m_paletteTool->setChecked(m_preview.isToolSelected(DesignCanvasTool::palette));
    m_tools->setAccessibleName(m_preview.pane() == DesignCanvasPane::styleGuide ? QStringLiteral("Palette")
                                                                                : QStringLiteral("Preview"));
}

void DesignWorkbenchWidget::syncCollapse()
{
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
    const QSize size = m_showAi->sizeHint().expandedTo(QSize(28, 28));
    m_showAi->setGeometry(aiOnLeft() ? 12 : width() - 12 - size.width(), 10, size.width(), size.height());
}

void DesignWorkbenchWidget::resizeEvent(QResizeEvent *event)
{
    DesignSplitSurface::resizeEvent(event);
    placeToggle();
}

} // namespace orvane
