#pragma once

#include "app/remote/message_attachment_model.h"
#include "app/platform/precise_date_time.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvane {

enum class MessageRole { user, assistant, system };
QString toWire(MessageRole role);
// No match gives `user`.
MessageRole messageRoleFromWire(const QString &wire);

enum class MessageAssistantDeliveryStatus { none, pending, failed };
QString toWire(MessageAssistantDeliveryStatus status);
// Exact names only; anything else gives `none`.
MessageAssistantDeliveryStatus messageAssistantDeliveryStatusFromWire(const QString &wire);

// What a copy of an assistant reply is: a live checkpoint taken while it
// streamed, or the reply as its turn sealed it. `none` for every other
// message and for copies stored before the form was kept.
enum class MessageReplyForm { none, checkpoint, sealed };
QString toWire(MessageReplyForm form);
// Exact names only; anything else gives `none`.
MessageReplyForm messageReplyFormFromWire(const QString &wire);

// The values a copy of a message changes; what is not given is kept.
struct MessageModelChanges {
    std::optional<QString> content;
    std::optional<PreciseDateTime> createdAt;
    std::optional<QMap<QString, QString>> fileBaselines;
    std::optional<QList<MessageAttachmentModel>> attachments;
    std::optional<MessageAssistantDeliveryStatus> assistantDeliveryStatus;
    // Taken only with updateOverflowNextPartId, and then also when none,
    // which clears the link.
    std::optional<QString> overflowNextPartId;
    bool updateOverflowNextPartId = false;
};

// One message of an AI chat, stored at
// Projects/<projectId>/Chats/<chatId>/Messages/<uid> and copied into the
// local transcript caches.
class MessageModel {
public:
    QString uid;
    QString projectId;
    QString chatId;
    MessageRole role = MessageRole::user;
    QString content;
    PreciseDateTime createdAt;
    // File path -> the file's text before the turn changed it.
    QMap<QString, QString> fileBaselines;
    QList<MessageAttachmentModel> attachments;
    MessageAssistantDeliveryStatus assistantDeliveryStatus = MessageAssistantDeliveryStatus::none;
    std::optional<qint64> durationMs;
    // First overflow-part document when the message did not fit one document.
    std::optional<QString> overflowNextPartId;
    bool isOverflowPart = false;
    std::optional<QString> parentMessageId;
    // On a user message whose reply a user's stop cut off and left
    // answered: the stop's reason, so the cut-off reply tells it after a
    // restart too. None for anything else.
    std::optional<QString> assistantStopReason;
    MessageReplyForm replyForm = MessageReplyForm::none;

    // Throws on a non-text "uid", "projectId", "chatId" or "content" and on a
    // "createdAt" of the wrong form; every other value falls back to its default.
    static MessageModel fromMap(const QVariantMap &map, bool forLocalCache);
    QVariantMap toMap(bool forLocalCache) const;
    MessageModel copyWith(const MessageModelChanges &changes) const;
    // Whether a merge holding this copy of a message takes `other`, a copy
    // of the same message, in its place. The sealed reply wins over a live
    // checkpoint of it, whichever is longer: a checkpoint may have drawn a
    // card larger than the reply settled on. Else the longer content wins,
    // and `onEqualLength` decides a tie.
    bool yieldsTo(const MessageModel &other, bool onEqualLength) const;
    // The document form as text.
    QString toString() const;

    friend bool operator==(const MessageModel &, const MessageModel &) = default;
};

} // namespace orvane
