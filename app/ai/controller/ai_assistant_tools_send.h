#pragma once

#include "app/ai/composer/ai_chat_video_keyframe_helper.h"
#include "app/ai/composer/ai_composer_draft_store.h"
#include "app/ai/model/ai_composer_chip.h"
#include "app/ai/controller/ai_turn_binding.h"
#include "app/ai/markup/ai_chat_video_read_helper.h"
#include "app/ai/model/ai_activity_item.h"
#include "app/ai/model/ai_question_prompt.h"
#include "app/ai/model/ai_turn_records.h"
#include "app/project/files/project_explorer_target.h"
#include "app/remote/chat_picked_file.h"
#include "app/core/clock.h"
#include "app/platform/file_model.h"
#include "app/remote/chat_pending_attachment_model.h"
#include "app/remote/message_model.h"
#include "app/workspace/ai_cursor_send_images_helper.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane {

class AiAssistantCore;
class ControllerAiAssistant;
struct AiUnfinishedOutgoing;

// The agent's questions of one reply and the generation they were parsed in.
struct AiQuestionsForMessage {
    QList<AiQuestionPrompt> questions;
    qint64 token = 0;
};

// What the upload of a send's attachments gave: the attachments stored so
// far, and the sentence for the user when one could not be read or stored.
struct AiAttachmentUploadResult {
    QList<MessageAttachmentModel> attachments;
    std::optional<QString> error;
};

// Sending and launching turns, retries, agent questions, the composer, the
// files the assistant sees and the files turns edit.
class AiAssistantToolsSend {
public:
    AiAssistantToolsSend(ControllerAiAssistant &controller, AiAssistantCore &core);

    // ---- Send ------------------------------------------------------------------
    QCoro::Task<std::optional<QString>> sendPrompt(QString prompt, bool fromPromptQueue = false);
    QCoro::Task<std::optional<QString>> _commitUserMessageEditAndSend(QString prompt);
    QCoro::Task<AiAttachmentUploadResult> _uploadPendingAttachments(QString chatId, QString userMessageId,
                                                                   QList<ChatPendingAttachmentModel> pending,
                                                                   QString projectId);
    QString _finalizeOutgoingUserMessage(const QList<MessageAttachmentModel> &uploaded, const QString &composed) const;
    static QString _defaultContentForAttachments(const QList<MessageAttachmentModel> &uploaded);
    void _noteOutgoingNotOnServer(const QList<ChatPendingAttachmentModel> &pending, const QString &chatId,
                                  const QString &projectId, const QString &prompt, bool uploading,
                                  const QString &userMessageId);
    void _clearOutgoingNotOnServer();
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
    // The same prompt still waits for its reply in the chat.
    bool _samePromptAlreadyWaiting(const QString &chatId, const QString &text) const;
    // Commits the edit of the chat's queued prompt from the composer and
    // sends that prompt at once, as "send now" does: a turn running in the
    // chat is stopped first.
    QCoro::Task<std::optional<QString>> _commitQueuedPromptEditAndSend(QString prompt);
    // Deletes a failed user turn: its replies, then the message. None on
    // success, else the sentence to show; a resend removes the old turn so.
    QCoro::Task<std::optional<QString>> deleteFailedUserMessage(QString messageId);
    // Puts attachments and text back into the composer and asks for focus.
    void _restoreComposerFromDraft(const QList<ChatPendingAttachmentModel> &attachments, const QString &text);

    // ---- Retry, resend and delete of failed turns -------------------------------------
    // None on success, else the sentence to show. `restartSamePrompt` sends
    // the prompt again without the retry gate; `keepAssistantWork` keeps the
    // replies the message already has.
    QCoro::Task<std::optional<QString>> retryAssistantResponse(QString userMessageId, bool keepAssistantWork = false,
                                                               bool restartSamePrompt = false);
    // A prompt the app stopped while sending: retried when its message was
    // stored, else put back into the composer. The record is cleared only
    // once one of them happened.
    QCoro::Task<void> retryUnfinishedOutgoing(AiUnfinishedOutgoing record);
    QCoro::Task<std::optional<QString>> resendEditedUserMessage(QString text, QString userMessageId);
    QCoro::Task<void> _removePriorAssistantMessagesForRetry(QString userMessageId);
    // Stored attachments as composer attachments, in order; those whose bytes
    // cannot be had are left out. A download failure is thrown.
    QCoro::Task<QList<ChatPendingAttachmentModel>> _pendingAttachmentsFromMessageAttachments(
        QList<MessageAttachmentModel> attachments);
    QCoro::Task<std::optional<ChatPendingAttachmentModel>> _pendingAttachmentFromMessageAttachment(
        MessageAttachmentModel attachment);

