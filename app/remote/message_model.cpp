/*
 * Converts chat messages between their in-memory form and the string-keyed map that is stored, and
 * decides which of two copies of a message a merge keeps. Reading goes through small field readers
 * that settle, per field, whether an unusable value throws or falls back to a default. Writing
 * leaves out several optional fields while they hold their default, and reading fills those
 * defaults in again, so fromMap and toMap have to change together. The toWire functions and their
 * FromWire counterparts fix the stored spelling of each enum.
 */
#include "app/remote/message_model.h"

#include "app/core/map_readers.h"
#include "app/platform/app_constant.h"
#include "app/remote/message_doc_json.h"

namespace orvane {
namespace {

const QString kMessageReader = QStringLiteral("MessageModel.fromMap");

// A text field: empty when absent or null, a failed read when of another kind.
QString messageTextField(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (MessageDocJson::isNull(value))
        return QString();
    if (value.typeId() != QMetaType::QString)
        throw MessageDocJson::typeError(kMessageReader, key, QStringLiteral("a text"));
    return value.toString();
}

// Unlike messageTextField, a value of another kind does not throw here but is turned into text. A
// stored empty text comes back as a set, empty optional, so a caller that wants it to mean none
// has to check for that.
std::optional<QString> messageOptionalText(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (MessageDocJson::isNull(value))
        return std::nullopt;
    return MessageDocJson::valueText(value);
}

// Whole numbers as they are, reals rounded half away from zero, texts parsed;
// anything else, and anything below 1, is no duration.
std::optional<qint64> messageDuration(const QVariant &value)
{
    std::optional<qint64> ms;
    if (isNumberVariant(value)) {
        ms = integerFromNumber(value, IntegerFromReal::Round);
    } else if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        // The whole trimmed text must be a number: " 1500 " gives 1500, while "12ms", "1.5" or a
        // number too large for 64 bits leaves ms unset.
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            ms = parsed;
    }
    // Checked after rounding, so a real 0.4 becomes 0 and is dropped, while 0.5 becomes 1 and is
    // kept.
    if (!ms || *ms < 1)
        return std::nullopt;
    return ms;
}

} // namespace

QString toWire(MessageRole role)
{
    // There is no default label, so compilers can warn when a new role lacks a case. The user role
    // leaves by break and shares the final return, which gives every path a value.
    switch (role) {
    case MessageRole::assistant: return QStringLiteral("assistant");
    case MessageRole::system: return QStringLiteral("system");
    case MessageRole::user: break;
    }
    return QStringLiteral("user");
}

MessageRole messageRoleFromWire(const QString &wire)
{
    // The comparison is case-sensitive: "Assistant" reads as user.
    if (wire == QLatin1String("assistant"))
        return MessageRole::assistant;
    if (wire == QLatin1String("system"))
        return MessageRole::system;
    return MessageRole::user;
}

QString toWire(MessageAssistantDeliveryStatus status)
{
    switch (status) {
    case MessageAssistantDeliveryStatus::pending: return QStringLiteral("pending");
    case MessageAssistantDeliveryStatus::failed: return QStringLiteral("failed");
    case MessageAssistantDeliveryStatus::none: break;
    }
    return QStringLiteral("none");
}

MessageAssistantDeliveryStatus messageAssistantDeliveryStatusFromWire(const QString &wire)
{
    if (wire == QLatin1String("pending"))
        return MessageAssistantDeliveryStatus::pending;
    if (wire == QLatin1String("failed"))
        return MessageAssistantDeliveryStatus::failed;
    return MessageAssistantDeliveryStatus::none;
}

QString toWire(MessageReplyForm form)
{
    switch (form) {
    case MessageReplyForm::checkpoint: return QStringLiteral("checkpoint");
    case MessageReplyForm::sealed: return QStringLiteral("sealed");
    case MessageReplyForm::none: break;
    }
    return QStringLiteral("none");
}

MessageReplyForm messageReplyFormFromWire(const QString &wire)
{
    if (wire == QLatin1String("checkpoint"))
        return MessageReplyForm::checkpoint;
    if (wire == QLatin1String("sealed"))
        return MessageReplyForm::sealed;
    // A copy with an unknown form is therefore ranked by content length alone in yieldsTo.
    return MessageReplyForm::none;
}

