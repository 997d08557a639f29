/*
 * Keeps the list of edited file paths of each chat in the local key-value box, under the prefix
 * followed by the trimmed chat id. Saving and loading both pass the paths through the same
 * cleaning step, so blanks and repeats are gone whichever side they came from. A blank chat id or
 * a box that cannot be opened ends a call without effect.
 */
#include "app/ai/sessions/ai_conversation_edited_files_store.h"

#include "app/ai/composer/ai_composer_store_values.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/key_value_box.h"

#include <QSet>

namespace orvane {
namespace {

// Trimmed texts without blanks or repeats, in their first order.
QStringList distinctEditedPaths(const QVariantList &entries)
{
    QStringList paths;
    QSet<QString> seen;
    for (const QVariant &entry : entries) {
        // An entry without a text form becomes an empty string and is dropped by the next check.
        // Comparison is exact after trimming, so paths that differ only in case both stay.
        const QString path = AiComposerStoreValues::textForm(entry).value_or(QString()).trimmed();
        if (path.isEmpty() || seen.contains(path))
            continue;
        seen.insert(path);
        paths.append(path);
    }
    return paths;
}

} // namespace

AiConversationEditedFilesStore::AiConversationEditedFilesStore(GetStorageHelper &storage) : m_storage(storage) {}

AiConversationEditedFilesStore &AiConversationEditedFilesStore::instance()
{
    static AiConversationEditedFilesStore store(GetStorageHelper::instance());
    return store;
}

void AiConversationEditedFilesStore::save(const QString &chatId, const QStringList &paths)
{
    const QString id = chatId.trimmed();
    if (id.isEmpty())
        return;
    KeyValueBox *box = AiComposerStoreValues::openBox(m_storage);
    if (!box)
        return;
    // The saved list replaces the former one; to add a path the caller passes the old paths too.
    const QStringList kept = distinctEditedPaths(QVariant(paths).toList());
    if (kept.isEmpty())
        AiComposerStoreValues::removeQuietly(*box, keyPrefix + id, "AiConversationEditedFilesStore.save");
    else
        AiComposerStoreValues::writeQuietly(*box, keyPrefix + id, QVariant(kept).toList(),
                                            "AiConversationEditedFilesStore.save");
}

QStringList AiConversationEditedFilesStore::load(const QString &chatId) const
{
    const QString id = chatId.trimmed();
    if (id.isEmpty())
        return {};
    KeyValueBox *box = AiComposerStoreValues::openBox(m_storage);
    if (!box)
        return {};
    const QVariant stored = box->read(keyPrefix + id);
    if (!AiComposerStoreValues::isList(stored))
        return {};
    // Cleaned again on reading, since the stored value may hold entries that are not texts or that
    // repeat.
    return distinctEditedPaths(stored.toList());
}

void AiConversationEditedFilesStore::clear(const QString &chatId)
{
    const QString id = chatId.trimmed();
    if (id.isEmpty())
        return;
    // Removes the key itself, which a later load reads as an empty list.
    if (KeyValueBox *box = AiComposerStoreValues::openBox(m_storage))
        AiComposerStoreValues::removeQuietly(*box, keyPrefix + id, "AiConversationEditedFilesStore.clear");
}

} // namespace orvane
