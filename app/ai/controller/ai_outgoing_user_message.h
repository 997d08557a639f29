#pragma once

#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/remote/message_model.h"

#include <QString>

#include <optional>

namespace orvane {

// Where a user message the app has just written for a chat shows: the
// visible transcript (and its snapshot) when the chat is on screen, else the
// chat's cached transcript.
class AiOutgoingUserMessage {
public:
    static void place(AiAssistantTranscript &transcript, const std::optional<QString> &selectedChatId,
                      const QString &chatId, const MessageModel &message)
    {
        if (selectedChatId == chatId) {
            QList<MessageModel> next = transcript._messages;
            next.append(message);
            transcript._messages = next;
            transcript._storeMessageSnapshotForSelectedChat();
        } else {
            AiChatMessageSnapshotCache::instance().appendMessage(chatId, message);
        }
    }
};

} // namespace orvane
