#pragma once

#include "app/ai/controller/ai_turn_binding.h"
#include "app/ai/model/ai_cursor_usage.h"
#include "app/ai/model/ai_model_option.h"
#include "app/ai/model/ai_turn_billing.h"
#include "app/ai/model/ai_turn_records.h"
#include "app/ai/model/user_token_billing_result.h"
#include "app/remote/message_model.h"
#include "app/workspace/cursor_send_image.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

class AiActiveTurnSession;
class TurnSession;
class AiContextEstimates;
class AiAssistantChat;
class AiAssistantCore;
class AiAssistantEnvironment;
class AiTurnBillingSettlement;
class ControllerAiAssistant;

// One amount a turn owes, with the counts reported to the back end.
struct AiTurnDebit {
    qint64 billableTokens = 0;
    TurnBillingCategory category = TurnBillingCategory::output;
    // The chat whose reply decides whether a debit without a billing turn is
    // late; the bound chat when none.
    std::optional<QString> chatId;
    qint64 contextTokens = 0;
    QString note = QStringLiteral("Orvane AI turn");
    qint64 cacheReadTokens = 0;
    qint64 cacheWriteTokens = 0;
    qint64 imagenCount = 0;
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
    std::optional<QString> runId;
    // The rate guard; the turn's blended rate when none.
    std::optional<qint64> tokenPerCent;
};

// A billed side call of the agent: the text it gave, and the sentence of a
// charge that failed.
struct AiMetaGenerationResult {
    std::optional<QString> billingError;
    std::optional<QString> text;
};

// A billed prompt rewrite: the answer (empty when none came), and the
// sentence of a charge that failed.
struct AiBilledPromptResponse {
    std::optional<QString> billingError;
    QString response;
};

// Turn billing: rates and debits, the back-end calls, balance checks and the
// billed prompt optimisation. The per-turn billing state lives in the turn
// sessions.
class AiAssistantBilling {
public:
    AiAssistantBilling(AiAssistantCore &core, const AiAssistantChat &chat, const AiAssistantEnvironment &environment,
                       AiTurnBillingSettlement &settlement);

    // The signed-in user's personal agent key changed: every turn drops its
    // billing turn id, run token and personal-key mark, so its next debit
    // follows the new mode and the next turn opens afresh.
    void onPersonalCursorApiKeyUpdated();

    // The estimates of an outgoing prompt the checks use: the context
    // unit's, handed over by the controller once both units exist.
    void useContextEstimates(const AiContextEstimates &estimates) { m_contextEstimates = &estimates; }
    // A halted turn is aborted through the controller's stop unit.
    void _bindController(ControllerAiAssistant &controller) { m_controller = &controller; }

    // A billed prompt optimisation runs; retry, delete and resend wait for it.
    bool _isOptimizingPrompt = false;

    // ---- Estimates before a send ---------------------------------------------------
    // The sentence shown instead of sending a draft the balance does not
    // cover; none when it may be sent. Changes nothing.
    std::optional<QString> insufficientTokensMessage(const QString &draftText) const;
    // Billing tokens a draft is expected to cost, with the assumed output.
    qint64 estimateRequiredBillingTokens(const QString &draftText) const;
    qint64 _billingInputTokenPerCent() const;
    qint64 _billingOutputTokenPerCent() const;
    QString _billingCostBadge() const;
    // The personal agent key for the turn's run; none for a billed turn.
    std::optional<QString> _cursorApiKeyForActiveTurn(const std::optional<QString> &chatId = std::nullopt) const;

    // ---- The billed agent turn ----------------------------------------------------
    // Bound to the chat, right before its agent run starts: true when the
    // run may start. A halted turn never starts; a turn whose floor is set
    // was opened already.
    QCoro::Task<bool> _ensureSufficientBalanceForCursorTurn(TurnScope scope, QString chatId,
                                                            QList<AiChatContent> contents, QString projectId);
    // The balance the back end last reported for the signed-in user.
    void _applyTokenBalance(qint64 balance);
    std::optional<qint64> tokenBalance() const { return _tokenBalance; }
    // Queues on the chat's billing chain the debit of the turn's estimate
    // floor, once the turn shows billable work.
    void _enqueueBillableWorkFloorDebit(const TurnScope &scope);
    // Debits the floor the back end does not hold yet; bound to the chat.
    QCoro::Task<void> _maybeDebitEstimateFloorOnFirstWork(TurnScope scope);
    // A run's usage goes on the chat's billing chain, to be charged bound to
    // the chat once the debits before it ran; a failing charge is logged and
    // the chain goes on.
    void _enqueueCursorRunBilling(const TurnScope &scope, const std::optional<QString> &runId,
                                  const AiCursorUsage &usage);
    // The turn ends: waits for the chat's queued debits, then reconciles
    // (unless billing halted) and settles the turn's billing.
    QCoro::Task<void> _maybeFlushStreamBilling(TurnScope scope);
    // Forgets the pending billing state of a session, as
    // `TurnSession::clearPendingBilling` says.
    static void _clearPendingTurnBilling(TurnSession &turn);
    // A signed-in account that may spend: an id, not anonymous, not a guest.
    static bool accountMaySpend(const AiAssistantEnvironment &environment);
    // Charges one run's usage at the turn's rates, once per run id: in full
    // whenever the usage so far passes what was debited (the floor included).
    // Work beside the agent run (a conversation summary) comes as meta work
    // under its own note.
    QCoro::Task<void> _billCursorVertexUsage(TurnScope scope, AiCursorUsage usage, std::optional<QString> runId,
                                             TurnBillingCategory category = TurnBillingCategory::output,
                                             QString note = QStringLiteral("Orvane AI turn"));

