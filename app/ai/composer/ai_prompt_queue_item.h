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

    // Same id, chat and time; an edited prompt is still the one in the queue.
    AiPromptQueueItem copyWith(const QList<ChatPendingAttachmentModel> &newAttachments, const QString &newText) const
    {
        AiPromptQueueItem copy = *this;
        copy.attachments = newAttachments;
        copy.text = newText;
        return copy;
    }

    friend bool operator==(const AiPromptQueueItem &, const AiPromptQueueItem &) = default;
};

} // namespace orvane
