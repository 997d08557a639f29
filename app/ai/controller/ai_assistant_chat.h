#pragma once

#include "app/ai/composer/ai_composer_draft_store.h"
#include "app/ai/composer/ai_parked_project_session.h"
#include "app/ai/composer/prompt_regeneration_helper.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_chat_selection.h"
#include "app/ai/controller/ai_chat_tab_strip_entry.h"
#include "app/ai/model/ai_agent_mode.h"
#include "app/ai/model/ai_composer_settings.h"
#include "app/ai/model/ai_context_budget_tier.h"
#include "app/ai/model/ai_model_effort.h"
#include "app/ai/sessions/ai_chat_draft_session_store.h"
#include "app/core/clock.h"
#include "app/core/subscription.h"
#include "app/platform/precise_date_time.h"
#include "app/remote/message_model.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>
#include <tsl/ordered_map.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace orvane {

class AiAssistantEnvironment;
class ControllerAiAssistant;
class AiAssistantPromptQueue;
class GetStorageHelper;
class StoreError;
struct DocumentsQueryOptions;

// What the panel shows before a prompt rewrite: the sentence that stops it
// (`error`), else the charge the confirmation names (`warningMessage`); both
// none when nothing is to be done.
struct AiPromptOptimizationPreflight {
    std::optional<QString> error;
    std::optional<QString> warningMessage;

    friend bool operator==(const AiPromptOptimizationPreflight &, const AiPromptOptimizationPreflight &) = default;
};

// What a chat deletion puts back when its cloud half fails.
struct AiChatDeleteRollback {
    QList<ChatSessionModel> chats;
    std::optional<QString> selectedChatId;
    QStringList openChatTabIds;
    QSet<QString> draftChatIds;
};

// The chats of the open project: the list, the tabs and the selection,
// background projects and the composer settings.
class AiAssistantChat final : public AiChatSelection {
public:
    static inline const QString storageAllTabsClosedPrefix =
        QStringLiteral("ControllerAiAssistant._storageAllTabsClosedPrefix");
    static inline const QString storageOpenChatTabsPrefix =
        QStringLiteral("ControllerAiAssistant._storageOpenChatTabsPrefix");
    static inline const QString storageSelectedChatPrefix =
        QStringLiteral("ControllerAiAssistant._storageSelectedChatPrefix");
    static constexpr int kChatListLimit = 50;
    static constexpr qint64 kEmptyChatsFallbackMs = 2000;

    AiAssistantChat(const AiAssistantEnvironment &environment, GetStorageHelper &storage);

    // ---- What the other units read -------------------------------------------
    std::optional<QString> selectedChatId() const override { return _selectedChatId; }
    std::optional<QString> foregroundProjectId() const override { return _projectId; }
    const QList<ChatSessionModel> &chats() const override { return _chats; }
    qsizetype queuedPromptCountForChat(const QString &chatId) const override;
    bool hasQueuedPromptsAnywhere() const override;
    bool isDraftChat(const QString &chatId) const override { return _draftChatIds.contains(chatId); }
    bool isPendingDeleteChat(const QString &chatId) const override;

    std::optional<ChatSessionModel> selectedChat() const;
    QString _resolvedFirebaseModelId() const;

    // The chats of the open tabs in tab order; tabs without a chat are skipped.
    QList<ChatSessionModel> openChatTabs() const;
    // Tabs were restored from local storage but none of their chats is loaded yet.
    bool _hasPersistedOpenTabsPendingHydration() const;
    // Remembers, per open project, that the user closed every tab.
    void _markAllOpenTabsClosed(bool closed);
    void _persistAllTabsClosed();

    // A new project opens its default chat on its first entry.
    void armOpenDefaultChatOnFirstEntry(const QString &projectId);
    bool isOpenDefaultChatArmed(const QString &projectId) const
    {
        return _openDefaultChatOnFirstEntryProjectIds.contains(projectId);
    }

