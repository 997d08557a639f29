#pragma once

#include "app/ide/workbench/design_split_surface.h"

#include <QPointer>

namespace orvane {

class ControllerAiAssistant;
class ControllerDesignPreview;
class ControllerIdeSession;
class DesignCanvasToolbarWidget;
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
    void setActive(bool active) override;

    // Keeps a chat open beside the canvas: after the workbench's first frame
    // and whenever the last chat tab closes while it is shown, the assistant
    // makes a new chat unless its chats are still loading.
    void keepConversationOpen(ControllerAiAssistant &assistant);

    DesignCanvasWidget *designCanvas() const { return m_canvas; }
    QWidget *board() const { return m_board; }
    DesignCanvasToolbarWidget *tools() const { return m_tools; }
    IdeSidebarToggleButton *showAiToggle() const { return m_showAi; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static QWidget *buildBoard(bool aiOnLeft, DesignCanvasWidget *canvas, QWidget *runBar, QWidget *openInBrowser,
                               QWidget *tools);
    void syncCollapse();
    void placeToggle();
    void noteChatTabs();
    void ensureConversation();

    ControllerDesignPreview &m_preview;
    QPointer<ControllerIdeSession> m_session;
    DesignCanvasWidget *m_canvas = nullptr;
    QWidget *m_board = nullptr;
    DesignCanvasToolbarWidget *m_tools = nullptr;
    IdeSidebarToggleButton *m_showAi = nullptr;
    QPointer<ControllerAiAssistant> m_assistant;
    bool m_hadChatTabs = false;
    bool m_firstFrameChecked = false;
};

} // namespace orvane
