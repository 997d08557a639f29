#pragma once

#include "app/ai/composer/ai_composer_draft_store.h"
#include "app/ai/model/ai_composer_chip.h"
#include "app/core/clock.h"
#include "app/project/files/project_explorer_target.h"
#include "app/remote/chat_pending_attachment_model.h"
#include "app/remote/chat_picked_file.h"

#include <QList>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane {

class AiAssistantChat;
class AiAssistantPromptQueue;
class AiAssistantCore;
class AiAssistantToolsCore;

// The composer: its text, context chips and attachments, the draft each chat
// keeps of them, and the user message being edited in it.
class AiAssistantComposer {
public:
    AiAssistantComposer(AiAssistantCore &core, AiAssistantChat &chat, AiAssistantToolsCore &toolsCore);

    void setPromptText(const QString &text, bool notify = true);
    const QString &promptText() const { return _promptText; }
    QList<AiComposerContextChip> composerContextChips();
    void removeComposerContextChip(const QString &chipId);
    void removePendingAttachment(const QString &attachmentId);
    // Replaces the trigger text [start, end) of a menu pick.
    void applyComposerSlashSelection(const AiComposerSlashItem &item, int start, int end);
    void addExplorerTargetToPrompt(ProjectExplorerTargetKind kind, const QString &path);
    // None on success, else the sentence to show.
    QCoro::Task<std::optional<QString>> attachDroppedPaths(QStringList paths);
    QCoro::Task<std::optional<QString>> attachPickedFiles(QList<ChatPickedFile> files);
    // The same within a limit of attachments per message (none below 1 or
    // above 2,147,483,646).
    std::optional<QString> _attachPickedFilesWithin(const QList<ChatPickedFile> &files, qint64 limit);
    QCoro::Task<std::optional<QString>> pickAndAttachFiles();
    void repairStashedComposerPrompt(const QString &chatId, const QString &text);
    void _persistLiveComposerDraftToSelectedChat();
    void _stashComposerDraftForChat(const QString &chatId);
    void _applyComposerDraftForChat(const QString &chatId);
    void _applyReturnedComposerDraft(const QString &chatId, const std::optional<AiComposerDraft> &draft);
    void _setComposerPendingAttachments(const QList<ChatPendingAttachmentModel> &attachments);
    void _clearLiveComposerDraft();
    void _clearComposerDraftForChat(const QString &chatId);
    void _carryLiveComposerDraftToChat(const QString &chatId);
    AiComposerDraft _snapshotLiveComposerDraft() const;
    void _requestComposerFocus();
    // Does not notify: the callers do, once for all their chips.
    void _addComposerContextChip(const AiComposerContextChip &chip);
    void _schedulePromptDraftNotify();
    // Files above this are not attached: they are read whole into memory.
    static constexpr qint64 kMaxAttachmentBytes = 10LL * 1024 * 1024;
    static constexpr int kPromptDraftNotifyDelayMs = 700;

    // Puts attachments and text back into the composer and asks for focus.
    void _restoreComposerFromDraft(const QList<ChatPendingAttachmentModel> &attachments, const QString &text);
    QList<ChatPendingAttachmentModel> pendingAttachments() const;
    void _invalidatePendingAttachmentsView();
    std::optional<QString> editingUserMessageId() const;
    bool isEditingUserMessageInSelectedChat() const;
    bool _isEditingUserMessageForChat(const QString &chatId) const;
    bool isEditingComposerPromptInSelectedChat() const;
    void _cancelUserMessageEdit(bool notify = true);
    // The outgoing text of a prompt: the prompt with the composer's context
    // chips, when asked for.
    QString composeOutgoingUserMessage(const QString &text, bool includeChips = true) const;

    // ---- Reads of the composer ------------------------------------------------------
    // What the chat's composer holds while another chat is shown.
    AiComposerDraft draftForChat(const QString &chatId) const { return _composerDrafts.load(chatId); }

    std::optional<QString> _editingUserMessageId;
    std::optional<QString> _editingUserMessageChatId;
    QString _promptText;
    QList<AiComposerContextChip> _composerContextChips;
    std::optional<QList<AiComposerContextChip>> _composerContextChipsView;
    QList<ChatPendingAttachmentModel> _pendingAttachments;
    // A cache of the read-only view, filled by the first read after a change.
    mutable std::optional<QList<ChatPendingAttachmentModel>> _pendingAttachmentsView;
    AiComposerDraftStore _composerDrafts;
    TimerHandle _promptDraftNotifyTimer;
    qint64 _composerFocusRequest = 0;

    // The prompt queues are made after this unit; the controller hands them
    // over once they exist.
    void usePromptQueue(AiAssistantPromptQueue &promptQueue) { m_promptQueue = &promptQueue; }

private:
    AiAssistantCore &m_core;
    AiAssistantChat &m_chat;
    AiAssistantToolsCore &m_toolsCore;
    AiAssistantPromptQueue *m_promptQueue = nullptr;
};

} // namespace orvane