    // ---- Binding the open project's chats -------------------------------------------
    // Binds the project the project controller has open; keeps the chats when
    // it is already bound. Never waits.
    void loadForProject();
    // The chat state belongs to the open project and is loaded.
    void ensureSessionForOpenProject();
    bool isChatsLoading() const;
    // The chat whose turn is busy: the selected one first.
    std::optional<QString> activeChatSessionId() const;
    std::optional<ChatSessionModel> _chatSessionById(const std::optional<QString> &chatId) const;
    // A chat's last-message time moves forward only (a transcript's own time
    // may also move it back to what the messages say).
    void _rememberLastMessageAt(const PreciseDateTime &at, const QString &chatId, bool fromTranscript = false);
    void _syncLastMessageAtFromMessages(const QString &chatId, const QList<MessageModel> &messages);
    // Drops the prompt queue of the busy chat when it lost its tab and is idle.
    void _reconcileActiveTurnOwnership();
    // Leaves the selected chat without selecting another.
    void _detachActiveChat();
    // The usage chip of a chat being left is kept for its return.
    void _stashUsageChipForChat(const QString &chatId);
    void _restoreUsageChipForChat(const QString &chatId);
    void _clearUsageChipIfViewingEmptyChat();

    // ---- Tabs and selection ----------------------------------------------------------
    void selectChat(const QString &chatId);
    void closeChatTab(const QString &chatId);
    void reorderOpenChatTabs(int from, int to);

    // ---- Chats used by a send -------------------------------------------------------
    // The new chat's id, or none when nothing was created.
    QCoro::Task<std::optional<QString>> createChat(bool inheritComposer = true,
                                                   std::optional<QString> title = std::nullopt);
    // True when the chat is (now) a stored chat.
    QCoro::Task<bool> _persistDraftChat(QString chatId);
    // The chat of the call chain (`chatId`), else the selected chat, gets a
    // new update time, and the title when one is given.
    QCoro::Task<void> _touchSelectedChat(std::optional<QString> title = std::nullopt,
                                         std::optional<QString> chatId = std::nullopt);
    // Replaces the chat in the list and merges its document; put back when
    // the write fails.
    QCoro::Task<void> _updateChatSession(ChatSessionModel chat);
    std::optional<ChatSessionModel> _findChatSession(const QString &chatId) const;
    // Merges the chat's document only; a chat being deleted is not written.
    QCoro::Task<void> _persistChatSession(ChatSessionModel chat);

    // ---- Creating, forking, deleting and renaming chats --------------------
    // A new chat document for the open project, not added to the list (the
    // live listing brings it); none when it was not written.
    QCoro::Task<std::optional<QString>> _createChatDocument(QString title);
    // Under the progress dialog; the new chat's id, or none.
    QCoro::Task<std::optional<QString>> forkChatFromMessage(QString messageId);
    QCoro::Task<std::optional<QString>> _forkChatFromMessage(QString messageId);
    // Returns once the chat is gone locally; its documents go in the
    // background and it comes back when they could not be deleted.
    QCoro::Task<void> deleteChat(QString chatId);
    QCoro::Task<void> _deleteChatCloudData(QString chatId, QString messagesPath, AiChatDeleteRollback rollback);
    // The chat's queue, its running turn and its cloud run stop.
    QCoro::Task<void> _stopChatSessionWork(QString chatId);
    QCoro::Task<void> renameChat(QString chatId, QString title);
    QCoro::Task<void> toggleChatFavorite(QString chatId);
    QCoro::Task<void> toggleChatPinned(QString chatId);
    // A new chat's record: empty context fields, the current budget, now.
    ChatSessionModel _newChatRecord(const QString &chatId, const QString &projectId, const QString &title) const;
    bool _mayChangeChats() const;
    // None when the chat document was written (`merge`: merged into it),
    // else why not.
    QCoro::Task<std::optional<QString>> _writeChatDocument(QString chatsPath, ChatSessionModel chat, bool merge);
    // A copy of the chat with `changes` and a new update time replaces it.
    QCoro::Task<void> _changeChat(QString chatId, ChatSessionModelChanges changes);

    // The units of the send live beside this one in the controller, which
    // hands itself over once they all exist.
    void _bindController(ControllerAiAssistant &controller) { m_controller = &controller; }
    // The local key-value store of the controller.
    GetStorageHelper &storage() const { return m_storage; }

    // The prompt queues live beside this unit; the controller hands them
    // over once they exist.
    void usePromptQueue(AiAssistantPromptQueue &promptQueue) { m_promptQueue = &promptQueue; }