    // ---- Instant replies ------------------------------------------------------------
    // The newest real assistant reply the scope's turn sees, trimmed.
    std::optional<QString> _recentAssistantPlainText(const TurnScope &scope) const;
    QString _composerShortCircuitReply(const TurnScope &scope, const QString &prompt) const;
    // Stores the reply as the turn's assistant message and ends the turn.
    QCoro::Task<void> _deliverInstantComposerReply(TurnScope scope, QString chatId, QString projectId,
                                                   QString replyText);

    // ---- Launch -------------------------------------------------------------------
    // Fixes the composer's model settings for the scope's turn.
    void _bindLiveComposerConfigForTurn(const TurnScope &scope);
    // True when the chat's composer already holds an error: the turn failed.
    QCoro::Task<bool> _failOutgoingTurnIfComposerBlocked(TurnScope scope, QString chatId);
    // Hands the turn to the runner and waits until the turn is over.
    QCoro::Task<void> _launchAgentTurn(QString chatId, AiContextPlan plan, QString projectId, QString text,
                                       QList<MessageAttachmentModel> attachments);
    QCoro::Task<void> _runSingleAgentStream(QString chatId, AiContextPlan plan, QString projectId, QString text,
                                            QList<MessageAttachmentModel> attachments);
    QCoro::Task<std::optional<QByteArray>> _readAttachmentBytesForCursor(MessageAttachmentModel attachment);
    void _publishChatVideoReadStep(const TurnScope &scope, const AiChatVideoReadStep &step);
    // The composer error code of a failed staging of attached media.
    static QString _attachmentStageErrorCode(const std::optional<QString> &error);

    // The runner wait of a cloud turn start: the queue reason the gateway
    // reports, and how long the start has waited for a node (a 1-second
    // ticker while the reason is "waiting_for_node"). An empty reason is
    // ignored.
    void noteRunnerQueueState(const QString &reason);
    void clearRunnerWait();
    void _patchRunnerWaitLine();
    // The line the current queue state shows; none for a state without one.
    std::optional<QString> runnerWaitLine() const;

    // ---- Agent questions -----------------------------------------------------------
    // The id under which the live reply of the visible turn is shown.
    static inline const QString kStreamingMessageId = QStringLiteral("streaming");
    // Stores the answer once per question; when the message has no open
    // question left, sends every answer as one prompt. None on success, else
    // the sentence to show (the answers are withdrawn when the send failed).
    QCoro::Task<std::optional<QString>> submitQuestionAnswer(QString messageId, std::optional<QString> typedText,
                                                             AiQuestionPrompt question,
                                                             QStringList selectedOptionIds);
    std::optional<QString> questionAnswerFor(const QString &messageId, const QString &questionId) const;
    QList<AiQuestionPrompt> _questionsForAssistantMessage(const QString &messageId);
    bool _assistantMessageHasUnansweredQuestions(const QString &messageId);
    // The live reply became the stored message: its answers follow it.
    void _rebindStreamingQuestionAnswers(const QString &messageId);
    // Writes the ask tool's question into the live reply, once per question.
    void _injectOrvaneAskFence(const AiQuestionPrompt &question, const TurnScope &scope = TurnScope::unbound());
    // Answers given on a live reply belong to that reply only.
    void _clearStreamingQuestionAnswers();
    static constexpr qsizetype kQuestionsCacheLimit = 64;

    // ---- Composer ---------------------------------------------------------------------
    void setPromptText(const QString &text, bool notify = true);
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

