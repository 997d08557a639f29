#pragma once

#include "app/ai/composer/ai_prompt_queue_item.h"
#include "app/ai/markup/conversation_context_helper.h"
#include "app/ai/model/ai_agent_mode.h"
#include "app/ai/model/ai_context_budget_tier.h"
#include "app/ai/model/ai_model_effort.h"
#include "app/ai/model/ai_activity_item.h"
#include "app/ai/model/ai_composer_chip.h"
#include "app/ai/model/ai_context_usage_report.h"
#include "app/ai/model/ai_question_prompt.h"
#include "app/ai/model/ai_skill_records.h"
#include "app/ai/model/ai_turn_plan.h"
#include "app/ai/model/ai_turn_records.h"
#include "app/core/change_notifier.h"
#include "app/platform/file_model.h"
#include "app/project/files/project_explorer_target.h"
#include "app/remote/chat_picked_file.h"
#include "app/remote/ai_response_feedback_helper.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvane {

class AiAssistantBilling;
class AiAssistantChat;
class AiAssistantCore;
class AiAssistantDelivery;
class AiAssistantEnvironment;
class AiAssistantStreamDisplay;
class AiAssistantToolsCore;
class AiAssistantSend;
class AiAssistantQuestions;
class AiAssistantLaunch;
class AiAssistantComposer;
class AiAssistantProjectFiles;
class AiAssistantPromptQueue;
class AiAssistantSkills;
class AiAssistantEditedFiles;
class AiAssistantTranscript;
class AiAssistantTurnStop;
class AiConversationCompaction;
class AiPromptQueueStore;
class AiSurfaceNotifier;
class AiTurnBillingIntentStore;
class AiTurnBillingSettlement;
class AiTurnContextPreparation;
class AiTurnFileBaselines;
class AiTurnRunner;
struct AiPromptOptimizationPreflight;
class GetStorageHelper;
struct AiUnfinishedOutgoing;

// The AI assistant's controller: the state of the open project's chats and of
// every running agent turn. The screens watch it and call its operations;
// the work is done by its units, which share its state and meet through the
// core (the turn sessions and the binding of a call chain to one chat).
class ControllerAiAssistant : public ChangeNotifier {
    Q_OBJECT
public:
    // Reads the open project, the account and the IDE through the container.
    ControllerAiAssistant();
    // The local key-value store is the process-wide one.
    ControllerAiAssistant(std::unique_ptr<AiAssistantEnvironment> environment, AiPromptQueueStore &promptQueueStore,
                          AiTurnBillingIntentStore billingIntentStore);
    ControllerAiAssistant(std::unique_ptr<AiAssistantEnvironment> environment, AiPromptQueueStore &promptQueueStore,
                          AiTurnBillingIntentStore billingIntentStore, GetStorageHelper &storage);
    ~ControllerAiAssistant() override;

    // Stops the controller's timers and streams, forgets the turn sessions and
    // cuts off the surfaces' listeners.
    void dispose();

    // ---- Units ------------------------------------------------------------------------
    AiAssistantCore &core() { return *m_core; }
    const AiAssistantCore &core() const { return *m_core; }
    AiAssistantChat &chat() { return *m_chat; }
    const AiAssistantChat &chat() const { return *m_chat; }
    AiAssistantTranscript &transcript() { return *m_transcript; }
    AiAssistantSend &send() { return *m_send; }
    AiAssistantQuestions &questions() { return *m_questions; }
    AiAssistantProjectFiles &projectFiles() { return *m_projectFiles; }
    const AiAssistantProjectFiles &projectFiles() const { return *m_projectFiles; }
    AiAssistantEditedFiles &editedFiles() { return *m_editedFiles; }
    AiAssistantLaunch &launch() { return *m_launch; }
    AiAssistantComposer &composer() { return *m_composer; }
    const AiAssistantComposer &composer() const { return *m_composer; }
    AiAssistantStreamDisplay &streamDisplay() { return *m_streamDisplay; }
    // The before texts of the files turns edit, for the diff cards.
    AiTurnFileBaselines &fileBaselines() { return *m_fileBaselines; }
    AiAssistantToolsCore &toolsCore() { return *m_toolsCore; }
    AiAssistantBilling &billing() { return *m_billing; }
    AiConversationCompaction &compaction() { return *m_compaction; }
    // What an outgoing turn's context is made ready with before it launches.
    AiTurnContextPreparation &turnContextPreparation() { return *m_turnContextPreparation; }
    AiTurnBillingSettlement &settlement() { return *m_settlement; }
    AiAssistantDelivery &delivery() { return *m_delivery; }
    AiAssistantTurnStop &turnStop() { return *m_turnStop; }
    // Every chat's queued prompts and their hand-off to the project machine.
    AiAssistantPromptQueue &promptQueues() { return *m_promptQueue; }
    const AiAssistantPromptQueue &promptQueues() const { return *m_promptQueue; }
    AiAssistantSkills &skills() { return *m_skills; }
    const AiAssistantEnvironment &environment() const { return *m_environment; }