    // ---- Loading the chat list -------------------------------------------------------
    void _loadChats();
    void _subscribeChatsWithoutOrder();
    // One live subscription to the chat documents; the earlier one goes.
    void _subscribeChats(const DocumentsQueryOptions &options, bool limited,
                         std::function<void(const StoreError &)> onError);
    // Merges one snapshot of the chat documents; never yields.
    void _onChatsStreamDocs(const QList<QVariantMap> &docs, bool isFromCache);
    void _markChatsLoaded();
    void _syncOpenChatTabs();
    // `persistTabs` false: the tab list in storage stays as it was.
    void _reconcileActiveChat(bool persistTabs = true);
    void _promoteDraftsPromotedOnServer(const QList<ChatSessionModel> &serverChats);
    // The server holds no chats: only drafts stay.
    void _clearStaleOpenChatTabsForEmptyServer(bool persist = true);
    void _scheduleEmptyChatsCacheFallback();
    void _cancelEmptyChatsCacheFallback();
    ChatSessionModel _preserveNewerLocalLastMessageAt(const ChatSessionModel &chat) const;
    std::optional<PreciseDateTime> _lastKnownMessageAt(const QString &chatId) const;
    void _maybeOpenDefaultChatOnFirstEntry();
    bool _isOpenDefaultChatOnFirstEntryPending(const QString &projectId) const;
    void _consumeOpenDefaultChatOnFirstEntry(const QString &projectId);
    // A chat open as a tab that the limited listing left out is read by id;
    // its tab goes only when the store confirms the document is gone.
    void _checkChatMissingFromListing(const QString &chatId);
    QCoro::Task<void> _verifyChatMissingFromListing(QString chatsPath, QString chatId, qint64 generation);
    void _applyEmptyChatsSnapshot(bool isFromCache);
    void _applyChatsSnapshot(const QList<QVariantMap> &docs);
    void _resetComposerAgentMode();

    // ---- Foreground project ------------------------------------------------------------
    void _bindFreshForegroundForProject(const QString &projectId);
    void _parkForegroundIfNeeded(const std::optional<QString> &projectId);
    // False when nothing is parked for the project: a fresh state is bound.
    bool _restoreParkedForeground(const QString &projectId);
    void _restoreStickyAgentIdsFromCheckpoints(const QString &projectId);
    // Parks the open project's foreground and clears it; turn sessions,
    // prompt queues and question answers stay as they are.
    void detachForegroundKeepBackgroundTurns();
    // Trimmed id; empty does nothing.
    void discardParkedProject(const QString &projectId);
    // Empties the chat list, drafts, files and transcript of the foreground.
    void _clearForegroundChatsAndFiles();

    // ---- Tabs and selection (more) ------------------------------------------------
    bool hasOpenConversation() const { return !openChatTabs().isEmpty(); }
    bool isSelectedChatDraft() const;
    // Queued prompts or a running turn; a pending settlement alone is not busy.
    bool isChatSessionBusy(const QString &chatId) const;
    bool showChatSessionDone(const QString &chatId) const;
    // The chat's latest prompt failed to get its reply. Only the selected
    // chat's transcript is at hand, so only that chat can show it.
    bool showChatSessionFailed(const QString &chatId) const;
    QList<AiChatTabStripEntry> chatTabStripEntries() const;
    std::pair<std::size_t, std::optional<QString>> chatTabStripWatchKey() const;
    std::size_t agentConversationListWatchKey() const;
    // Stored chats, pinned first, then by last activity.
    QList<ChatSessionModel> chatHistorySessions() const;
    AiChatSessionPaintKind _paintKindForChat(const QString &chatId) const;
    // Returns whether a tab was added.
    bool _openChatTab(const QString &chatId);
    void _persistOpenChatTabIds();
    void _persistSelectedChatId();
    void _selectChatAfterClosingSelectedTab(const QString &chatId);
    QStringList _readPersistedOpenChatTabIds() const;
    std::optional<QString> _readPersistedSelectedChatId() const;
    bool _readPersistedAllTabsClosed() const;
    // The composer reports its text; ignored while a chat switch is painted.
    void setPromptText(const QString &text, bool notify = true);
    void _clearLiveComposerDraft();