    // ---- Attachment bytes -----------------------------------------------------------
    // Bytes of attachments uploaded or downloaded in this process, by storage
    // path. Bounded: above the limit the least recently used go, and a dropped
    // entry is simply downloaded again.
    static constexpr qint64 kAttachmentBytesCacheLimit = 64LL * 1024 * 1024;
    void _cacheAttachmentBytes(const QString &storagePath, const QByteArray &bytes);
    // None when the path was never cached or has been dropped; counts as a use.
    std::optional<QByteArray> _cachedAttachmentBytes(const QString &storagePath);

    // ---- Files the chats' turns edited -----------------------------------------------
    // Project-relative, oldest first; empty for an empty id.
    QStringList editedFilePathsForChat(const QString &chatId);
    void _recordConversationEditedFile(const QString &chatId, const QString &path);
    // The IDE saved the file to disk: while the selected chat's turn is busy
    // the path counts as edited in that chat.
    void noteDiskEditDuringActiveTurn(const QString &path);
    void _hydrateConversationEditedFiles(const QString &chatId);
    static QStringList _filterLeakedEditedPaths(const QStringList &paths);
    QStringList _dedupeConversationEditedPaths(const QStringList &paths) const;
    static bool _samePathList(const QStringList &a, const QStringList &b);
    // The chat is deleted: its list goes from memory and the store.
    void _clearConversationEditedFiles(const QString &chatId);
    // The richest diff card known for the file, without parsing anything.
    std::optional<AiFileDiffActivity> fileDiffActivityForWorkspacePath(const QString &path) const;

    // ---- Project files the assistant sees -------------------------------------------
    // `_files` with the agent's unsaved texts applied; the list itself when
    // there are none.
    QList<FileModel> effectiveFileModels() const;
    QString contentForPath(const QString &path) const;
    bool hasSessionContentForPath(const QString &path) const;
    std::optional<FileModel> _findFileByPath(const QString &path) const;
    // Never lists the disk: a listing the disk read cache already holds, else
    // the file records.
    QStringList _projectFilePathsSync() const;
    QCoro::Task<QStringList> _projectFilePaths();
    QList<ParsedAiFile> _streamAppliedFilesForCloudFlush(const TurnScope &scope) const;
    QCoro::Task<void> _persistParsedFileToDisk(ParsedAiFile file);
    // Undoes the turn's writes of these paths; the paths whose undo reached
    // the disk (or only memory, where memory is the whole truth).
    QCoro::Task<QStringList> _revertStreamingFilePaths(TurnScope scope, QStringList paths);
    void _restoreInMemoryFileToBaseline(const QString &baseline, const QString &path);
    void deleteFileLocal(const QString &path);
    // An editor save or a rejected diff: nothing when the overlay already
    // holds exactly this text.
    void updateFileContentLocal(const QString &content, const QString &path, bool invalidateContext = true,
                                bool notify = true);
    // The path's model takes the text (in place, or appended as a new list)
    // and its overlay entry goes.
    void _upsertInMemoryFile(const QString &content, const QString &path, bool invalidateContext = true);
    // The explorer created, copied or moved a file the assistant tracks.
    void registerNewFileLocal(const QString &content, const QString &path);
    void renameFileLocal(const QString &newPath, const QString &previousPath);
    // The scope's new turn measures its edits against the overlay as it is
    // now, protected paths left out.
    void _resetStreamBaselinesForTurn(const TurnScope &scope);
    // The IDE is about to open the file: a cloud edit deferred while a turn
    // streamed is pulled now, with every other deferred one.
    QCoro::Task<void> pullChangedCloudPath(QString path);
    QCoro::Task<void> _maybeBackfillArtifactsFromHistory();
    // The path as the agent may touch it on disk: project-relative, "/"
    // separators, no absolute or drive form, "..", external-editor prefix
    // or NUL. None (and one log line) otherwise.
    static std::optional<QString> _agentWritablePath(const QString &operation, const QString &path);

