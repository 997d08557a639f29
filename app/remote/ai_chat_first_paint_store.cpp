/*
 * Keeps a shortened copy of the last user message of each chat in local storage, under a key built
 * from the chat id. Saving and loading have to pass the same flag to toMap() and fromMap().
 */
#include "app/remote/ai_chat_first_paint_store.h"

#include "app/platform/get_storage_helper.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace orvane {

AiChatFirstPaintStore &AiChatFirstPaintStore::instance()
{
    static AiChatFirstPaintStore store(GetStorageHelper::instance());
    return store;
}

std::optional<MessageModel> AiChatFirstPaintStore::slimLastUser(const QList<MessageModel> &transcript)
{
    // Walks from the end, so the first user message met is the newest. If that one has no uid the
    // result is none; an older message is not used instead.
    for (auto it = transcript.crbegin(); it != transcript.crend(); ++it) {
        if (it->role != MessageRole::user)
            continue;
        if (it->uid.isEmpty())
            return std::nullopt;
        MessageModel slim = *it;
        if (slim.content.size() > kMaxContentLength)
            slim.content.truncate(kMaxContentLength);
        slim.attachments.clear();
        return slim;
    }
    return std::nullopt;
}

void AiChatFirstPaintStore::saveLastUser(const QString &chatId, const QList<MessageModel> &transcript)
{
    if (chatId.isEmpty())
        return;
    const std::optional<MessageModel> slim = slimLastUser(transcript);
    if (!slim)
        return;
    const QVariantMap record = slim->toMap(true);
    // The record is built now, but the write is queued to the application object's thread.
    GetStorageHelper *storage = &m_storage;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [storage, key = keyPrefix + chatId, record] { storage->setByKey(key, record); }, Qt::QueuedConnection);
}

std::optional<MessageModel> AiChatFirstPaintStore::loadLastUser(const QString &chatId) const
{
    try {
        const QVariant value = m_storage.getByKey(keyPrefix + chatId);
        if (value.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        MessageModel message = MessageModel::fromMap(value.toMap(), true);
        // Rejects a record that belongs to another chat or lacks a uid. Like an exception while
        // reading, it counts as no record.
        if (message.uid.isEmpty() || message.chatId != chatId)
            return std::nullopt;
        return message;
    } catch (...) {
        return std::nullopt;
    }
}

void AiChatFirstPaintStore::remove(const QString &chatId)
{
    if (chatId.isEmpty())
        return;
    try {
        m_storage.getStorage().remove(keyPrefix + chatId);
    } catch (...) {
        // Not bound yet: there is no record to remove.
    }
}

} // namespace orvane
