#pragma once

#include "app/ai/controller/ai_turn_binding.h"
#include "app/remote/message_model.h"

#include <QHash>
#include <QMap>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <optional>

#include <qcoro/qcorotask.h>
#include <tsl/ordered_map.h>

namespace orvane {

class AiAssistantCore;
class AiChatFirstPaintStore;
class AiChatSelection;
class ControllerAiAssistant;

// How a chat can be painted the moment it is selected.
enum class AiChatSessionPaintKind {
    memory,       // the message snapshot cache holds its transcript
    emptyDraft,   // a local draft without a cached transcript
    needsRestore, // anything else
};

// The visible transcript of the selected chat and its restore from local
// copies and stored documents.
class AiAssistantTranscript {
public:
    AiAssistantTranscript(const AiAssistantCore &core, const AiChatSelection &chats);

    // The first message of the visible transcript with the id.
    std::optional<MessageModel> _messageById(const QString &messageId) const;
    // The newest assistant reply of the visible transcript.
    std::optional<QString> latestAssistantMessageId() const;
    // The trimmed text of the user message the scope's turn answers.
    std::optional<QString> _activeTurnUserMessageText(const TurnScope &scope) const;
    // The bound chat's captured context messages, else the visible transcript.
    QList<MessageModel> _agentContextMessages(const TurnScope &scope) const;
    bool isSelectedChatRestorePending() const;
    // The visible transcript ends with a user message that nothing answers
    // while the selected chat's turn is idle.
    bool _selectedChatHasOrphanUserTurn() const;
    // Puts the chat's cached copy on screen when the visible transcript is
    // empty or the copy holds more of the conversation. The callers notify.
    void _restoreRicherTranscriptFromSnapshot(const QString &chatId);

    // ---- Hydrating a selected chat ----------------------------------------------
    void _bindController(ControllerAiAssistant &controller) { m_controller = &controller; }
    // Where the answers to the agent's questions are kept, for the stored copies.
    void _readQuestionAnswersFrom(const QMap<QString, QString> &answers) { _questionAnswers = &answers; }
    void _beginTranscriptHydrate();
    void _endTranscriptHydrate();
    // Restores the chat from memory or starts reading its local file.
    void _restoreMessageSnapshotForChat(const QString &chatId, bool chromeFirst = false);
    // The rest of a chat selection, after the next frame.
    void _scheduleTranscriptHydrateAfterChrome(const QString &chatId, AiChatSessionPaintKind kind);
    // Brings the selected chat's transcript in from wherever it is.
    void _loadMessagesForSelectedChat();
    bool _visibleTranscriptMatchesSelectedChat() const;
    void _resetMessagePagination(bool clearMessageModels = true);
    // The visible transcript into the snapshot cache only (the chat being left).
    void _stashVisibleTranscriptInMemory(const QString &chatId);
    // A debounced file write of the chat's snapshot-cache copy, under the
    // project given (captured when the write was queued), else the open one.
    void _debouncePersistCachedTranscript(const QString &chatId,
                                          const std::optional<QString> &projectIdWhenQueued = std::nullopt);
    // None on success, else the sentence to show.
    QCoro::Task<std::optional<QString>> deleteSingleChatMessage(QString messageId);
    // Reads the chat's local transcript file and puts it on screen while the
    // generation and the selection still hold.
    QCoro::Task<void> _hydrateLocalTranscriptAsync(QString chatId, bool chromeFirst, qint64 generation);
    // Large transcripts are painted over three frames.
    void _applyRestoredTranscript(const QString &chatId, bool chromeFirst,
                                  const std::optional<QList<MessageModel>> &restored, bool skipUltraLight = false);
    bool _hasCompleteLocalTranscript(const QString &chatId) const;
    // Position of the message in the visible transcript, or -1; the index is
    // rebuilt only when the list object changed.
    qsizetype _indexOfMessageUid(const QString &messageId);

    // ---- Import from the store and merge --------------------------------------------
    QCoro::Task<void> _importMessagesFromFirestoreOnce(QString chatId, QString messagesPath);
    // The chat's primary message documents, newest first.
    QCoro::Task<QList<QVariantMap>> _fetchAllPrimaryMessageDocsDesc(QString messagesPath,
                                                                    bool includeCreatedAtOrder = true);
    QCoro::Task<void> _rebuildMessageModelsFromFirestore(QList<QVariantMap> docs);
    void _publishMergedChatMessages(const std::optional<QString> &chatId, qint64 generation,
                                    const QList<QVariantMap> &primaryDocs, bool runHeavySideEffects);
    // Keeps the copy `MessageModel::yieldsTo` picks; on equal length the one already held.
    static void _putRicherMessage(tsl::ordered_map<QString, MessageModel> &byId, const MessageModel &message);
    QCoro::Task<void> _runHydrateHeavySideEffects();
    // Same object, or the same ids, roles, content lengths, overflow links,
    // delivery statuses, stop reasons and reply forms position by position.
    static bool _sameMessageList(const QList<MessageModel> &a, const QList<MessageModel> &b);
    // The transcript with the reply added, or put in place of a stored copy
    // that yields to it (keeping that copy's creation time).
    static QList<MessageModel> _upsertAssistantMessage(const MessageModel &message,
                                                       const QList<MessageModel> &transcript);

