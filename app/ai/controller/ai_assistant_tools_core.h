#pragma once

#include "app/ai/activity/ai_turn_mode_router.h"
#include "app/ai/composer/ai_reference_lookup_helper.h"
#include "app/ai/controller/ai_assistant_after_reply_steps.h"
#include "app/ai/controller/ai_context_after_reply.h"
#include "app/ai/controller/ai_context_budget.h"
#include "app/ai/controller/ai_context_caches.h"
#include "app/ai/controller/ai_context_estimates.h"
#include "app/ai/controller/ai_context_work.h"
#include "app/ai/controller/ai_turn_context_sources.h"
#include "app/ai/controller/ai_turn_binding.h"
#include "app/ai/controller/ai_turn_prompt_sections.h"
#include "app/ai/markup/conversation_context_helper.h"
#include "app/ai/model/ai_agent_mode.h"
#include "app/ai/model/ai_context_working_memory.h"
#include "app/ai/model/ai_context_usage_report.h"
#include "app/ai/model/ai_cursor_turn_model_params.h"
#include "app/ai/model/ai_cursor_usage.h"
#include "app/ai/model/ai_turn_records.h"
#include "app/core/clock.h"
#include "app/remote/chat_session_model.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane {

class AiAssistantEnvironment;
class AiAssistantTranscript;
class AiAssistantChat;
class AiAssistantSkills;
class AiActiveTurnSession;
class AiAssistantComposer;
class AiAssistantCore;
class AiConversationCompaction;
class AiTokenCalibration;

// The numbers the usage chip shows.
struct AiUsageChipSnapshot {
    qint64 budgetTokens = 0;
    qint64 droppedMessageCount = 0;
    qint64 percentFull = 0;
    qint64 sentTokens = 0;
};

// The context of outgoing turns: where it comes from, the context window and
// usage chip, the exclusions and usage records, and the modes turns are
// routed to. The budget and the prompt sections are units it holds; the
// compaction and the preparation before a turn are the controller's.
class AiAssistantToolsCore : public AiContextEstimates {
public:
    AiAssistantToolsCore(AiAssistantCore &core, AiAssistantChat &chat, AiAssistantTranscript &transcript,
                         const AiAssistantEnvironment &environment);
    ~AiAssistantToolsCore() override;

    // The mode the scope's turn runs in: the one resolved for it, else the
    // mode chosen for outgoing turns.
    AiAgentMode _effectiveAgentModeForTurn(const TurnScope &scope) const;
    // The agent parameters of a call to the model given under the
    // composer's fast, MAX, effort and thinking settings; thinking is on
    // whenever MAX mode forces it.
    AiCursorTurnModelParams _resolveCursorTurnModelParams(const QString &modelId) const;

    // ---- Context sources -----------------------------------------------------------
    QCoro::Task<void> _reconfigureContextAfterAssistantTurn(TurnScope scope);
    QString _projectRootForTurn(const QString &chatId, const std::optional<QString> &projectId = std::nullopt) const;
    QString _agentCwdForChat(const QString &chatId, const QString &fallbackFolder) const;
    static QString _buildContextualUserMessage(const QString &text);
    QCoro::Task<QList<AiChatContent>> _buildContents(AiContextPlan plan, QString text);
    AiIdePromptContext _ideContextForPrompt() const;
    void _invalidateContextCaches();

    // ---- Estimates for billing -----------------------------------------------------
    qint64 estimateOutgoingContextTokens(const QString &prompt) const override;
    qint64 _assumedOutputContextTokens(qint64 inputTokens) const override;

