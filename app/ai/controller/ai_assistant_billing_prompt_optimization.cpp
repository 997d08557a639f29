/*
 * Prices a prompt rewrite before it runs, makes the short agent call behind it and charges the
 * call to a chat's turn. The estimates use list rates without fast prices and feed the refusal
 * sentence and the charge summary alike, so both show the same figures. The call itself runs
 * outside the chat's own run; once it gives text, rates are bound to the chosen chat's turn and
 * the usage is billed there as meta work. Whether that charge failed is read from the turn's halt
 * flag and composer error. After each wait, the alive flag or the use of locals alone keeps a
 * destroyed controller from being touched.
 */
#include "app/ai/activity/ai_cursor_mode_contract.h"
#include "app/ai/activity/user_token_billing_helper.h"
#include "app/ai/composer/prompt_regeneration_helper.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_project_files.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/conversation_context_helper.h"
#include "app/ai/model/ai_composer_mention_formatter.h"
#include "app/ai/model/ai_cursor_turn_model_params.h"
#include "app/ai/model/ai_model_catalog.h"
#include "app/billing/ai_access_helper.h"
#include "app/core/errors.h"
#include "app/workspace/cursor_agent_service.h"
#include "app/workspace/cursor_meta_generate_service.h"

namespace orvane {
namespace {

const QString kBilledOptimizeSignIn = QStringLiteral("Sign in to use Orvane AI.");
const QString kOptimizeNote = QStringLiteral("Orvane AI — prompt optimization");

QString optimizeGrouped(qint64 count) { return ConversationContextHelper::_formatGroupedNumber(count); }

qint64 optimizeTokens(const QString &text) { return ConversationContextHelper::instance().estimateTokens(text); }

// Text of blanks only becomes none, and other text comes back trimmed: " hi " gives "hi". Callers
// can thus test for a value instead of for emptiness.
std::optional<QString> optimizeNonEmpty(const std::optional<QString> &text)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

bool AiAssistantBilling::accountMaySpend(const AiAssistantEnvironment &environment)
{
    if (environment.signedInUserId().isEmpty())
        return false;
    // A missing user record or missing provider data is refused just like an anonymous account; a
    // non-empty user id alone is not enough.
    const std::optional<UserModel> user = environment.signedInUser();
    if (!user || !user->userProvider || user->userProvider->isAnonymous)
        return false;
    return user->provider != QLatin1String("guest");
}

// ---- Estimates and texts of a rewrite ----------------------------------------------------

AiAssistantBilling::PromptOptimizationEstimate
AiAssistantBilling::_promptOptimizationEstimate(const QString &systemText, const QString &userText) const
{
    const AiBillingSettings settings = m_environment.billingSettings();
    const AiModelOption model = _billingExecutionModel();
    PromptOptimizationEstimate estimate;
    // The false leaves fast prices out even while the chat is in fast mode, so this estimate can
    // differ from that of an ordinary draft.
    estimate.inputRate = AiModelCatalog::effectiveInputTokenPerCentForModel(settings, model, false);
    estimate.outputRate = AiModelCatalog::effectiveOutputTokenPerCentForModel(settings, model, false);
    // Both texts are sent to the model, so both count as input: 700 tokens of draft and 200 of
    // instruction give 900.
    estimate.inputTokens = optimizeTokens(userText) + optimizeTokens(systemText);
    estimate.assumedOutputTokens = _assumedOutputTokens(estimate.inputTokens);
    // Billing tokens stay 0 when a rate is missing. The refusal check then lets the rewrite
    // through, and the summary leaves out its estimate.
    if (estimate.inputRate >= 1 && estimate.outputRate >= 1) {
        estimate.billingTokens = UserTokenBillingHelper::applyModelDiscount(
            UserTokenBillingHelper::billingTokensForVertexUsage(estimate.inputTokens, estimate.assumedOutputTokens,
                                                                estimate.inputRate, estimate.outputRate),
            _modelDiscountPercent());
    }
    return estimate;
}

qint64 AiAssistantBilling::estimatePromptOptimizationBillingTokens(const QString &systemText,
                                                                  const QString &userText) const
{
    return _promptOptimizationEstimate(systemText, userText).billingTokens;
}

QString AiAssistantBilling::promptOptimizationCostBadge() const
{
    // Built from the cost multiplier for the execution model, not from the selection as
    // _billingCostBadge does, so neither fast nor max mode alters it.
    return AiModelCatalog::formatCostMultiplier(AiModelCatalog::costMultiplierFor(
        _billingExecutionModel(), m_environment.billingSettings().assumedOutputRatioPercent));
}

std::optional<QString> AiAssistantBilling::insufficientTokensMessageForPromptOptimization(
    const QString &systemText, const QString &userText) const
{
    if (AiAccessHelper::skipsOrvaneCreditBilling(m_environment.signedInUser()))
        return std::nullopt;
    const PromptOptimizationEstimate estimate = _promptOptimizationEstimate(systemText, userText);
    if (estimate.inputRate <= 0 || estimate.outputRate <= 0)
        return std::nullopt;
    const qint64 balance = _tokenBalanceForChecks();
    // A balance that exactly equals the estimate is enough, as for an ordinary draft.
    if (estimate.billingTokens <= 0 || balance >= estimate.billingTokens)
        return std::nullopt;
    return QStringLiteral("Insufficient tokens. Prompt optimization needs ") + optimizeGrouped(estimate.billingTokens) +
           QStringLiteral(" tokens (~") + optimizeGrouped(estimate.inputTokens + estimate.assumedOutputTokens) +
           QStringLiteral(" at ") + promptOptimizationCostBadge() + QStringLiteral("), but you have ") +
           optimizeGrouped(balance) + QStringLiteral(".");
}

QString AiAssistantBilling::promptOptimizationChargeSummary(const QString &systemText, const QString &userText) const
{
    if (AiAccessHelper::skipsOrvaneCreditBilling(m_environment.signedInUser()))
        return QStringLiteral("This rewrite uses your personal API key. Orvane tokens are not charged.");
    const PromptOptimizationEstimate estimate = _promptOptimizationEstimate(systemText, userText);
    const QString balance = optimizeGrouped(_tokenBalanceForChecks());
    // With no estimate to show, the sentence gives only the balance and says what the charge is
    // based on.
    if (estimate.billingTokens < 1) {
        return QStringLiteral("Orvane AI will charge tokens from your balance (") + balance +
               QStringLiteral(" remaining) based on input and output usage.");
    }
    // The first figure is the discounted charge, the one after the tilde the undiscounted model
    // tokens: 900 in and 100 assumed out show as about 1000 whatever the charge is.
    return QStringLiteral("Orvane AI will rewrite your draft and charge tokens from your balance. You have ") +
           balance + QStringLiteral(" tokens. Estimated charge: up to ") + optimizeGrouped(estimate.billingTokens) +
           QStringLiteral(" tokens (~") + optimizeGrouped(estimate.inputTokens + estimate.assumedOutputTokens) +
           QStringLiteral(" at ") + promptOptimizationCostBadge() + QStringLiteral(").");
}

// ---- Billed calls ------------------------------------------------------------------------------

QCoro::Task<AiBilledPromptResponse> AiAssistantBilling::_billedPromptOptimizationCall(QString userText,
                                                                                      QString systemText)
{
    // The system text goes in as the instruction and the user's draft as the content, the reverse
    // of this method's own parameter order. The unbound scope leaves the choice of the chat to
    // charge to the callee.
    QCoro::Task<AiMetaGenerationResult> generating =
        _cursorMetaGenerateBilled(TurnScope::unbound(), kOptimizeNote, systemText, userText);
    const AiMetaGenerationResult result = co_await std::move(generating);
    // A billing error drops the text, even if the agent did answer, so the caller gets either a
    // sentence or a response.
    if (result.billingError)
        co_return AiBilledPromptResponse{result.billingError, QString()};
    // No text and no error gives an empty response, which stands for no answer.
    co_return AiBilledPromptResponse{std::nullopt, result.text.value_or(QString())};
}

QCoro::Task<AiMetaGenerationResult> AiAssistantBilling::_cursorMetaGenerateBilled(
    TurnScope scope, QString note, QString instruction, QString content, std::optional<QList<CursorSendImage>> images)
{
    // The agent works in the project folder, so a missing or blank root ends the call before
    // anything is sent. The sentence uses the billing error field, although nothing was charged.
    const QString root = m_core._composerProjectRoot().value_or(QString()).trimmed();
    if (root.isEmpty())
        co_return AiMetaGenerationResult{QStringLiteral("Project folder is not ready on disk."), std::nullopt};
    const AiModelOption model = _billingExecutionModel();
    const AiCursorTurnModelParams params = AiCursorTurnModelParamsResolver::resolve(
        m_chat._fastMode, m_chat._maxMode, model.firebaseModelId, m_chat._modelEffort, m_chat._thinkingEnabled);
    // This reference is used only before the first wait; the token is copied out of it. A turn on
    // the personal key sends no run token.
    const AiActiveTurnSession &turn = m_core._turn(scope).record();
    const std::optional<QString> runToken = turn.usesPersonalAgentKey ? std::nullopt : turn.runToken;
    const std::optional<QString> apiKey = _cursorApiKeyForActiveTurn(scope.chatId);
    // The controller is needed for the agent mode below. Without it the result is empty, with
    // neither text nor error.
    if (!m_controller)
        co_return AiMetaGenerationResult{};
    const QString mode =
        AiCursorModeContract::forEffectiveMode(m_controller->toolsCore()._effectiveAgentModeForTurn(scope)).wireMode;

    // The controller's agent service carries the call, as it carries the
    // chat's runs.
    CursorAgentService &service = m_core.agentService();
    // The generator is a local of this coroutine, so it and its callbacks stay in place while the
    // call is awaited.
    CursorMetaGenerateService generator(
        [&service](CursorTurnRequest request) { return service.sendTurn(std::move(request)); },
        [&service](QString runId) { return service.cancelRun(std::move(runId)); });
    // Empty parameters are passed as none rather than as an empty set.
    std::optional<AiCursorTurnModelParams> sentParams;
    if (!params.isEmpty())
        sentParams = params;
    // The flag is copied before the wait because m_core cannot be asked for it once the controller
    // is gone.
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    QCoro::Task<CursorMetaGenerateResult> generating = generator.generate(
        mode, model.firebaseModelId, root, instruction, sentParams, content, apiKey, images, runToken);
    const CursorMetaGenerateResult generated = co_await std::move(generating);
    // Nobody is left to show the text or to be charged for it.
    if (!*alive)
        co_return AiMetaGenerationResult{};

    const std::optional<QString> text = optimizeNonEmpty(generated.text);
    // A blank answer ends here, before any rate is bound, and is not charged.
    if (!text)
        co_return AiMetaGenerationResult{};
    // The model is the one chosen before the call, while settings and fast flag are read as they
    // stand after it. If either rate is missing, the text is returned without a charge.
    const AiBillingSettings settings = m_environment.billingSettings();
    const bool fast = _billsFastListPrices();
    if (AiModelCatalog::effectiveInputTokenPerCentForModel(settings, model, fast) <= 0 ||
        AiModelCatalog::effectiveOutputTokenPerCentForModel(settings, model, fast) <= 0)
        co_return AiMetaGenerationResult{std::nullopt, text};

    // The charge lands on the bound chat's turn, else the selected chat's,
    // else the streaming one's.
    std::optional<QString> chatId = optimizeNonEmpty(m_core._resolvedBoundChatId(scope));
    if (!chatId)
        chatId = optimizeNonEmpty(m_chat.selectedChatId());
    if (!chatId)
        chatId = optimizeNonEmpty(m_core._streamingChatId(scope));
    // The rates go on the same turn that is charged further down, because usage is billed at its
    // turn's rates. With no chat found, they go on the scope's turn and no charge follows.
    TurnSession &rated = chatId ? *m_core._ensureTurn(*chatId) : m_core._turn(scope);
    _bindTurnBillingRates(rated, model);

    if (!accountMaySpend(m_environment))
        co_return AiMetaGenerationResult{kBilledOptimizeSignIn, text};
    AiCursorUsage usage;
    // One count above 0 is enough to take the reported usage as it is, even if only cache reads
    // were reported. Four zeros are treated like no report.
    if (generated.usage && (generated.usage->inputTokens > 0 || generated.usage->outputTokens > 0 ||
                            generated.usage->cacheReadTokens > 0 || generated.usage->cacheWriteTokens > 0)) {
        usage = AiCursorUsage::fromVertexUsage(*generated.usage);
    } else {
        // Nothing reported: the request and the answer are charged as counted here.
        usage.inputTokens = optimizeTokens(content) + optimizeTokens(instruction);
        usage.outputTokens = optimizeTokens(*text);
        // When the local count also finds nothing on either side, there is nothing to bill.
        if (usage.inputTokens < 1 && usage.outputTokens < 1)
            co_return AiMetaGenerationResult{std::nullopt, text};
    }
    // The charge needs both an open project and a chat; if either is missing, the text is returned
    // without one.
    if (!m_environment.openProjectId() || !chatId)
        co_return AiMetaGenerationResult{std::nullopt, text};
    // Runs the charge bound to the chat, so that selecting another chat meanwhile does not move
    // it. Usage and note are captured by value for the same wait.
    QCoro::Task<std::optional<QString>> charging = m_core._runWithTurn<std::optional<QString>>(
        *chatId, [this, usage, note](TurnScope bound) { return _billMetaGenerationUsage(bound, usage, note); });
    const std::optional<QString> halted = co_await std::move(charging);
    // Only locals are used after the wait, so no alive check is needed. The text is returned even
    // if the charge halted the turn.
    co_return AiMetaGenerationResult{halted, text};
}

QCoro::Task<std::optional<QString>> AiAssistantBilling::_billMetaGenerationUsage(TurnScope scope, AiCursorUsage usage,
                                                                                 QString note)
{
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    // A side call has no run id to pass, and the meta category keeps its charge apart from the
    // turn's output.
    QCoro::Task<void> billing = _billCursorVertexUsage(scope, usage, std::nullopt, TurnBillingCategory::meta, note);
    co_await std::move(billing);
    // The billing task returns no value, so the halt flag is the only sign of a failed charge. The
    // alive flag must be tested first: the short circuit keeps m_core from being read after
    // destruction.
    if (!*alive || !m_core._streamBillingHalted(scope))
        co_return std::nullopt;
    // The sentence set with the halt is preferred; the general one below covers a halt that left
    // the composer error blank.
    const std::optional<QString> error = optimizeNonEmpty(m_core._composerError(scope));
    co_return error.value_or(QStringLiteral("Could not charge tokens for this AI request."));
}

} // namespace orvane
