#pragma once

#include "app/ai/model/ai_activity_item.h"
#include "app/ai/model/ai_agent_mode.h"
#include "app/ai/model/ai_context_working_memory.h"
#include "app/ai/model/ai_cursor_turn_model_params.h"
#include "app/ai/model/ai_project_records.h"
#include "app/ai/model/ai_turn_billing.h"
#include "app/ai/model/ai_turn_plan.h"
#include "app/ai/model/ai_turn_records.h"
#include "app/ai/model/ai_vertex_usage.h"
#include "app/ai/model/parsed_ai_chat_display.h"
#include "app/core/clock.h"
#include "app/core/subscription.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class MessageModel;

// The agent run's event-stream subscription. Cancelling can take a while
// (it may close a connection), so the cancel is a task; the task must own
// what it uses, since a slow cancel is abandoned and outlived.
struct AiTurnStreamSubscription {
    std::function<QCoro::Task<void>()> cancel;

    // A house subscription, cancelled at once.
    static AiTurnStreamSubscription of(Subscription subscription);
};

// The mutable state of the AI turn of one chat: the record the assistant's
// turn session is built on, one per chat id plus a default one (chat id ""),
// so several chats stream side by side. The turn session applies the agent's
// events to it; the state a turn keeps to itself (its live display, the
// marks and timers of the display's refresh and its file baselines among
// it) lives on the turn session.
// Everything runs on the UI loop: no locks.
class AiActiveTurnSession {
public:
    // Buffers up to this size are materialised on every refresh; the turn
    // runner brings larger ones up on its own schedule.
    static constexpr qsizetype kMaterializeLimit = 24576;
    static constexpr qsizetype kMarkerScanTailLength = 48;
    static constexpr qsizetype kLiveThinkingLimit = 4000;
    static constexpr qint64 kCancelSubscriptionWaitMs = 2000;

    explicit AiActiveTurnSession(QString chatId);
    AiActiveTurnSession(const AiActiveTurnSession &) = delete;
    AiActiveTurnSession &operator=(const AiActiveTurnSession &) = delete;
    ~AiActiveTurnSession();

    // --- Identity and busy state ---------------------------------------
    QString chatId;
    std::optional<QString> projectId;
    std::optional<QString> projectRoot;
    bool isStreaming = false;
    bool isActiveTurn = false;
    // Present while an agent turn is in progress.
    std::shared_ptr<QPromise<void>> agentTurnCompleter;
    bool billingSettlementPending = false;
    bool replySealed = false;
    // The runner ended the turn on a failure, which the launch reports as
    // not having run.
    bool endedOnFailure = false;
    std::optional<QString> composerError;
    std::optional<QString> composerErrorRaw;

    // --- Streamed reply and live display -------------------------------
    QString streamingLegBuffer;
    QString streamingLegText;
    bool streamingLegTextDirty = false;
    QString currentStreamText;
    bool legEndsWithWhitespace = true;
    QString liveThinkingText;
    qint64 fileDiffMarkerCount = 0;
    qint64 fileFenceCount = 0;
    qint64 exploreMarkerCount = 0;
    qint64 shellMarkerCount = 0;
    qint64 commandFenceCount = 0;
    QString markerScanTail;
    std::optional<AiTurnStreamSubscription> streamSubscription;
    // Times are milliseconds since the epoch, read from the Clock.
    std::optional<qint64> streamStartedAt;
    std::optional<QString> cachedStreamingStatusLabel;
    bool cursorOrchestrationDisplayActive = false;
    // Keyed as the message parse keys its file-diff cache.
    QHash<QString, AiActivityItemPtr> streamFileDiffCache;
    QSet<QString> streamAppliedFilePaths;
    std::optional<QString> pendingBaselineFlushUserMessageId;

    // --- Agent run -----------------------------------------------------
    std::optional<QString> agentId;
    std::optional<QString> runId;
    qint64 lastAppliedEventSeq = 0;
    bool resumeExistingRun = false;
    bool followingCloudRun = false;
    // The visible reply is a stand-in shown while the chat re-attaches to a
    // run the project machine is still streaming.
    bool cloudReattachPlaceholder = false;
    // Activity items (tool calls, tasks) announced and not yet finished.
    QSet<QString> inProgressItemIds;
    bool agentStreamListening = false;
    TimerHandle startAttachTimer;
    std::optional<QString> inFlightAssistantMessageId;
    qint64 lastCheckpointTextLength = 0;
    TimerHandle transcriptCheckpointTimer;
    std::optional<QString> pendingTurnUserMessageId;
    std::optional<QString> modelId;
    std::optional<QString> modelLabel;
    // The back-end model id of the turn.
    std::optional<QString> firebaseModelId;
    std::optional<AiCursorTurnModelParams> cursorTurnModelParams;
    std::optional<AiAgentMode> effectiveAgentModeForTurn;
    std::optional<AiTurnPlan> activeTurnPlan;
    std::optional<AiReferenceLookupResult> activeReferenceLookup;
    // Read-only once set: a change replaces the whole list.
    std::shared_ptr<const QList<MessageModel>> agentContextMessages;
    bool turnHasAttachments = false;
    QSet<QString> stagedAttachmentPaths;
    std::optional<QString> pendingAttachmentOverlay;
    qint64 deliveryRetryCount = 0;
    qint64 designPolishRetryCount = 0;
    qint64 autoPokeRetryCount = 0;
    qint64 completionGateRetryCount = 0;
    // Nothing builds a critic verdict yet; readers find none.
    std::optional<AiTurnCriticResult> turnCriticResult;