    // ---- Chats and tabs -----------------------------------------------------------------
    // Binds the chats of the project the project controller has open.
    void loadForProject();
    void ensureSessionForOpenProject();
    void selectChat(const QString &chatId);
    void closeChatTab(const QString &chatId);
    void reorderOpenChatTabs(int from, int to);
    // The new chat's id, or none while the chats are still loading.
    QCoro::Task<std::optional<QString>> createChat(bool inheritComposer = true,
                                                   std::optional<QString> title = std::nullopt);
    QCoro::Task<std::optional<QString>> forkChatFromMessage(QString messageId);
    QCoro::Task<void> deleteChat(QString chatId);
    QCoro::Task<void> renameChat(QString chatId, QString title);
    QCoro::Task<void> toggleChatFavorite(QString chatId);
    QCoro::Task<void> toggleChatPinned(QString chatId);
    // The composer's text; ignored while a chat switch is painted.
    void setPromptText(const QString &text, bool notify = true);
    // None on success, else the sentence to show.
    QCoro::Task<std::optional<QString>> deleteSingleChatMessage(QString messageId);

    // ---- Stopping turns -------------------------------------------------------------------
    // The panel's stop button.
    void stopStreaming();
    // Ends the turns of the project being left and waits for their billing.
    QCoro::Task<void> abortActiveTurnForWorkspaceLeave(std::optional<QString> leavingProjectId);
    QCoro::Task<void> stopTurnsForMachineChange(QString projectId);
    QCoro::Task<void> prepareForProjectSwitch(QString previousProjectId);

    // ---- Send ---------------------------------------------------------------------------
    // Stores the prompt as the selected chat's user message and runs the agent
    // turn for it. None when the prompt was sent, queued or dropped; else the
    // sentence to show, the prompt going back into the composer.
    QCoro::Task<std::optional<QString>> sendPrompt(QString prompt, bool fromPromptQueue = false);

    // ---- Failed turns ---------------------------------------------------------------------
    // None on success, else the sentence to show.
    QCoro::Task<std::optional<QString>> retryAssistantResponse(QString userMessageId, bool keepAssistantWork = false,
                                                               bool restartSamePrompt = false);
    QCoro::Task<void> retryUnfinishedOutgoing(AiUnfinishedOutgoing record);
    QCoro::Task<std::optional<QString>> resendEditedUserMessage(QString text, QString userMessageId);
    QCoro::Task<std::optional<QString>> deleteFailedUserMessage(QString userMessageId);
    // The panel's "Continue" on an interrupted reply.
    QCoro::Task<std::optional<QString>> continueInterruptedCloudRun(QString userMessageId);

    // ---- Turn runner ------------------------------------------------------------------
    // Runs the chats' agent turns: the installed one, else the one the runner
    // port makes on first use.
    AiTurnRunner &turnRunner();
    void installTurnRunner(std::unique_ptr<AiTurnRunner> runner);

    // ---- Surfaces -------------------------------------------------------------------
    // The live reply, the code editor and the usage chip redraw on these
    // without every listener of the controller redrawing too.
    AiSurfaceNotifier &streamSurface();
    AiSurfaceNotifier &editorSurface();
    AiSurfaceNotifier &usageChipSurface();

    // ---- Context window and usage ------------------------------------------------------
    // The messages that fit the context budget next to the agent's fixed parts.
    ConversationContextWindow contextWindow();
    AiContextUsageReport buildContextUsageReport(bool fullDiscovery = false);
    // The context-usage panel opens: the chip is brought up to date now.
    void ensureUsageChipFresh();
    AiContextUsageReport usagePanelFallbackReport();

    // ---- Context budget and exclusions ----------------------------------------------------
    qint64 contextTokenBudget() const;
    QList<qint64> contextBudgetPresets() const;
    bool canConfigureContextBudget() const;
    std::optional<QString> selectedContextBudgetTierId() const;
    void setContextBudgetTier(const QString &tierId);
    QCoro::Task<void> setContextTokenBudget(qint64 tokens);
    QCoro::Task<void> toggleMessageInContext(QString messageId);
    QCoro::Task<void> clearContextExclusions();
    bool isMessageExcludedFromContext(const QString &messageId) const;