    // ---- Context window and usage chip ----------------------------------------------
    // With the revision of the context configuration.
    AiContextCaches _contextCaches;
    TimerHandle _usageChipRefreshTimer;
    qint64 _usageChipRefreshGeneration = 0;
    AiUsageChipSnapshot _usageChipSnapshot;
    std::optional<AiContextUsageReport> _usageChipReport;
    const AiUsageChipSnapshot &usageChipSnapshot() const { return _usageChipSnapshot; }
    const std::optional<AiContextUsageReport> &usageChipReport() const { return _usageChipReport; }
    // The chip of a chat being left is kept under its id (an empty id keeps
    // nothing) and shown again at once when the chat comes back; a chat
    // without a kept chip shows the idle chip while it shows zero. A
    // debounced refresh follows either way.
    void stashUsageChip(const QString &chatId);
    void restoreUsageChip(const QString &chatId);
    // The idle chip, redrawn, while the chip shows zero.
    void clearUsageChipIfIdle();
    // How many chats have a chip kept.
    qsizetype stashedUsageChipCount() const { return _usageChipSnapshotsByChatId.size(); }

    ConversationContextWindow contextWindow();
    // The key of the window above, brought up to date first.
    qint64 contextWindowKey();
    // The window of the chat over the messages given: the one above when it
    // is of the same chat and messages, else computed as it would be.
    ConversationContextWindow contextWindowForChat(const ChatSessionModel &chat, const QList<MessageModel> &messages);
    // The root the reference lookup and the summary work in: the codebase
    // index's, else the composer project's.
    QString _referenceLookupRoot() const;
    AiContextUsageReport buildContextUsageReport(bool fullDiscovery = false);
    // Of the chat given, else the agent-context chat.
    qint64 _conversationSummaryContextTokens(const std::optional<ChatSessionModel> &chat = std::nullopt) const;
    // The draft's tokens plus the workspace's fixed overhead.
    qint64 _estimateWorkspaceContextTokens(const std::optional<QString> &chatId, const QString &text);
    AiAgentMode _usagePreviewEffectiveMode() const;
    std::optional<QString> _contextUsageChatId() const;
    void _scheduleUsageChipRefresh(bool fullDiscovery = false);
    QCoro::Task<void> _refreshUsageChipSnapshotAsync(bool fullDiscovery);
    void _refreshUsageChipSnapshot(bool fullDiscovery = false);
    void _applyIdleUsageChip();
    bool _shouldZeroUsageChipForUi() const;
    void ensureUsageChipFresh();
    AiContextUsageReport usagePanelFallbackReport();
    // Of the chat given, else the agent-context chat; over the messages
    // given, else the agent-context messages.
    QSet<QString> _manualContextExclusions(const std::optional<ChatSessionModel> &chat = std::nullopt,
                                           const std::optional<QList<MessageModel>> &messages = std::nullopt);
    // The skills the context is estimated with.
    QStringList effectiveSkillIds() const;
    QStringList _skillIdsForProjectContext() const;

    // ---- Compaction ------------------------------------------------------------------------
    // The compaction that keeps the chats within the window; bound once the
    // controller made it.
    void useCompaction(AiConversationCompaction &compaction) { m_compaction = &compaction; }
    AiConversationCompaction &compaction() const;
    // The composer whose draft the window and the chip count; bound once
    // the controller made it.
    void useComposer(AiAssistantComposer &composer) { m_composer = &composer; }
    // Raised whenever the configuration of the turn's context changes.
    qint64 contextConfigRevision() const { return _contextCaches.configRevision; }
    // The budget the window is measured against.
    AiContextBudget &contextBudget() { return m_budget; }
    const AiContextBudget &contextBudget() const { return m_budget; }
    // The budget changed: the cached report is of the old one.
    void dropCachedUsageReport();
    void raiseContextConfigRevision() { _contextCaches.raiseRevision(); }
    // Context fields of a chat are saved through the chat list; a draft
    // keeps them locally until it is stored.
    QCoro::Task<void> _saveChatContextFields(ChatSessionModel chat);
    // The loaded copy of the chat is replaced at once, before its save lands.
    void _replaceLoadedChat(const ChatSessionModel &chat);

    // ---- Agent prompt sections ------------------------------------------------------------
    // The task message's sections drawn from the chat and its window.
    AiTurnPromptSections &promptSections() { return m_promptSections; }
    const AiTurnPromptSections &promptSections() const { return m_promptSections; }

