/*
 * Keeps queued prompts and a set of held ids in key-value storage, under one key for each project
 * and kind, and rebuilds them on load. The save methods turn their data into variants for
 * writeScoped; the load methods take what readScoped returns and check its shape before using it.
 * Both scoped methods obtain the box through backend, and when it is unavailable reads come back
 * empty and writes are dropped without an error. An empty collection removes its key. flush passes
 * on to the storage and is separate from saving.
 */
#include "app/ai/composer/ai_prompt_queue_store.h"

#include "app/ai/composer/ai_composer_store_values.h"
#include "app/core/clock.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/key_value_box.h"

#include <QFileInfo>
#include <QVariantList>
#include <QVariantMap>

namespace orvane {

// Read, write and remove one key of the open box; made for every call.
class AiPromptQueueStore::Backend {
public:
    explicit Backend(KeyValueBox &box) : m_box(box) {}
    QVariant read(const QString &key) const { return m_box.read(key); }
    void write(const QString &key, const QVariant &value)
    {
        AiComposerStoreValues::writeQuietly(m_box, key, value, "AiPromptQueueStore.save");
    }
    void remove(const QString &key) { AiComposerStoreValues::removeQuietly(m_box, key, "AiPromptQueueStore.save"); }

private:
    // A reference only, so a Backend must not outlive the box it was made from.
    KeyValueBox &m_box;
};

namespace {

std::optional<QVariantMap> encodeQueuedAttachment(const ChatPendingAttachmentModel &attachment)
{
    const QString path = attachment.localPath.trimmed();
    // An attachment without a local path cannot be found again after a restart, so it is left out
    // of the saved item.
    if (path.isEmpty())
        return std::nullopt;
    return QVariantMap{{QStringLiteral("id"), attachment.id},
                       {QStringLiteral("fileName"), attachment.fileName},
                       {QStringLiteral("mimeType"), attachment.mimeType},
                       {QStringLiteral("sizeBytes"), attachment.sizeBytes},
                       {QStringLiteral("localPath"), path}};
}

std::optional<QVariantMap> encodeQueuedItem(const AiPromptQueueItem &item)
{
    QVariantList attachments;
    for (const ChatPendingAttachmentModel &attachment : item.attachments) {
        if (const std::optional<QVariantMap> encoded = encodeQueuedAttachment(attachment))
            attachments.append(*encoded);
    }
    // Tested after the attachments are encoded: blank text with one attachment that has no path
    // leaves nothing to send, so the item is not saved. The text is trimmed for this test only and
    // stored as typed.
    if (item.text.trimmed().isEmpty() && attachments.isEmpty())
        return std::nullopt;
    // The keys have to match those the decoders read. The time is stored as milliseconds since the
    // epoch, which does not depend on the time zone, and becomes local time again on load.
    return QVariantMap{{QStringLiteral("id"), item.id},
                       {QStringLiteral("chatId"), item.chatId},
                       {QStringLiteral("text"), item.text},
                       {QStringLiteral("createdAtMs"), item.createdAt.toMSecsSinceEpoch()},
                       {QStringLiteral("attachments"), attachments}};
}

QString trimmedTextOf(const QVariantMap &map, const char *key)
{
    return AiComposerStoreValues::textForm(map.value(QLatin1String(key))).value_or(QString()).trimmed();
}

QList<ChatPendingAttachmentModel> decodeQueuedAttachments(const QVariant &value)
{
    QList<ChatPendingAttachmentModel> attachments;
    if (!AiComposerStoreValues::isList(value))
        return attachments;
    for (const QVariant &element : value.toList()) {
        // Damaged entries are skipped one by one, so a bad attachment does not cost the item its
        // others.
        if (!AiComposerStoreValues::isMap(element))
            continue;
        const QVariantMap map = element.toMap();
        const QString id = trimmedTextOf(map, "id");
        const QString fileName = trimmedTextOf(map, "fileName");
        const QString localPath = trimmedTextOf(map, "localPath");
        // A file deleted since it was queued cannot be sent any more.
        if (id.isEmpty() || fileName.isEmpty() || localPath.isEmpty() || !QFileInfo(localPath).isFile())
            continue;
        // A missing size becomes 0 and a missing MIME type an empty string; neither is a reason to
        // drop the attachment.
        attachments.append(ChatPendingAttachmentModel{
            id, fileName, trimmedTextOf(map, "mimeType"),
            AiComposerStoreValues::roundedNumber(map.value(QStringLiteral("sizeBytes"))).value_or(0), localPath});
    }
    return attachments;
}

std::optional<AiPromptQueueItem> decodeQueuedItem(const QVariantMap &map, const QString &queueChatId)
{
    const QString id = trimmedTextOf(map, "id");
    if (id.isEmpty())
        return std::nullopt;
    const QString text = AiComposerStoreValues::textForm(map.value(QStringLiteral("text"))).value_or(QString());
    const std::optional<qint64> createdAtMs =
        AiComposerStoreValues::roundedNumber(map.value(QStringLiteral("createdAtMs")));
    // A missing time or one below 1 is replaced by the current time: 0 becomes now, 1700000000000
    // is kept.
    const qint64 ms = createdAtMs && *createdAtMs >= 1 ? *createdAtMs : Clock::instance().nowMs();
    const QList<ChatPendingAttachmentModel> attachments = decodeQueuedAttachments(map.value(QStringLiteral("attachments")));
    // Asked again on load because files can disappear after the save: an item with blank text
    // whose only file was deleted ends here.
    if (text.trimmed().isEmpty() && attachments.isEmpty())
        return std::nullopt;
    const QString ownChatId = trimmedTextOf(map, "chatId");
    // The chat id stored in the item wins; the key of the queue it was found under is used only
    // when that id is blank.
    return AiPromptQueueItem{id, ownChatId.isEmpty() ? queueChatId : ownChatId, text,
                             QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime), attachments};
}

} // namespace