MessageModel MessageModel::fromMap(const QVariantMap &map, bool forLocalCache)
{
    using Keys = AppConstant::MessageFields;
    MessageModel m;
    m.uid = messageTextField(map, QStringLiteral("uid"));
    m.projectId = messageTextField(map, QStringLiteral("projectId"));
    m.chatId = messageTextField(map, QStringLiteral("chatId"));
    m.content = messageTextField(map, QStringLiteral("content"));

    const QVariant role = map.value(QStringLiteral("role"));
    // A role that is not a text becomes user instead of throwing, unlike the four text fields
    // above.
    m.role = role.typeId() == QMetaType::QString ? messageRoleFromWire(role.toString()) : MessageRole::user;

    if (const auto baselines = readMap(map, QStringLiteral("fileBaselines"))) {
        for (auto it = baselines->constBegin(); it != baselines->constEnd(); ++it)
            m.fileBaselines.insert(it.key(), MessageDocJson::valueText(it.value()));
    }
    if (const auto attachments = readList(map, QStringLiteral("attachments"))) {
        for (const QVariant &element : *attachments) {
            // Elements that are not maps are skipped, so the list can end up shorter than the
            // stored one.
            if (element.typeId() == QMetaType::QVariantMap)
                m.attachments.append(MessageAttachmentModel::fromMap(element.toMap()));
        }
    }
    if (const auto status = messageOptionalText(map, Keys::assistantDeliveryStatus))
        m.assistantDeliveryStatus = messageAssistantDeliveryStatusFromWire(*status);
    m.durationMs = messageDuration(map.value(Keys::durationMs));
    m.overflowNextPartId = messageOptionalText(map, Keys::overflowNextPartId);
    m.parentMessageId = messageOptionalText(map, Keys::parentMessageId);
    m.isOverflowPart = readBoolOr(map, Keys::isOverflowPart, false);
    // An empty reason is read as none, matching toMap, which does not write an empty one.
    if (const auto reason = messageOptionalText(map, Keys::assistantStopReason); reason && !reason->isEmpty())
        m.assistantStopReason = reason;
    if (const auto form = messageOptionalText(map, Keys::replyForm))
        m.replyForm = messageReplyFormFromWire(*form);

    const QVariant createdAt = map.value(QStringLiteral("createdAt"));
    // Without a stored time the message gets the moment of reading, so two reads of the same map
    // can differ in createdAt and compare unequal.
    m.createdAt = MessageDocJson::isNull(createdAt)
                      ? PreciseDateTime::now()
                      : MessageDocJson::readDate(createdAt, forLocalCache, kMessageReader, QStringLiteral("createdAt"));
    return m;
}

QVariantMap MessageModel::toMap(bool forLocalCache) const
{
    using Keys = AppConstant::MessageFields;
    // These five keys are written even when their values are empty.
    QVariantMap map{{QStringLiteral("uid"), uid},
                    {QStringLiteral("projectId"), projectId},
                    {QStringLiteral("chatId"), chatId},
                    {QStringLiteral("role"), toWire(role)},
                    {QStringLiteral("content"), content}};
    if (!fileBaselines.isEmpty()) {
        QVariantMap baselines;
        for (auto it = fileBaselines.constBegin(); it != fileBaselines.constEnd(); ++it)
            baselines.insert(it.key(), it.value());
        map.insert(QStringLiteral("fileBaselines"), baselines);
    }
    if (!attachments.isEmpty()) {
        QVariantList list;
        for (const auto &attachment : attachments)
            list.append(attachment.toMap());
        map.insert(QStringLiteral("attachments"), list);
    }
    if (assistantDeliveryStatus != MessageAssistantDeliveryStatus::none)
        map.insert(Keys::assistantDeliveryStatus, toWire(assistantDeliveryStatus));
    // The same lower bound as in messageDuration: a duration of 0 or less is not stored and reads
    // back as none.
    if (durationMs && *durationMs > 0)
        map.insert(Keys::durationMs, *durationMs);
    if (overflowNextPartId && !overflowNextPartId->isEmpty())
        map.insert(Keys::overflowNextPartId, *overflowNextPartId);
    // Written when false too, unlike the optional fields around it.
    map.insert(Keys::isOverflowPart, isOverflowPart);
    if (parentMessageId && !parentMessageId->isEmpty())
        map.insert(Keys::parentMessageId, *parentMessageId);
    if (assistantStopReason && !assistantStopReason->isEmpty())
        map.insert(Keys::assistantStopReason, *assistantStopReason);
    if (replyForm != MessageReplyForm::none)
        map.insert(Keys::replyForm, toWire(replyForm));
    // The only entry whose form depends on forLocalCache.
    map.insert(QStringLiteral("createdAt"), MessageDocJson::writeDate(createdAt, forLocalCache));
    return map;
}

MessageModel MessageModel::copyWith(const MessageModelChanges &changes) const
{
    // Starting from a full copy carries over the fields that MessageModelChanges cannot name, such
    // as uid, role and replyForm.
    MessageModel copy = *this;
    // Tests whether a value was given, not whether it is empty, so a given empty text clears the
    // content.
    if (changes.content)
        copy.content = *changes.content;
    if (changes.createdAt)
        copy.createdAt = *changes.createdAt;
    if (changes.fileBaselines)
        copy.fileBaselines = *changes.fileBaselines;
    if (changes.attachments)
        copy.attachments = *changes.attachments;
    if (changes.assistantDeliveryStatus)
        copy.assistantDeliveryStatus = *changes.assistantDeliveryStatus;
    // An empty optional alone could mean either keep or clear, so the flag decides and the link is
    // then taken as it is.
    if (changes.updateOverflowNextPartId)
        copy.overflowNextPartId = changes.overflowNextPartId;
    return copy;
}

bool MessageModel::yieldsTo(const MessageModel &other, bool onEqualLength) const
{
    const auto isPair = [](MessageReplyForm a, MessageReplyForm b) {
        return a == MessageReplyForm::checkpoint && b == MessageReplyForm::sealed;
    };
    // Both directions are tested before any length: a checkpoint of 900 characters yields to a
    // sealed reply of 400, and that sealed reply does not yield to the checkpoint. Two copies of
    // the same form, or a pair with none in it, fall through to the length rule.
    if (isPair(replyForm, other.replyForm))
        return true;
    if (isPair(other.replyForm, replyForm))
        return false;
    // Only a strictly longer other wins here: holding 100 against 120 yields, holding 120 against
    // 100 does not.
    if (other.content.size() != content.size())
        return other.content.size() > content.size();
    return onEqualLength;
}

QString MessageModel::toString() const
{
    // The text carries the full content and file baselines, so it can be very long.
    return MessageDocJson::valueText(toMap(false));
}

} // namespace orvane