    // ---- Turn state on screen ---------------------------------------------------------
    std::optional<QString> composerError() const;
    void clearComposerError();
    std::optional<AiTurnCriticResult> activeTurnCriticResult() const;
    std::optional<AiTurnPlan> activeTurnPlan() const;
    std::optional<QString> latestAssistantMessageId() const;

    // ---- Busy predicates -------------------------------------------------------------
    bool anyTurnBusy() const;
    // A turn is busy or prompts are queued in some chat.
    bool hasPendingChatTurnWork() const;
    bool anyAgentWorkBusy() const;
    bool hasPendingChatTurnWorkForProject(const QString &projectId) const;
    bool hasPendingVisibleProjectTurnWork() const;
    bool isTurnBusy(const QString &chatId) const;
    int busyAgentCountForProject(const QString &projectId) const;
    bool isSelectedChatTurnBusy() const;
    bool isSelectedChatTurnFinishing() const;
    bool isAnyChatStreaming() const;
    bool isStreaming() const;
    bool isStreamingInSelectedChat() const;
    // The user aborted the selected chat's turn.
    bool isTurnCancelledForCloudStart() const;
    bool isSelectedChatRestorePending() const;
    bool hasPendingToolBudgetResume() const;
    bool canMutateProjectWorkspace() const;

    // ---- Quit hand-over -----------------------------------------------------------------
    // From now on running cloud turns are neither cancelled nor marked failed
    // when their local stream drops.
    void keepCloudTurnOnLocalStreamDrop();
    bool quitKeepsCloudTurn() const;
    // Hands the queued prompts of the open project's chats to the project
    // machine; completes at once when no chat has queued prompts.
    QCoro::Task<void> publishPromptQueueHandoffForExit();
    // The close was cancelled; a window still in the background keeps cloud
    // turns all the same.
    void releaseQuitKeepsCloudTurn();
    // Before the workspace closes: waits up to 25 s for the prompt being sent
    // to start its run on the project machine; at once when there is none or
    // it is still uploading. Never throws.
    QCoro::Task<void> letInFlightTextPromptReachTheProjectComputer();

    // ---- Window and app lifecycle (called by the editor view) ----------------------------
    // Paused or hidden (after the view saved its files): pins the live reply once.
    void onAppLifecyclePaused();
    // Inactive, paused or hidden.
    void noteAppNotInFront();
    // Back in front (the view calls it 900 ms after the last resume):
    // catches the visible chat up 900 ms later.
    void onAppLifecycleResumed();
    // Window activation: the same catch-up, the window still counting as
    // not in front until resumed.
    void onWindowFocusGained();

    // ---- Background projects ----------------------------------------------------------------
    // Leaves the open project's chats while their turns and queues go on;
    // its foreground comes back when the project is loaded again.
    void detachForegroundKeepBackgroundTurns();
    // Forgets what was kept of a project that is going away.
    void discardParkedProject(const QString &projectId);

    // ---- Runner wait line ----------------------------------------------------------------
    // The queue reason the gateway reports for a cloud turn start, and how long
    // the start has waited for a node ("waiting_for_node").
    void noteRunnerQueueState(const QString &reason);
    void clearRunnerWait();
    const QString &runnerQueueReason() const;
    std::optional<qint64> runnerWaitStartedAtMs() const;

    // ---- Account --------------------------------------------------------------------------
    // The signed-in user's personal agent key changed: running turns drop
    // their billing turn ids and run tokens.
    void onPersonalCursorApiKeyUpdated();
    // The cached user changed: the effective skills are recomputed.
    void reconcileSkillForAccount();

