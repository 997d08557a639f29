#pragma once

#include "app/remote/chat_session_model.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstddef>
#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace orvane {

class AiConversationHistoryRowWidget;
class ControllerAiAssistant;

// Every chat of the open project, pinned first, then by last activity. The
// popup closes before a selection or a deletion takes effect; dialogs open
// on the given context, which outlives the popup.
class AiConversationHistoryListWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxListHeight = 280;

    AiConversationHistoryListWidget(ControllerAiAssistant &assistant, QWidget *dialogContext,
                                    std::function<void()> close, QWidget *parent = nullptr);

    QList<AiConversationHistoryRowWidget *> rows() const;
    // "Loading conversations" or "No conversations yet" when there is no chat.
    QLabel *emptyLabel() const { return m_emptyLabel; }
    bool isEmptyTextShimmering() const;
    int builds() const { return m_builds; }

    // Asks whether to delete the chat and, when the user agrees while the
    // context is still there, closes the popup and deletes it.
    static QCoro::Task<void> confirmAndDeleteAiConversation(ChatSessionModel chat, QPointer<QWidget> dialogContext,
                                                            std::function<void()> close,
                                                            QPointer<ControllerAiAssistant> assistant);

private:
    void onAssistantChanged();
    void rebuild();
    void _selectConversation(const QString &chatId);

    ControllerAiAssistant *m_assistant;
    QPointer<QWidget> m_dialogContext;
    std::function<void()> m_close;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    QLabel *m_emptyLabel = nullptr;
    QScrollArea *m_area = nullptr;
    std::size_t m_seenKey = 0;
    bool m_seenLoading = false;
    bool m_rebuildQueued = false;
    int m_builds = 0;
};

} // namespace orvane
