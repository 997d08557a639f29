#pragma once

#include "app/ai/model/ai_composer_chip.h"
#include "app/remote/chat_pending_attachment_model.h"

#include <QHash>
#include <QList>
#include <QString>

namespace orvane {

// The unsent composer state of one chat.
struct AiComposerDraft {
    QString text;
    QList<AiComposerContextChip> contextChips;
    QList<ChatPendingAttachmentModel> pendingAttachments;

    // A text of blanks is not empty.
    bool isEmpty() const { return text.isEmpty() && contextChips.isEmpty() && pendingAttachments.isEmpty(); }
    static const AiComposerDraft &empty();

    friend bool operator==(const AiComposerDraft &, const AiComposerDraft &) = default;
};

// Drafts per chat, in memory for the life of the assistant controller, so
// that switching chats restores what was being written. Nothing reaches disk.
class AiComposerDraftStore {
public:
    void save(const QString &chatId, const QString &text, const QList<AiComposerContextChip> &contextChips,
              const QList<ChatPendingAttachmentModel> &pendingAttachments);
    // The empty draft for an empty or unknown chat id.
    AiComposerDraft load(const QString &chatId) const;
    void clear(const QString &chatId);

private:
    QHash<QString, AiComposerDraft> m_drafts;
};

} // namespace orvane
