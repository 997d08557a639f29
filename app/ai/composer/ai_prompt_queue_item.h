#pragma once

#include "app/remote/chat_pending_attachment_model.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace orvane {

// A follow-up prompt queued while a turn runs. It lives beside the queue
// store rather than with the other AI records because it holds the
// composer's pending attachments, which the records below cannot name.
struct AiPromptQueueItem {
    QString id;
    QString chatId;
    // As typed, not trimmed.
    QString text;
    // Local date and time.
    QDateTime createdAt;
    QList<ChatPendingAttachmentModel> attachments;

    friend bool operator==(const AiPromptQueueItem &, const AiPromptQueueItem &) = default;
};

} // namespace orvane
