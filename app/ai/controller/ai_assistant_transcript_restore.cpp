/*
 * Replaces the selected chat's message list with a cached snapshot when that snapshot holds more
 * than what is on show. The restore peeks at the cache by chat id, weighs the snapshot against the
 * current messages, and then either swaps the whole list or leaves all state untouched. A last
 * user message left without a reply also counts as a reason to restore.
 */
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_chat_selection.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/remote/ai_chat_transcript_restore_helper.h"
#include "app/workspace/ai_assistant_delivery_helper.h"

#include <QSet>

namespace orvane {
namespace {

bool transcriptHoldsAssistantMessage(const QList<MessageModel> &messages)
{
    for (const MessageModel &message : messages) {
        if (message.role == MessageRole::assistant)
            return true;
    }
    return false;
}

bool snapshotHasAssistantMissingFrom(const QList<MessageModel> &snapshot, const QList<MessageModel> &visible)
{
    // Matching is by uid alone, so a reply present in both lists but longer in the snapshot is not
    // missing; the content length comparison catches that case.
    QSet<QString> visibleIds;
    for (const MessageModel &message : visible)
        visibleIds.insert(message.uid);
    for (const MessageModel &message : snapshot) {
        if (message.role == MessageRole::assistant && !visibleIds.contains(message.uid))
            return true;
    }
    return false;
}

} // namespace

bool AiAssistantTranscript::_selectedChatHasOrphanUserTurn() const
{
    if (_messages.isEmpty())
        return false;
    // A busy turn may still deliver the reply; with no session at all, the check goes on.
    const std::shared_ptr<TurnSession> selected = m_core._selectedTurn();
    if (selected && selected->record().isBusy())
        return false;
    // Nothing follows the last message, so no reply comes after it; and an
    // idle turn is no active pending turn.
    const int count = int(_messages.size());
    return AiAssistantDeliveryHelper::isOrphanUserTurn(false, count - 1, false, _messages.last(), count);
}

void AiAssistantTranscript::_restoreRicherTranscriptFromSnapshot(const QString &chatId)
{
    const std::optional<QList<MessageModel>> snapshot = AiChatMessageSnapshotCache::instance().peek(chatId);
    if (!snapshot || snapshot->isEmpty())
        return;
    if (!_messages.isEmpty()) {
        using Restore = AiChatTranscriptRestoreHelper;
        const bool richer = _selectedChatHasOrphanUserTurn() || snapshotHasAssistantMissingFrom(*snapshot, _messages)
                            || snapshot->size() > _messages.size()
                            || Restore::totalContentLength(*snapshot) > Restore::totalContentLength(_messages);
        // Size alone is not enough: five user messages without a reply never replace three visible
        // ones.
        if (!transcriptHoldsAssistantMessage(*snapshot) || !richer)
            return;
    }
    // The lists are swapped, not merged, so visible messages absent from the snapshot drop out.
    _messages = *snapshot;
    _restoredMessages = *snapshot;
    _isLoadingMessages = false;
    _transcriptRevision += 1;
}

} // namespace orvane
