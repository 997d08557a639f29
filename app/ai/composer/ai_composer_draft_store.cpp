/*
 * Maps a chat id to its draft in a hash. Saving an empty draft removes the entry, so a cleared
 * composer and a chat without a draft look the same to load, and both give the shared empty draft.
 */
#include "app/ai/composer/ai_composer_draft_store.h"

namespace orvane {

const AiComposerDraft &AiComposerDraft::empty()
{
    static const AiComposerDraft draft;
    return draft;
}

void AiComposerDraftStore::save(const QString &chatId, const QString &text,
                                const QList<AiComposerContextChip> &contextChips,
                                const QList<ChatPendingAttachmentModel> &pendingAttachments)
{
    // An empty id means there is no chat to file the draft under, so nothing is stored.
    if (chatId.isEmpty())
        return;
    const AiComposerDraft draft{text, contextChips, pendingAttachments};
    if (draft.isEmpty())
        m_drafts.remove(chatId);
    else
        m_drafts.insert(chatId, draft);
}

AiComposerDraft AiComposerDraftStore::load(const QString &chatId) const
{
    if (chatId.isEmpty())
        return AiComposerDraft::empty();
    return m_drafts.value(chatId, AiComposerDraft::empty());
}

void AiComposerDraftStore::clear(const QString &chatId)
{
    if (!chatId.isEmpty())
        m_drafts.remove(chatId);
}

} // namespace orvane