    // --- Agent activity bookkeeping ------------------------------------
    bool sawToolCall = false;
    bool sawThinking = false;
    bool thinkingFenceOpen = false;
    std::optional<qint64> thinkingStartedAt;
    std::optional<qint64> thinkingDurationMs;
    std::optional<QString> runSummaryText;
    qint64 tokenDeltaTotal = 0;
    std::optional<QString> capturedPlanBody;
    std::optional<QString> pendingModeSwitch;
    QStringList exploreLines;
    std::optional<qint64> exploreStartedAt;
    QSet<QString> exploreCallIds;
    QStringList videoReadLines;
    QStringList taskLines;
    QMap<QString, QString> taskLinesById;
    std::optional<QString> liveShellCommandId;
    QMap<QString, QString> liveShellOutput;
    QMap<QString, AiCommandActivity> runningCommands;
    QMap<QString, qint64> commandStartedAt;
    qint64 lastShellOutputPatchAt = 0;

    // --- Billing -------------------------------------------------------
    AiTurnBillingAccumulator turnBillingAccumulator;
    bool streamBillingHalted = false;
    std::optional<qint64> pendingTurnTokenPerCent;
    std::optional<qint64> pendingTurnInputTokenPerCent;
    std::optional<qint64> pendingTurnOutputTokenPerCent;
    std::optional<qint64> pendingTurnCacheReadTokenPerCent;
    std::optional<qint64> pendingTurnCacheWriteTokenPerCent;
    std::optional<QString> pendingTurnModelTier;
    std::optional<AiVertexUsage> pendingLegVertexUsage;
    QSet<QString> mergedUsageRunIds;
    bool mergedUsageWithoutRunId = false;
    QSet<QString> billedUsageRunIds;
    bool billedUsageWithoutRunId = false;
    qint64 usageBilledTokens = 0;
    // Tail of the turn's queue of debits; finished when nothing is queued.
    QFuture<void> billingChain;
    qint64 estimateBillableFloor = 0;
    qint64 estimateContextTokens = 0;
    qint64 reservedTokens = 0;
    bool estimateFloorSettled = false;
    bool usesPersonalAgentKey = false;
    std::optional<QString> billingTurnId;
    std::optional<QString> runToken;
    std::optional<QString> billingIntentId;
    // What the turn waits for before its run starts (a billing retry), shown
    // in place of the reply.
    std::optional<QString> outgoingPrepLine;
    std::optional<AiTurnBillingWorkSnapshot> billingWorkSnapshot;
    // The run of a stopped turn ended while its settlement was pending: no
    // debit of it can come any more, so the settlement need not wait.
    bool stoppedRunEnded = false;
    // Finished when the pending settlement's pause is over, early once the
    // stopped run ended.
    std::shared_ptr<QPromise<void>> settlementPause;
    bool billingReconciled = false;
    // Settled: the turn's billing is closed against the back end's turn.
    bool billingSettled = false;
    bool turnBillingFinalized = false;

    // --- Operations ----------------------------------------------------
    bool isBusy() const;

    // Appends to the reply buffer and counts the stream markers the chunk
    // completes, looking only at the chunk and the kept tail.
    void appendStreamingChunk(const QString &chunk);
    void materializeStreamingLegText();
    // The runner's form, whatever the size. The texts follow the buffer by
    // taking its new tail, so a tick copies neither them nor the buffer.
    void materializeWholeStreamingLegText();
    // Brings `text`, which held an earlier state of the reply, up to `buffer`.
    // While the reply only grew, the text takes the new tail in place, so
    // neither it nor the reply gets copied whole; a reply rewritten since (a
    // card folded in, a cleared leg) is taken whole, which is rare.
    static void followLegBuffer(QString &text, const QString &buffer);

    void pushLiveThinking(const QString &text);
    void clearLiveThinking() { liveThinkingText.clear(); }

    // Whether the stream announced more file-diff, command or explore blocks
    // than the display shows.
    bool streamMarkersNeedMerge(const ParsedAiChatDisplay *display) const;

    // The message type belongs to chat persistence, one layer up; callers
    // that see it instantiate these.
    template <typename Message = MessageModel>
    void appendContextMessage(const Message &message)
    {
        auto next = agentContextMessages ? std::make_shared<QList<Message>>(*agentContextMessages)
                                         : std::make_shared<QList<Message>>();
        next->append(message);
        agentContextMessages = std::move(next);
    }
    template <typename Message = MessageModel>
    void captureContextMessages(const QList<Message> &messages)
    {
        agentContextMessages = std::make_shared<const QList<Message>>(messages);
    }

    // The attachments staged for the turn's task message are dropped.
    void resetAttachmentStaging();

    // Takes the subscription and cancels it, waiting at most 2 s; a cancel
    // that fails or takes longer is abandoned without error.
    QCoro::Task<void> cancelStreamSubscription();

    // Runs `debit` after every debit queued before it; a failed debit is
    // dropped at its link and does not stop the chain. The returned future
    // finishes when this debit has run.
    QFuture<void> chainBillingDebit(std::function<QCoro::Task<void>()> debit);

    // Occurrences of `marker` in `text`, without overlap.
    static qint64 countMarker(const QString &text, const QString &marker);
};

} // namespace orvane