    // ---- Question answers and display parses ------------------------------------------
    void _mergeQuestionAnswers(const QMap<QString, QString> &answers);
    // The answers read back from the transcript win over those in memory.
    void _rehydrateQuestionAnswersFromMessages();
    // Parses of the 2 newest assistant replies (of `_messages` by default).
    void _prefetchRecentAssistantDisplayParses(const std::optional<QList<MessageModel>> &messages = std::nullopt);

    // ---- Local copies and the store --------------------------------------------
    // Stores the message document under its chat; gives up after 20 s.
    QCoro::Task<void> _persistMessageModelToFirestore(MessageModel message);
    // The visible transcript into the chat's local copies (unless a restore runs).
    void _storeMessageSnapshotForChat(const QString &chatId, bool flushDisk = false);
    void _storeMessageSnapshotForSelectedChat();
    void _persistLocalTranscript(const QString &chatId, bool flush, const QList<MessageModel> &messages);
    // The answers to questions asked in the given messages, as stored with them.
    QMap<QString, QString> _questionAnswersForMessages(const QList<MessageModel> &messages) const;

    static constexpr qint64 kMessageSaveLimitMs = 20000;
    // The agent's answered questions, owned by the send unit, which sets this.
    const QMap<QString, QString> *_questionAnswers = nullptr;

    QList<MessageModel> _messages;
    std::optional<QList<MessageModel>> _messageIndexSource;
    std::optional<QHash<QString, qint64>> _messageIndexById;
    QList<MessageModel> _restoredMessages;
    QList<QVariantMap> _storeMessageDocs;
    bool _isLoadingMessages = false;
    QSet<QString> _storeImportInFlightChatIds;
    QSet<QString> _deletedMessageIds;
    QSet<QString> _firstLoadDoneChatIds;
    qint64 _transcriptGeneration = 0;
    bool _transcriptHydrating = false;
    bool _transcriptRestoring = false;
    std::optional<QString> _restoringTranscriptChatId;
    qint64 _transcriptRevision = 0;
    // A load asked for a merge with the store while the chat's file was still
    // being restored; it runs when the restore has painted the file.
    std::optional<QString> _mergeAfterRestoreChatId;
    void _runMergeDeferredByRestore(const QString &chatId);

    // ---- Reads of the visible transcript ------------------------------------------
    const QList<MessageModel> &messages() const { return _messages; }
    bool isLoadingMessages() const { return _isLoadingMessages; }
    // Bumped each time the visible transcript is taken down or belongs to
    // another chat: work started for an older one is dropped.
    qint64 transcriptGeneration() const { return _transcriptGeneration; }
    // A chat's local copy is being read or painted in stages.
    bool isTranscriptRestoring() const { return _transcriptRestoring; }
    const std::optional<QString> &restoringTranscriptChatId() const { return _restoringTranscriptChatId; }
    // The selected chat's transcript is still being brought in after its
    // first frame.
    bool isTranscriptHydrating() const { return _transcriptHydrating; }
    // What the last restore of the selected chat brought in.
    const QList<MessageModel> &restoredMessages() const { return _restoredMessages; }
    // Bumped with each change of the visible transcript's messages.
    qint64 transcriptRevision() const { return _transcriptRevision; }
    // Messages deleted here whose documents may still come back from the store.
    const QSet<QString> &deletedMessageIds() const { return _deletedMessageIds; }
    // The chat's first load from the store is done and found no messages.
    bool isFirstLoadDone(const QString &chatId) const { return _firstLoadDoneChatIds.contains(chatId); }

private:
    // The generation and the selection a deferred step started with still hold.
    bool _stillCurrent(qint64 generation, const QString &chatId) const;
    bool _isSelected(const QString &chatId) const;
    // Not pending deletion, only the chat's own messages, and at least as
    // much as the cached copy holds.
    bool _mayReplaceLocalTranscript(const QString &chatId, const QList<MessageModel> &messages) const;
    AiAssistantCore &_core() const;
    AiChatFirstPaintStore _firstPaintStore() const;
    QCoro::Task<void> _rebuildMessageModelsFromFirestoreImpl(QList<QVariantMap> docs);
    // Drops records without id, puts the rest oldest first and publishes them.
    void _applyNewestFirst(const QList<MessageModel> &newestFirst, const std::optional<QString> &chatId,
                           qint64 generation, const QList<QVariantMap> &primaryDocs, bool runHeavySideEffects);
    void _applyStagedTranscriptStep(const QString &chatId, qint64 generation, const QList<MessageModel> &transcript,
                                    int step);
    void _continueHydrateAfterChrome(const QString &chatId, AiChatSessionPaintKind kind);

    const AiAssistantCore &m_core;
    const AiChatSelection &m_chats;
    ControllerAiAssistant *m_controller = nullptr;
};

} // namespace orvane
