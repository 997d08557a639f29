/*
 * Keeps one AiUnfinishedOutgoing on disk as a nested variant map under a single key. save and peek
 * form a pair: the keys written by the one are the keys read by the other, so a change to either
 * must be made in both. The checks sit on the reading side, where a missing id rejects the whole
 * record but a bad attachment drops only itself. Each operation asks AiComposerStoreValues for the
 * box again and gives up when there is none.
 */
#include "app/ai/composer/ai_unfinished_outgoing_store.h"

#include "app/ai/composer/ai_composer_store_values.h"
#include "app/core/map_readers.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/key_value_box.h"

#include <QVariantList>
#include <QVariantMap>

namespace orvane {
namespace {

// Falls back to an empty string when textForm yields no text, so callers need only isEmpty() to
// spot an unusable field.
QString unfinishedText(const QVariantMap &map, const char *key)
{
    return AiComposerStoreValues::textForm(map.value(QLatin1String(key))).value_or(QString());
}

} // namespace

// Only a reference is kept, so the storage helper must outlive the store.
AiUnfinishedOutgoingStore::AiUnfinishedOutgoingStore(GetStorageHelper &storage) : m_storage(storage) {}

AiUnfinishedOutgoingStore &AiUnfinishedOutgoingStore::instance()
{
    static AiUnfinishedOutgoingStore store(GetStorageHelper::instance());
    return store;
}

void AiUnfinishedOutgoingStore::save(const AiUnfinishedOutgoing &record)
{
    KeyValueBox *box = AiComposerStoreValues::openBox(m_storage);
    if (!box)
        return;
    QVariantList attachments;
    for (const ChatPendingAttachmentModel &a : record.attachments) {
        attachments.append(QVariantMap{{QStringLiteral("id"), a.id},
                                       {QStringLiteral("fileName"), a.fileName},
                                       {QStringLiteral("mimeType"), a.mimeType},
                                       {QStringLiteral("sizeBytes"), a.sizeBytes},
                                       {QStringLiteral("localPath"), a.localPath}});
    }
    // The ids are written as they come. A record with an empty chatId is still stored, and it is
    // peek that refuses it.
    const QVariantMap value{{QStringLiteral("projectId"), record.projectId},
                            {QStringLiteral("chatId"), record.chatId},
                            {QStringLiteral("userMessageId"), record.userMessageId},
                            {QStringLiteral("prompt"), record.prompt},
                            {QStringLiteral("uploading"), record.uploading},
                            {QStringLiteral("attachments"), attachments}};
    AiComposerStoreValues::writeQuietly(*box, storageKey, value, "AiUnfinishedOutgoingStore.save");
}

std::optional<AiUnfinishedOutgoing> AiUnfinishedOutgoingStore::peek() const
{
    KeyValueBox *box = AiComposerStoreValues::openBox(m_storage);
    if (!box)
        return std::nullopt;
    const QVariant stored = box->read(storageKey);
    if (!AiComposerStoreValues::isMap(stored))
        return std::nullopt;
    const QVariantMap map = stored.toMap();
    AiUnfinishedOutgoing record;
    record.projectId = unfinishedText(map, "projectId").trimmed();
    record.chatId = unfinishedText(map, "chatId").trimmed();
    record.userMessageId = unfinishedText(map, "userMessageId").trimmed();
    // Returning none leaves the stored value in place; it stays until the next save or clear.
    if (record.projectId.isEmpty() || record.chatId.isEmpty() || record.userMessageId.isEmpty())
        return std::nullopt;
    const QVariant list = map.value(QStringLiteral("attachments"));
    // An absent or wrongly typed list leaves the attachments empty, and the message itself is
    // still returned.
    if (AiComposerStoreValues::isList(list)) {
        for (const QVariant &element : list.toList()) {
            if (!AiComposerStoreValues::isMap(element))
                continue;
            const QVariantMap a = element.toMap();
            const QString localPath = unfinishedText(a, "localPath").trimmed();
            const QString fileName = unfinishedText(a, "fileName").trimmed();
            if (localPath.isEmpty() || fileName.isEmpty())
                continue;
            const QVariant size = a.value(QStringLiteral("sizeBytes"));
            record.attachments.append(ChatPendingAttachmentModel{
                AiComposerStoreValues::textForm(a.value(QStringLiteral("id"))).value_or(localPath),
                unfinishedText(a, "fileName"), unfinishedText(a, "mimeType"),
                isIntegerVariant(size) ? size.toLongLong() : 0, unfinishedText(a, "localPath")});
        }
    }
    record.prompt = unfinishedText(map, "prompt");
    const QVariant uploading = map.value(QStringLiteral("uploading"));
    // Only a real boolean counts: a stored 1 or the text "true" reads as false.
    record.uploading = uploading.typeId() == QMetaType::Bool && uploading.toBool();
    return record;
}

void AiUnfinishedOutgoingStore::clear()
{
    if (KeyValueBox *box = AiComposerStoreValues::openBox(m_storage))
        AiComposerStoreValues::removeQuietly(*box, storageKey, "AiUnfinishedOutgoingStore.clear");
}

} // namespace orvane