    // ---- Draft chats ----------------------------------------------------------------
    // The new draft's id; none without an open project. Selects it.
    std::optional<QString> _createLocalDraftChat(const QString &title, bool inheritComposer = true);
    void _persistOpenDraftSessions();
    void _restorePersistedDraftSessions(const QString &projectId);
    void _discardEmptyDraft(const QString &chatId);

    // A local-store write run right after the current event, with the key
    // and value fixed now; none removes the key.
    void _queueStorageWrite(const QString &key, const std::optional<QVariant> &value) const;

    // ---- Chat list ------------------------------------------------------------------
    std::optional<QString> _projectId;
    QList<ChatSessionModel> _chats;
    bool _chatsLoading = false;
    std::optional<Subscription> _chatsSubscription;
    TimerHandle _emptyChatsFallbackTimer;
    QSet<QString> _draftChatIds;
    QSet<QString> _pendingDeleteChatIds;
    AiChatDraftSessionStore _draftSessionStore;
    // The live query is the limited, ordered one.
    bool _chatsSubscriptionLimited = false;
    // Open chats outside the limited listing whose document is being read.
    QSet<QString> _chatIdsBeingVerified;
    // Bumped with every subscription: a late read of a chat belongs to one.
    qint64 _chatsSubscriptionGeneration = 0;

    // ---- Tabs and selection -------------------------------------------------------
    std::optional<QString> _selectedChatId;
    QStringList _openChatTabIds;
    QStringList _persistedOpenChatTabIds;
    bool _allTabsClosed = false;
    QSet<QString> _openDefaultChatOnFirstEntryProjectIds;
    bool _suppressPromptTextSync = false;
    // Only the frame of the latest switch clears the suppression.
    qint64 _promptTextSyncGeneration = 0;

    // ---- Background projects -----------------------------------------------------------
    tsl::ordered_map<QString, AiParkedProjectSession> _parkedProjects;
    bool _isLoadingProjectFiles = false;

    // ---- Composer settings ---------------------------------------------------------------
    AiAgentMode _agentMode = AiAgentMode::auto_;
    AiAgentMode _storedAgentMode = AiAgentMode::auto_;
    QString _selectedModelId;
    bool _autoModel = false;
    bool _maxMode = false;
    bool _fastMode = false;
    bool _thinkingEnabled = true;
    bool _videoKeyframeVisionOptIn = false;
    AiModelEffort _modelEffort = AiModelEffort::medium;
    QHash<QString, AiModelComposerConfig> _modelComposerConfigs;
    QStringList _recentModelIds;
    bool _recentModelsCustomized = false;
    std::optional<QString> _composerSettingsSyncedUid;
    std::optional<QString> _composerSettingsSyncedFingerprint;
    bool _composerSettingsWriteInFlight = false;
    std::optional<QString> _effectiveModeNotice;
    TimerHandle _effectiveModeNoticeTimer;
    // Shows for 3 s which mode a turn was routed to (or that the agent
    // suggests Plan mode). Does not notify; the callers do.
    void _showEffectiveModeNotice(bool autoModeOn, AiAgentMode previous, AiAgentMode next, bool suggestOnly = false);

    // What the composer bar and its model menu set. Each change is written
    // locally and to the user's account at once.
    void setAgentMode(AiAgentMode mode);
    void setSelectedModelId(const QString &modelId);
    void setAutoModel(bool enabled);
    void setMaxMode(bool enabled);
    // These three do nothing when the selected model does not offer them.
    void setFastMode(bool enabled);
    void setThinkingEnabled(bool enabled);
    void setModelEffort(AiModelEffort effort);
    // Held in memory only.
    void setVideoKeyframeVisionOptIn(bool enabled);

    // What a turn uses: MAX mode may force thinking and the highest effort.
    bool thinkingEnabled() const;
    AiModelEffort modelEffort() const;
    // What the composer offers for the selection; nothing under MAX.
    AiModelSettingsCapabilities modelSettingsCapabilities() const;
    bool supportsEffort() const;
    bool supportsThinkingToggle() const;
    bool supportsFast() const;
    QString modelDisplayLabel() const;
    bool _maxModeForcesThinking() const;
    bool _maxModeForcesEffort() const;

