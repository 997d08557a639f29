#pragma once

#include <QAbstractScrollArea>

#include <functional>

namespace orvane {

class ControllerAiAssistant;
class OrvaneSmoothScrollController;

// What the transcript list reports to the panel's scroll logic.
struct AiChatMessageListCallbacks {
    // True while the panel itself moves the list.
    std::function<bool()> isProgrammaticScroll;
    std::function<void()> onScrollMetricsChanged;
    std::function<void()> onScrollUpIntent;
    std::function<void()> onUserScrollStart;
    std::function<void()> onUserScrollEnd;
    // A reply block was opened or closed by the user.
    std::function<void()> onUserLayoutChange;
};

// The selected chat's transcript: one row per message and, while its turn
// streams, the live row. Only rows near the viewport have widgets.
class AiChatMessageList : public QAbstractScrollArea {
    Q_OBJECT
public:
    AiChatMessageList(ControllerAiAssistant &assistant, OrvaneSmoothScrollController *scrollController,
                      AiChatMessageListCallbacks callbacks, QWidget *parent = nullptr);
    ~AiChatMessageList() override;

    // The transcript length as the panel observed it.
    void setMessageCount(int count);
    int messageCount() const { return m_messageCount; }

private:
    ControllerAiAssistant &m_assistant;
    OrvaneSmoothScrollController *m_scrollController;
    AiChatMessageListCallbacks m_callbacks;
    int m_messageCount = 0;
};

} // namespace orvane