    // Debits an amount of the scope's turn on the back end with the turn's
    // credentials. None when there is nothing to debit or nobody is signed
    // in, or when the controller went while the debit was on its way; a turn
    // on the personal key, or one finalised before, owes nothing.
    // A failure, a stop request or a short payment halts the turn.
    QCoro::Task<std::optional<UserTokenBillingResult>> _applyTurnDebit(TurnScope scope, AiTurnDebit debit);

    std::optional<qint64> _tokenBalance;

    // ---- Billed prompt optimisation ---------------------------------------------------
    // Rates are the list rates of the execution model, without fast prices.
    qint64 estimatePromptOptimizationBillingTokens(const QString &systemText, const QString &userText) const;
    std::optional<QString> insufficientTokensMessageForPromptOptimization(const QString &systemText,
                                                                          const QString &userText) const;
    QString promptOptimizationChargeSummary(const QString &systemText, const QString &userText) const;
    QString promptOptimizationCostBadge() const;
    QCoro::Task<AiBilledPromptResponse> _billedPromptOptimizationCall(QString userText, QString systemText);
    // One short agent call outside the chat's run, charged as meta work of
    // the scope's turn (the selected chat's when unbound) under `note`.
    QCoro::Task<AiMetaGenerationResult> _cursorMetaGenerateBilled(
        TurnScope scope, QString note, QString instruction, QString content,
        std::optional<QList<CursorSendImage>> images = std::nullopt);

private:
    AiModelOption _billingExecutionModel() const;
    bool _billsFastListPrices() const;
    qint64 _modelDiscountPercent() const;
    // A failed floor or usage debit halts the turn with its sentence.
    void _haltTurnAfterFailedDebit(const TurnScope &scope, const std::optional<QString> &chatId,
                                   const UserTokenBillingResult &result);
    // Ends the halted turn of the chat (else the selected one) with its
    // composer error, its billing settled and what streamed sealed when the
    // run had started.
    void _abortTurnAfterBillingHalt(const TurnScope &scope, const std::optional<QString> &chatId);
    qint64 _tokenBalanceForChecks() const;
    // The catalogue model of the turn's back-end tier, else of the selected
    // wire id, else the execution model.
    AiModelOption _turnBillingModel(const AiActiveTurnSession &turn) const;
    void _bindTurnBillingRates(TurnSession &turn, const AiModelOption &model) const;
    // True when the input, output and blended rates are all above 0.
    bool _rebindTurnBillingRates(TurnSession &turn, const AiModelOption &model) const;
    qint64 _draftContextTokens(const QString &draftText) const;
    qint64 _assumedOutputTokens(qint64 inputTokens) const;
    // The turn failed to open: halted, with its sentence in the composer.
    void _refuseTurn(const TurnScope &scope, const QString &message);
    // A rewrite's figures: list rates without fast prices, the model tokens
    // of its texts with the assumed output, and the discounted charge.
    struct PromptOptimizationEstimate {
        qint64 inputRate = 0;
        qint64 outputRate = 0;
        qint64 inputTokens = 0;
        qint64 assumedOutputTokens = 0;
        qint64 billingTokens = 0;
    };
    PromptOptimizationEstimate _promptOptimizationEstimate(const QString &systemText, const QString &userText) const;
    QCoro::Task<void> _flushStreamUsageDelta(TurnScope scope);
    // Bills a side call's usage as meta work of the bound chat's turn; the
    // sentence when that halted the turn.
    QCoro::Task<std::optional<QString>> _billMetaGenerationUsage(TurnScope scope, AiCursorUsage usage, QString note);

    // The launch fixes the turn's model and rates with the same rules.
    friend class AiAssistantLaunch;
    friend class AiAssistantSend;

    const AiContextEstimates *m_contextEstimates = nullptr;
    ControllerAiAssistant *m_controller = nullptr;
    AiAssistantCore &m_core;
    const AiAssistantChat &m_chat;
    const AiAssistantEnvironment &m_environment;
    AiTurnBillingSettlement &m_settlement;
};

} // namespace orvane