    // ---- Skills and chats ------------------------------------------------------------------
    // Whether the built-in skill standards are on for the open project.
    bool orvaneSkillEnabled() const;
    // A view-only member changes nothing.
    QCoro::Task<void> setOrvaneSkillEnabled(bool enabled);
    // The project controller selected a project (or none): its stored skill
    // settings are loaded and its custom skills discovered.
    void syncSkillsForProject();
    void refreshEffectiveSkill(bool notify = true);
    void refreshDiscoveredCustomSkills(bool notify);
    // None on success, else the sentence to show.
    QCoro::Task<std::optional<QString>> importCustomSkill(QString sourcePath);
    QCoro::Task<std::optional<QString>> removeCustomSkill(QString folderName);
    QCoro::Task<void> setCustomSkillEnabled(bool enabled, QString folderName);
    QList<AiCustomSkill> discoveredCustomSkills() const;
    QSet<QString> enabledCustomSkillFolderIds() const;
    // The same, in the order the skills were enabled.
    QStringList enabledCustomSkillFolderIdList() const;
    QStringList effectiveSkillIds() const;
    QStringList effectiveAddonSkillIds() const;
    bool canOpenSkillMenu() const;
    QString skillDisplayLabel() const;

    // ---- Prompt optimisation ---------------------------------------------------------------
    // Before the confirmation: the sentence that stops the rewrite, else the
    // charge to confirm.
    QCoro::Task<AiPromptOptimizationPreflight> preflightPromptOptimization(QString draftText);
    // None when the composer's draft was rewritten or nothing was done, else
    // the sentence to show; the draft is unchanged then.
    QCoro::Task<std::optional<QString>> regeneratePromptWithAi();
    QString promptOptimizationCostBadge() const;
    qsizetype queuedPromptCountForChat(const QString &chatId) const;

    // ---- Prompt queue -------------------------------------------------------------------------
    // Queues a prompt for a busy chat (the selected one by default).
    bool enqueuePrompt(const QString &text, const std::optional<QString> &chatId = std::nullopt);
    QString composeOutgoingUserMessage(const QString &text, bool includeChips = true) const;
    // None on success, else the sentence for the user.
    QCoro::Task<std::optional<QString>> sendQueuedPromptNow(QString itemId);
    void removeQueuedPrompt(const QString &itemId);
    void reorderQueuedPrompt(int oldIndex, int newIndex);
    void restoreQueuedPromptToComposer(const QString &itemId);
    void clearPromptQueue();
    void cancelComposerPromptEdit();
    QList<AiPromptQueueItem> promptQueue() const;
    qsizetype queuedPromptCount() const;
    bool isSelectedChatQueuePending() const;
    bool canQueueInSelectedChat() const;
    std::optional<QString> editingQueuedPromptId() const;
    bool isEditingQueuedPromptInSelectedChat() const;

    // ---- Agent questions ----------------------------------------------------------------
    // None when stored (and, with the last answer, sent), else the sentence to show.
    QCoro::Task<std::optional<QString>> submitQuestionAnswer(QString messageId, std::optional<QString> typedText,
                                                             AiQuestionPrompt question,
                                                             QStringList selectedOptionIds);
    std::optional<QString> questionAnswerFor(const QString &messageId, const QString &questionId) const;

    // ---- Composer contents ------------------------------------------------------------------
    QList<AiComposerContextChip> composerContextChips();
    void removeComposerContextChip(const QString &chipId);
    void removePendingAttachment(const QString &attachmentId);
    void applyComposerSlashSelection(const AiComposerSlashItem &item, int start, int end);
    void addExplorerTargetToPrompt(ProjectExplorerTargetKind kind, const QString &path);
    // None on success, else the sentence to show.
    QCoro::Task<std::optional<QString>> attachDroppedPaths(QStringList paths);
    QCoro::Task<std::optional<QString>> attachPickedFiles(QList<ChatPickedFile> files);
    QCoro::Task<std::optional<QString>> pickAndAttachFiles();
    void repairStashedComposerPrompt(const QString &chatId, const QString &text);

    // ---- Response feedback and plans ------------------------------------------------------
    bool shouldShowResponseFeedback(const QString &messageId) const;
    QCoro::Task<void> prefetchResponseFeedbackStatus(QString messageId);
    // None when stored, else the sentence to show.
    QCoro::Task<std::optional<QString>> submitResponseFeedback(QString messageId, std::optional<QString> comment,
                                                               AiResponseFeedbackRating rating);
    bool canBuildPlanForMessage(const QString &messageId) const;
    std::optional<QString> planBodyForMessage(const QString &messageId) const;
    std::optional<QString> lastPlanBodyForSelectedChat() const;
    void updatePlanBodyForMessage(const QString &newBody, const QString &messageId);
    void togglePlanChecklistItem(qsizetype lineIndex, const QString &messageId);
    // Sends the message's plan back to the agent to be built, as one agent
    // turn or (`parallel`) split into subagent tasks; none when sent, else
    // the sentence to show.
    QCoro::Task<std::optional<QString>> buildPlanFromMessage(QString messageId, bool parallel);

