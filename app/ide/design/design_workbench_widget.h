#pragma once

#include "app/ide/workbench/design_split_surface.h"

#include <QPointer>

class QPushButton;

namespace orvane {

class ControllerDesignPreview;
class ControllerIdeSession;
class DesignCanvasWidget;
class IdeSidebarToggleButton;

// The Design surface: the canvas board (run bar, tool strip and the canvas)
// beside the AI assistant panel, the assistant on the side the zone order
// puts it.
class DesignWorkbenchWidget : public DesignSplitSurface {
    Q_OBJECT
public:
    static constexpr int inset = 6;

    DesignWorkbenchWidget(bool aiOnLeft, DesignCanvasWidget *canvas, QWidget *runBar, QWidget *openInBrowser,
                          ControllerDesignPreview &preview, ControllerIdeSession *session, QWidget *parent = nullptr);

    QWidget *attach(IdeSessionSplitLayout *layout, QWidget *aiSide) override;

    DesignCanvasWidget *designCanvas() const { return m_canvas; }
    QWidget *board() const { return m_board; }
    QPushButton *previewTool() const { return m_previewTool; }
    QPushButton *paletteTool() const { return m_paletteTool; }
    IdeSidebarToggleButton *showAiToggle() const { return m_showAi; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static QWidget *buildBoard(bool aiOnLeft, DesignCanvasWidget *canvas, QWidget *runBar, QWidget *openInBrowser,
                               QWidget *tools);
    void syncTools();
    void syncCollapse();
    void placeToggle();

    ControllerDesignPreview &m_preview;
    QPointer<ControllerIdeSession> m_session;
    DesignCanvasWidget *m_canvas = nullptr;
    QWidget *m_board = nullptr;
    QWidget *m_tools = nullptr;
    QPushButton *m_previewTool = nullptr;
    QPushButton *m_paletteTool = nullptr;
    IdeSidebarToggleButton *m_showAi = nullptr;
};

} // namespace orvane