    // ---- Disk file models ------------------------------------------------------------------
    QCoro::Task<void> reloadDiskFileModels(bool notify = true);
    void _loadFiles();
    QCoro::Task<void> _loadFilesAsync();
    // A project is bound afresh: its file state starts empty, and reloads
    // begun for the one before drop their results.
    void _resetProjectFiles();

    // ---- Send ------------------------------------------------------------------
    std::optional<QString> _editingUserMessageId;
    std::optional<QString> _editingUserMessageChatId;
    QHash<QString, QByteArray> _attachmentBytesCache;
    // Least recently used first.
    QStringList _attachmentBytesRecency;
    qint64 _attachmentBytesCacheSize = 0;
    // Where a launch stages attached media (none: the project area's own
    // writer), and what samples its videos.
    AiCursorSendImagesHelper::ProjectFileWriter _projectFileWriter;
    std::shared_ptr<AiChatVideoKeyframeHelper> _videoKeyframes = AiChatVideoKeyframeHelper::installed();

    // ---- Runner wait line -----------------------------------------------------
    QString _runnerQueueState;
    std::optional<qint64> _runnerWaitStartedAt;
    TimerHandle _runnerWaitTicker;

    // ---- Files and agent edits ------------------------------------------------
    QHash<QString, QStringList> _conversationEditedPaths;
    QList<FileModel> _files;
    QMap<QString, QString> _fileContentOverlay;
    qint64 _filesRevision = 0;
    QSet<QString> _artifactBackfillChatIds;
    // Insertion-ordered, no duplicates; shared by every chat.
    QStringList _pendingCloudPullPaths;
    std::optional<qint64> _lastActiveFileCloudPullAt;
    // Rises with every fresh project binding; a reload that began under an
    // older value belongs to a project no longer shown.
    qint64 _fileModelsGeneration = 0;

    // ---- Retry --------------------------------------------------------------------
    bool _restartSamePrompt = false;

    // ---- Agent questions -------------------------------------------------------
    QHash<QString, AiQuestionsForMessage> _questionsByMessageId;
    QMap<QString, QString> _questionAnswers;
    QMap<QString, QString> _streamingQuestionAnswers;

    // ---- Composer ------------------------------------------------------------------
    QString _promptText;
    QList<AiComposerContextChip> _composerContextChips;
    std::optional<QList<AiComposerContextChip>> _composerContextChipsView;
    QList<ChatPendingAttachmentModel> _pendingAttachments;
    // A cache of the read-only view, filled by the first read after a change.
    mutable std::optional<QList<ChatPendingAttachmentModel>> _pendingAttachmentsView;
    AiComposerDraftStore _composerDrafts;
    TimerHandle _promptDraftNotifyTimer;
    qint64 _composerFocusRequest = 0;

private:
    QCoro::Task<void> _retryBody(TurnScope scope, QString userMessageId, bool keepAssistantWork,
                                 bool restartSamePrompt, bool interruptedTurn);
    // Waits (bounded) until the selected chat's transcript is loaded.
    QCoro::Task<void> _waitForSelectedTranscriptLoad();
    QCoro::Task<std::optional<QString>> _sendPromptBody(TurnScope scope, QString prompt, QString composed);
    std::optional<QString> _signedInAndModelCheck() const;
    // The scope's chat streams the turn of the user message from a clean
    // display: tool state, baselines, critic result and start time reset.
    void _beginOutgoingTurn(const TurnScope &scope, const QString &userMessageId);
    // The streaming and active marks of the scope's send go, with its display.
    void _clearOutgoingTurnMarks(const TurnScope &scope);
    bool _gatewayUnreachable() const;
    QCoro::Task<void> _runLaunchBody(TurnScope scope, QString chatId, AiContextPlan plan, QString projectId,
                                     QString text, QList<MessageAttachmentModel> attachments);
    QCoro::Task<std::optional<QByteArray>> _loadLaunchAttachmentBytes(
        std::shared_ptr<QHash<QString, std::optional<QByteArray>>> memo, MessageAttachmentModel attachment);

    ControllerAiAssistant &m_controller;
    AiAssistantCore &m_core;
};

} // namespace orvane