    // ---- Project files and the files turns edit ----------------------------------------
    // The project's files as the assistant sees them, the agent's unsaved
    // texts applied.
    QList<FileModel> effectiveFileModels() const;
    QString contentForPath(const QString &path) const;
    bool hasSessionContentForPath(const QString &path) const;
    // Project-relative paths the chat's turns edited, oldest first.
    QStringList editedFilePathsForChat(const QString &chatId);
    // The IDE saved the file to disk.
    void noteDiskEditDuringActiveTurn(const QString &path);
    // The IDE wrote or re-read the file: the assistant's copy takes its text.
    void updateFileContentLocal(const QString &content, const QString &path, bool invalidateContext = true,
                                bool notify = true);
    // The IDE found the file gone: the assistant forgets it.
    void deleteFileLocal(const QString &path);
    // The IDE is about to open the file in an editor.
    QCoro::Task<void> pullChangedCloudPath(QString path);
    std::optional<AiFileDiffActivity> fileDiffActivityForWorkspacePath(const QString &path) const;
    // Reads a local project's files from disk again.
    QCoro::Task<void> reloadDiskFileModels(bool notify = true);

    // A new project opens its default chat on its first entry.
    void armOpenDefaultChatOnFirstEntry(const QString &projectId);
    bool isOpenDefaultChatArmed(const QString &projectId) const;

    // ---- Composer settings ------------------------------------------------------------------
    // Each change is saved on this machine and in the user's account.
    void setAgentMode(AiAgentMode mode);
    void setSelectedModelId(const QString &modelId);
    void setAutoModel(bool enabled);
    void setMaxMode(bool enabled);
    // Nothing when the selected model does not offer the setting.
    void setFastMode(bool enabled);
    void setThinkingEnabled(bool enabled);
    void setModelEffort(AiModelEffort effort);
    void setVideoKeyframeVisionOptIn(bool enabled);
    AiAgentMode agentMode() const;
    QString selectedModelId() const;
    bool autoModel() const;
    bool maxMode() const;
    bool fastMode() const;
    // What a turn uses: MAX mode may force thinking and the highest effort.
    bool thinkingEnabled() const;
    AiModelEffort modelEffort() const;
    bool videoKeyframeVisionOptIn() const;
    // Newest first, at most five.
    QStringList recentModelIds() const;
    AiModelSettingsCapabilities modelSettingsCapabilities() const;
    bool supportsEffort() const;
    bool supportsThinkingToggle() const;
    bool supportsFast() const;
    QString modelDisplayLabel() const;
    // Which mode a turn was routed to, shown for a few seconds.
    std::optional<QString> effectiveModeNotice() const;
    // The signed-in user's record was reconciled with the account.
    void hydrateComposerSettingsFromAccount();

private:
    std::unique_ptr<AiAssistantEnvironment> m_environment;
    std::unique_ptr<AiAssistantChat> m_chat;
    std::unique_ptr<AiAssistantCore> m_core;
    std::unique_ptr<AiAssistantTranscript> m_transcript;
    std::unique_ptr<AiAssistantToolsCore> m_toolsCore;
    std::unique_ptr<AiAssistantSkills> m_skills;
    std::unique_ptr<AiAssistantComposer> m_composer;
    std::unique_ptr<AiAssistantProjectFiles> m_projectFiles;
    std::unique_ptr<AiAssistantEditedFiles> m_editedFiles;
    std::unique_ptr<AiTurnFileBaselines> m_fileBaselines;
    std::unique_ptr<AiAssistantStreamDisplay> m_streamDisplay;
    // Before billing, which opens the intents of the turns it bills.
    std::unique_ptr<AiTurnBillingSettlement> m_settlement;
    std::unique_ptr<AiAssistantBilling> m_billing;
    std::unique_ptr<AiConversationCompaction> m_compaction;
    std::unique_ptr<AiAssistantDelivery> m_delivery;
    std::unique_ptr<AiAssistantTurnStop> m_turnStop;
    std::unique_ptr<AiAssistantLaunch> m_launch;
    std::unique_ptr<AiAssistantSend> m_send;
    std::unique_ptr<AiAssistantPromptQueue> m_promptQueue;
    std::unique_ptr<AiAssistantQuestions> m_questions;
    std::unique_ptr<AiTurnContextPreparation> m_turnContextPreparation;
    // Last: it uses the units, so it goes first.
    std::unique_ptr<AiTurnRunner> m_turnRunner;
};

} // namespace orvane