    // Read once when the controller is made.
    void _loadComposerSettings();
    // The signed-in user's record was reconciled: its settings replace the
    // local ones unless they are what this machine last wrote or applied;
    // an account without settings gets this machine's.
    void hydrateComposerSettingsFromAccount();
    void _applyComposerSettings(const AiComposerSettings &settings);
    void _persistComposerSettings();
    void _writeComposerSettingsLocal();
    QCoro::Task<void> _persistComposerSettingsToFirestore();
    // Remembers the active selection's model choices first.
    AiComposerSettings _currentComposerSettings();
    static QString _composerFingerprint(const AiComposerSettings &settings);
    // "auto" under automatic choice, else the normalised model id.
    QString _composerModelConfigKey() const;
    void _stashActiveModelConfig();
    // A fast, thinking or effort choice: kept for the model, stored, shown.
    void _commitModelSpecificChoice();
    void _applyStoredModelConfigForActiveSelection();
    void _clampModelSpecificSettingsToCapabilities();
    // Entries with a blank key or a value that is no map are left out.
    static QHash<QString, AiModelComposerConfig> _readStoredModelConfigs(const QVariant &raw);
    void _recordRecentModel(const QString &modelId);
    // On Auto, the chat's routed mode becomes the mode of its next turn.
    void _applyAgentModeForChat(const QString &chatId);

    // ---- Prompt optimisation -------------------------------------------------------
    // Checks the draft and, when it may be rewritten, gives what the
    // confirmation shows (`warningMessage`); else the sentence (`error`).
    QCoro::Task<AiPromptOptimizationPreflight> preflightPromptOptimization(QString draftText);
    // Rewrites the composer's draft into a better prompt for the mode; none
    // when applied or when nothing was done, else the sentence to show.
    QCoro::Task<std::optional<QString>> regeneratePromptWithAi();
    QCoro::Task<PromptOptimizationRequest> _composePromptOptimizationRequest(QString draft);
    // The checks a preflight and a rewrite share, in order: true to go on;
    // else `stop` holds the sentence, or none when nothing is to be done.
    bool _promptOptimizationMayRun(const QString &draft, std::optional<QString> &stop) const;
    // Something to run the rewrite on: the user's own agent key, or the
    // current turn's run token.
    bool _promptOptimizationHasCredentials() const;

    // ---- Reads of the foreground ------------------------------------------------------
    const QStringList &openChatTabIds() const { return _openChatTabIds; }
    // The chat list's live query has not delivered yet (tabs restored from
    // storage but not yet listed count only for `isChatsLoading`).
    bool isChatListLoading() const { return _chatsLoading; }
    // What is kept of each project left while its turns go on, by project id.
    const tsl::ordered_map<QString, AiParkedProjectSession> &parkedProjects() const { return _parkedProjects; }
    bool isLoadingProjectFiles() const { return _isLoadingProjectFiles; }
    // The user closed every tab of the open project.
    bool allTabsClosed() const { return _allTabsClosed; }
    // An open chat the limited listing left out is being read by id.
    bool isCheckingChatsMissingFromListing() const { return !_chatIdsBeingVerified.isEmpty(); }

    // ---- Reads of the composer's settings --------------------------------------------
    // The mode the composer starts in, as stored.
    AiAgentMode storedAgentMode() const { return _storedAgentMode; }
    // The choices made per model, by the model's configuration key.
    const QHash<QString, AiModelComposerConfig> &modelComposerConfigs() const { return _modelComposerConfigs; }
    bool recentModelsCustomized() const { return _recentModelsCustomized; }
    // The user whose account copy of the settings was last applied here.
    const std::optional<QString> &composerSettingsSyncedUid() const { return _composerSettingsSyncedUid; }
    bool isComposerSettingsWriteInFlight() const { return _composerSettingsWriteInFlight; }

private:
    // Expires with the unit: its spawned work checks it after each wait.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    const AiAssistantEnvironment &m_environment;
    GetStorageHelper &m_storage;
    ControllerAiAssistant *m_controller = nullptr;
    AiAssistantPromptQueue *m_promptQueue = nullptr;
};

} // namespace orvane