// Keeps a reference, so the storage has to outlive the store.
AiPromptQueueStore::AiPromptQueueStore(GetStorageHelper &storage) : m_storage(storage) {}

AiPromptQueueStore &AiPromptQueueStore::instance()
{
    static AiPromptQueueStore store(GetStorageHelper::instance());
    return store;
}

std::optional<AiPromptQueueStore::Backend> AiPromptQueueStore::backend() const
{
    if (!m_storage.isReady())
        return std::nullopt;
    // A box that fails to open is treated like storage that is not ready, so callers have a single
    // case to handle.
    try {
        return Backend(m_storage.getStorage());
    } catch (...) {
        return std::nullopt;
    }
}

QVariant AiPromptQueueStore::readScoped(const QString &prefix, const QString &scope) const
{
    const QString project = scope.trimmed();
    // A blank scope never reaches the storage, since the bare prefix would be a key that belongs
    // to no project. The invalid QVariant returned then stands for no value.
    const std::optional<Backend> store = project.isEmpty() ? std::nullopt : backend();
    return store ? store->read(prefix + project) : QVariant();
}

void AiPromptQueueStore::writeScoped(const QString &prefix, const QString &scope, const QVariant &value)
{
    const QString project = scope.trimmed();
    if (project.isEmpty())
        return;
    std::optional<Backend> store = backend();
    if (!store)
        return;
    // An invalid value is the signal to delete the key; the save methods pass one when they have
    // nothing to keep.
    if (value.isValid())
        store->write(prefix + project, value);
    else
        store->remove(prefix + project);
}

// Replaces the whole entry of the project, so the caller has to pass the queues of all its chats;
// a chat left out is gone from storage.
void AiPromptQueueStore::save(const QString &scope, const Queues &queues)
{
    QVariantMap value;
    for (auto it = queues.cbegin(); it != queues.cend(); ++it) {
        const QString chatId = it.key().trimmed();
        if (chatId.isEmpty())
            continue;
        QVariantList items;
        for (const AiPromptQueueItem &item : it.value()) {
            if (const std::optional<QVariantMap> encoded = encodeQueuedItem(item))
                items.append(*encoded);
        }
        if (!items.isEmpty())
            value.insert(chatId, items);
    }
    // When no item is left the key is removed; otherwise the queue of an earlier save would come
    // back on the next load.
    writeScoped(keyPrefix, scope, value.isEmpty() ? QVariant() : QVariant(value));
}

AiPromptQueueStore::Queues AiPromptQueueStore::load(const QString &scope) const
{
    Queues queues;
    const QVariant stored = readScoped(keyPrefix, scope);
    if (!AiComposerStoreValues::isMap(stored))
        return queues;
    const QVariantMap map = stored.toMap();
    // Each level is checked separately, so a value of the wrong type loses only that chat or item
    // and the rest still loads.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString chatId = it.key().trimmed();
        if (chatId.isEmpty() || !AiComposerStoreValues::isList(it.value()))
            continue;
        QList<AiPromptQueueItem> items;
        for (const QVariant &element : it.value().toList()) {
            if (!AiComposerStoreValues::isMap(element))
                continue;
            if (std::optional<AiPromptQueueItem> item = decodeQueuedItem(element.toMap(), chatId))
                items.append(*item);
        }
        if (!items.isEmpty())
            queues.insert(chatId, items);
    }
    return queues;
}

void AiPromptQueueStore::saveMachineHeldIds(const QString &scope, const QSet<QString> &ids)
{
    QStringList sorted;
    for (const QString &id : ids) {
        if (!id.trimmed().isEmpty())
            sorted << id.trimmed();
    }
    // A QSet has no fixed order, so sorting makes the same ids give the same stored list.
    sorted.sort();
    writeScoped(machineHeldIdsKeyPrefix, scope, sorted.isEmpty() ? QVariant() : QVariant(sorted));
}

QSet<QString> AiPromptQueueStore::loadMachineHeldIds(const QString &scope) const
{
    QSet<QString> ids;
    const QVariant stored = readScoped(machineHeldIdsKeyPrefix, scope);
    if (!AiComposerStoreValues::isList(stored))
        return ids;
    for (const QVariant &element : stored.toList()) {
        const QString id = AiComposerStoreValues::textForm(element).value_or(QString()).trimmed();
        if (!id.isEmpty())
            ids.insert(id);
    }
    return ids;
}

QCoro::Task<bool> AiPromptQueueStore::flush()
{
    // Storage that is not ready counts as flushed, because writeScoped drops writes in that state.
    if (!m_storage.isReady())
        co_return true;
    QCoro::Task<bool> flushing = m_storage.flush();
    const bool flushed = co_await std::move(flushing);
    co_return flushed;
}

} // namespace orvane
