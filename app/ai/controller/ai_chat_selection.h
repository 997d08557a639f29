#pragma once

#include "app/remote/chat_session_model.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvane {

// What the other units read of the chat list, the selection and the prompt
// queues, which the chat unit owns.
class AiChatSelection {
public:
    virtual ~AiChatSelection() = default;

    virtual std::optional<QString> selectedChatId() const = 0;
    // The project of the controller's foreground session, or none.
    virtual std::optional<QString> foregroundProjectId() const = 0;
    // The open project's chats, in list order.
    virtual const QList<ChatSessionModel> &chats() const = 0;
    virtual qsizetype queuedPromptCountForChat(const QString &chatId) const = 0;
    virtual bool hasQueuedPromptsAnywhere() const = 0;
    // A local draft chat that no document stands for yet.
    virtual bool isDraftChat(const QString &chatId) const = 0;
    virtual bool isPendingDeleteChat(const QString &chatId) const = 0;
};

} // namespace orvane