    // ---- Context budget and usage records ---------------------------------------------------
    QHash<QString, AiCursorUsage> _cursorUsageByChatId;
    QHash<QString, QStringList> _cursorToolNamesByChatId;
    QHash<QString, qint64> _skillPromptTokensByChatId;
    void _hydrateContextUsageFromChat(const ChatSessionModel &chat);
    QCoro::Task<void> syncContextExclusionsToWindow(std::optional<QString> chatId = std::nullopt);
    QCoro::Task<void> toggleMessageInContext(QString messageId);
    QCoro::Task<void> clearContextExclusions();
    bool isMessageExcludedFromContext(const QString &messageId) const;
    // True: the agent may start.
    QCoro::Task<bool> finalizeContextBudgetForCursorSend(QString chatId);
    // The chat's skill context no longer counts against its budget; no
    // skill is removed. Always true.
    QCoro::Task<bool> _trimOrvaneSkillsToFitBudget(QString chatId);
    QCoro::Task<void> _persistContextUsageForChat(QString chatId);
    void _calibrateContextEstimateFromCursorUsage(const AiCursorUsage &usage);
    // What the agent reported for the chat's run (its usage, its tools) is
    // kept for the estimates, calibrates them and is stored on the chat.
    void _recordAgentContextReport(const QString &chatId, const std::optional<AiCursorUsage> &usage,
                                   const QStringList &toolNames);
    // Where calibration samples go; none: the process-wide calibration.
    AiTokenCalibration *_tokenCalibration = nullptr;

    // ---- Turn routing -----------------------------------------------------------------------
    AiAgentMode _turnAgentMode = AiAgentMode::auto_;
    QHash<QString, AiAgentMode> _agentModeByChatId;

    // The skills are made after this unit, which they tell of their
    // changes; the controller hands them over once they exist.
    void useSkills(const AiAssistantSkills &skills) { m_skills = &skills; }

    // ---- Reads of the context caches and the chip's refresh ----------------------------
    const AiContextCaches &contextCaches() const { return _contextCaches; }
    // Counts every chip refresh that started.
    qint64 usageChipRefreshGeneration() const { return _usageChipRefreshGeneration; }
    bool isUsageChipRefreshScheduled() const { return _usageChipRefreshTimer.isActive(); }

    // ---- Reads of the usage records and the turn's mode, by chat id --------------------
    const QHash<QString, AiCursorUsage> &cursorUsageByChatId() const { return _cursorUsageByChatId; }
    const QHash<QString, QStringList> &cursorToolNamesByChatId() const { return _cursorToolNamesByChatId; }
    const QHash<QString, qint64> &skillPromptTokensByChatId() const { return _skillPromptTokensByChatId; }
    // The mode the next turn runs in (Auto routes it per chat).
    AiAgentMode turnAgentMode() const { return _turnAgentMode; }

private:
    // Work that waits on the clock may resume after the controller is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QHash<QString, AiUsageChipSnapshot> _usageChipSnapshotsByChatId;
    QHash<QString, std::optional<AiContextUsageReport>> _usageReportsByChatId;
    AiContextUsageReport _contextUsageReportForChat(const QString &chatId);
    void _setContextBudgetComposerError(const QString &chatId, const QString &error);

    AiAssistantCore &m_core;
    AiAssistantChat &m_chat;
    AiAssistantTranscript &m_transcript;
    const AiAssistantEnvironment &m_environment;
    AiAssistantAfterReplySteps m_afterReplySteps{*this, m_core};
    const AiAssistantSkills *m_skills = nullptr;
    AiAssistantComposer &composer() const;
    AiConversationCompaction *m_compaction = nullptr;
    AiAssistantComposer *m_composer = nullptr;
    AiContextBudget m_budget{*this, m_core, m_chat};
    AiTurnPromptSections m_promptSections{*this, m_core, m_chat};
};

} // namespace orvane
