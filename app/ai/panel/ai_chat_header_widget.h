#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>

class QHBoxLayout;

namespace orvane {

class AiChatTabStripHost;
class AiConversationHistoryListWidget;
class AiUsageChipHeaderSection;
class ControllerAiAssistant;
class IdePanelHeaderIconButton;
class IdeSidebarToggleButton;
class OrvaneModalRoute;

// The top band of the assistant panel: the panel's hide toggle, the open
// chat tabs, "New conversation" and "Conversation history", then a divider
// and the context usage section.
// The row is built again only when the chats start or stop loading or the
// panel changes sides; the tabs follow the assistant on their own.
class AiChatHeaderWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 36;
    static constexpr int historyPopupWidth = 300;
    static constexpr int historyPopupMaxHeight = 320;

    explicit AiChatHeaderWidget(ControllerAiAssistant &assistant, QWidget *parent = nullptr);
    ~AiChatHeaderWidget() override;

    AiChatTabStripHost *tabStripHost() const { return m_host; }
    AiUsageChipHeaderSection *usageSection() const { return m_usage; }
    IdePanelHeaderIconButton *newChatButton() const { return m_newChat; }
    IdePanelHeaderIconButton *historyButton() const { return m_history; }
    IdeSidebarToggleButton *sideToggle() const { return m_toggle; }
    // The row's controls from left to right.
    QList<QWidget *> rowControls() const;
    // The open history popup's route, if any.
    OrvaneModalRoute *historyRoute() const { return m_historyRoute; }
    // Defined with the list widget complete: the pointer cast needs its definition.
    AiConversationHistoryListWidget *historyList() const;
    int rowBuilds() const { return m_rowBuilds; }

private:
    void buildRow();
    void onWatchedMaybeChanged();
    void _openChatHistoryMenu();

    ControllerAiAssistant *m_assistant;
    QHBoxLayout *m_row;
    AiChatTabStripHost *m_host;
    AiUsageChipHeaderSection *m_usage = nullptr;
    IdePanelHeaderIconButton *m_newChat = nullptr;
    IdePanelHeaderIconButton *m_history = nullptr;
    IdeSidebarToggleButton *m_toggle = nullptr;
    QPointer<OrvaneModalRoute> m_historyRoute;
    QPointer<AiConversationHistoryListWidget> m_historyList;
    std::optional<std::pair<bool, bool>> m_seen;
    int m_rowBuilds = 0;
};

} // namespace orvane
