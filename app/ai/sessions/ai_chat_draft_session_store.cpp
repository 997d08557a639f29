/*
 * Keeps one list of draft chats per project in the local key-value box, under the prefix followed
 * by the trimmed project id. Loading and saving apply the same filter, so an empty uid is dropped
 * and the first chat with a given uid wins. The box is asked for again on each call, so a store
 * used before the box is ready starts working once it can be opened.
 */
#include "app/ai/sessions/ai_chat_draft_session_store.h"

#include "app/ai/composer/ai_composer_store_values.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/key_value_box.h"

#include <QSet>
#include <QVariantList>

namespace orvane {

AiChatDraftSessionStore::AiChatDraftSessionStore(GetStorageHelper &storage) : m_storage(storage) {}

AiChatDraftSessionStore &AiChatDraftSessionStore::instance()
{
    // Built on the first call and kept until the program ends, so references handed out stay
    // valid.
    static AiChatDraftSessionStore store(GetStorageHelper::instance());
    return store;
}

QList<ChatSessionModel> AiChatDraftSessionStore::load(const QString &projectId) const
{
    const QString project = projectId.trimmed();
    // Drafts belong to a project; a bare prefix key would be shared by all.
    if (project.isEmpty())
        return {};
    KeyValueBox *box = AiComposerStoreValues::openBox(m_storage);
    if (!box)
        return {};
    const QVariant stored = box->read(keyPrefix + project);
    if (!AiComposerStoreValues::isList(stored))
        return {};
    QList<ChatSessionModel> drafts;
    QSet<QString> seen;
    for (const QVariant &entry : stored.toList()) {
        if (!AiComposerStoreValues::isMap(entry))
            continue;
        try {
            ChatSessionModel chat = ChatSessionModel::fromMap(entry.toMap(), true);
            if (chat.uid.isEmpty() || seen.contains(chat.uid))
                continue;
            // The uid is noted only after the entry was read as a chat, so a damaged entry does
            // not shadow a later good one with the same uid. It is also copied before the chat is
            // moved into the list.
            seen.insert(chat.uid);
            drafts.append(std::move(chat));
        } catch (const std::exception &) {
            // A damaged draft is lost; the others still open.
        }
    }
    return drafts;
}

void AiChatDraftSessionStore::save(const QList<ChatSessionModel> &chats, const QString &projectId)
{
    const QString project = projectId.trimmed();
    if (project.isEmpty())
        return;
    KeyValueBox *box = AiComposerStoreValues::openBox(m_storage);
    if (!box)
        return;
    // The new list replaces the stored one as a whole: a draft missing from the argument is
    // forgotten.
    QVariantList value;
    QSet<QString> seen;
    for (const ChatSessionModel &chat : chats) {
        if (chat.uid.isEmpty() || seen.contains(chat.uid))
            continue;
        seen.insert(chat.uid);
        value.append(chat.toMap(true));
    }
    if (value.isEmpty())
        AiComposerStoreValues::removeQuietly(*box, keyPrefix + project, "AiChatDraftSessionStore.save");
    else
        AiComposerStoreValues::writeQuietly(*box, keyPrefix + project, value, "AiChatDraftSessionStore.save");
}

} // namespace orvane
