/*
 * Works out what an outgoing draft would cost and which rates a turn is charged at. The draft
 * becomes context tokens plus an assumed output, these become billing tokens at the input and
 * output rates, and the discounted sum is held against the balance to give a refusal sentence or
 * nothing. Rates already bound to the turn win over the catalogue's, so an estimate follows the
 * prices that turn was given. The draft checks write no state; binding rates and a changed
 * personal key do write to turn sessions. useContextEstimates must have run before a draft is
 * estimated.
 */
#include "app/ai/controller/ai_assistant_billing.h"

#include "app/ai/activity/user_token_billing_helper.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_context_estimates.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_turn_billing_settlement.h"
#include "app/ai/markup/conversation_context_helper.h"
#include "app/ai/model/ai_model_catalog.h"
#include "app/billing/ai_access_helper.h"
#include "app/core/orvane_assert.h"

#include <algorithm>
#include <cmath>

namespace orvane {

AiAssistantBilling::AiAssistantBilling(AiAssistantCore &core, const AiAssistantChat &chat,
                                       const AiAssistantEnvironment &environment, AiTurnBillingSettlement &settlement)
    : m_core(core), m_chat(chat), m_environment(environment), m_settlement(settlement)
{
}

void AiAssistantBilling::onPersonalCursorApiKeyUpdated()
{
    // A turn that ran on the removed key has no billing credentials to debit
    // with, and a billed turn now running on a new key must not charge.
    for (const auto &[chatId, session] : m_core.turnSessions()) {
        // The map may hold a chat without a session, which has nothing to forget.
        if (!session)
            continue;
        session->forgetBillingCredentials();
        session->payWithAccount();
    }
}

AiModelOption AiAssistantBilling::_billingExecutionModel() const
{
    return AiModelCatalog::resolveModel(m_chat._autoModel, m_chat._selectedModelId);
}

bool AiAssistantBilling::_billsFastListPrices() const
{
    // Max mode wins over fast mode: with both on, the answer is false and the model is not even
    // looked up.
    if (m_chat._maxMode || !m_chat._fastMode)
        return false;
    return AiModelCatalog::modelSupportsCursorFast(_billingExecutionModel());
}

qint64 AiAssistantBilling::_modelDiscountPercent() const
{
    const std::optional<UserModel> user = m_environment.signedInUser();
    if (!user)
        return 0;
    // Keeps a stored discount within 0 to 90 percent: 100 counts as 90 and -5 as 0, so a discount
    // can neither make a charge free nor raise it.
    return std::clamp<qint64>(user->aiModelDiscountPercent, 0, 90);
}

qint64 AiAssistantBilling::_tokenBalanceForChecks() const
{
    const std::optional<UserModel> user = m_environment.signedInUser();
    // Signed out counts as a balance of 0, so a draft with a positive estimate is refused unless
    // the billing check is skipped for that user.
    return user ? user->tokenBalance : 0;
}

qint64 AiAssistantBilling::_billingInputTokenPerCent() const
{
    // A missing rate and a bound rate of 0 are treated alike: both fall through to the catalogue's
    // rate for the model selected now.
    const std::optional<qint64> bound = m_core._turn(TurnScope::unbound()).record().pendingTurnInputTokenPerCent;
    if (bound.value_or(0) > 0)
        return *bound;
    return AiModelCatalog::effectiveInputTokenPerCentForModel(m_environment.billingSettings(), _billingExecutionModel(),
                                                              _billsFastListPrices());
}

qint64 AiAssistantBilling::_billingOutputTokenPerCent() const
{
    // Same rule as for the input rate, but decided separately, so one rate can come from the turn
    // and the other from the catalogue.
    const std::optional<qint64> bound = m_core._turn(TurnScope::unbound()).record().pendingTurnOutputTokenPerCent;
    if (bound.value_or(0) > 0)
        return *bound;
    return AiModelCatalog::effectiveOutputTokenPerCentForModel(m_environment.billingSettings(),
                                                               _billingExecutionModel(), _billsFastListPrices());
}

QString AiAssistantBilling::_billingCostBadge() const
{
    return AiModelCatalog::formatCostBadgeForSelection(m_chat._autoModel, m_environment.billingSettings(),
                                                       _billsFastListPrices(), m_chat._maxMode,
                                                       m_chat._selectedModelId);
}

qint64 AiAssistantBilling::_assumedOutputTokens(qint64 inputTokens) const
{
    // The pointer stays null until useContextEstimates is called; the fallback of 0 keeps it from
    // being dereferenced before that.
    ORVANE_ASSERT_OR_RETURN(m_contextEstimates, 0);
    return m_contextEstimates->_assumedOutputContextTokens(inputTokens);
}

qint64 AiAssistantBilling::_draftContextTokens(const QString &draftText) const
{
    ORVANE_ASSERT_OR_RETURN(m_contextEstimates, 0);
    return m_contextEstimates->estimateOutgoingContextTokens(draftText);
}

qint64 AiAssistantBilling::estimateRequiredBillingTokens(const QString &draftText) const
{
    const qint64 inputRate = _billingInputTokenPerCent();
    const qint64 outputRate = _billingOutputTokenPerCent();
    // Without two usable rates no price can be given. The 0 returned here makes
    // insufficientTokensMessage let the draft through.
    if (inputRate < 1 || outputRate < 1)
        return 0;
    const qint64 context = _draftContextTokens(draftText);
    const qint64 assumed = _assumedOutputTokens(context);
    const qint64 billing =
        UserTokenBillingHelper::billingTokensForVertexUsage(context, assumed, inputRate, outputRate);
    // The discount is taken last, from the billing tokens, so the context and output counts stay
    // undiscounted.
    return UserTokenBillingHelper::applyModelDiscount(billing, _modelDiscountPercent());
}

std::optional<QString> AiAssistantBilling::insufficientTokensMessage(const QString &draftText) const
{
    if (AiAccessHelper::skipsOrvaneCreditBilling(m_environment.signedInUser()))
        return std::nullopt;
    const qint64 required = estimateRequiredBillingTokens(draftText);
    const qint64 balance = _tokenBalanceForChecks();
    // A balance equal to the estimate is enough: with 500 required, 500 passes and 499 gets the
    // sentence.
    if (required <= 0 || balance >= required)
        return std::nullopt;
    // Counted again because the estimate above returns only billing tokens, while the sentence
    // also shows model tokens: a context of 1000 with an assumed output of 300 appears as about
    // 1300.
    const qint64 context = _draftContextTokens(draftText);
    const qint64 assumed = _assumedOutputTokens(context);
    return QStringLiteral("Insufficient tokens. This message needs ") +
           ConversationContextHelper::_formatGroupedNumber(required) + QStringLiteral(" tokens (~") +
           ConversationContextHelper::_formatGroupedNumber(context + assumed) + QStringLiteral(" at ") +
           _billingCostBadge() + QStringLiteral("), but you have ") +
           ConversationContextHelper::_formatGroupedNumber(balance) + QStringLiteral(".");
}

std::optional<QString> AiAssistantBilling::_cursorApiKeyForActiveTurn(const std::optional<QString> &chatId) const
{
    // Whichever session asks, only the account's current key is handed out:
    // a turn that began on a key the user has since removed gets none.
    Q_UNUSED(chatId);
    const std::optional<UserModel> user = m_environment.signedInUser();
    // A key of blanks only is trimmed to empty and counts as no key.
    const QString key = user ? user->personalCursorApiKey.value_or(QString()).trimmed() : QString();
    if (key.isEmpty())
        return std::nullopt;
    return key;
}

AiModelOption AiAssistantBilling::_turnBillingModel(const AiActiveTurnSession &turn) const
{
    // The tier kept on the turn comes first, so changing the selected model during a turn does not
    // change what that turn is billed as.
    const QString wireId = turn.pendingTurnModelTier.value_or(m_chat._resolvedFirebaseModelId());
    if (std::optional<AiModelOption> model = AiModelCatalog::findByFirebaseModelId(wireId))
        return *model;
    return _billingExecutionModel();
}

void AiAssistantBilling::_bindTurnBillingRates(TurnSession &turn, const AiModelOption &model) const
{
    // The settings and the fast flag are read once so that all five rates rest on the same basis.
    // The flag comes from the chat's present mode, not from the turn. The two cache helpers take
    // the flag before the model, unlike the other three.
    const AiBillingSettings settings = m_environment.billingSettings();
    const bool fast = _billsFastListPrices();
    AiTurnBillingRates rates;
    rates.tokenPerCent = AiModelCatalog::effectiveTokenPerCentForModel(settings, model, fast);
    rates.inputTokenPerCent = AiModelCatalog::effectiveInputTokenPerCentForModel(settings, model, fast);
    rates.outputTokenPerCent = AiModelCatalog::effectiveOutputTokenPerCentForModel(settings, model, fast);
    rates.cacheReadTokenPerCent = AiModelCatalog::effectiveCacheReadTokenPerCentForModel(settings, fast, model);
    rates.cacheWriteTokenPerCent = AiModelCatalog::effectiveCacheWriteTokenPerCentForModel(settings, fast, model);
    turn.bindBillingRates(rates);
}

bool AiAssistantBilling::_rebindTurnBillingRates(TurnSession &turn, const AiModelOption &model) const
{
    // Rates and tier are handed to the turn before the check, so they are replaced even when the
    // answer is false. The cache rates do not count towards the answer.
    _bindTurnBillingRates(turn, model);
    turn.keepBillingModelTier(model.firebaseModelId);
    return turn.record().pendingTurnInputTokenPerCent.value_or(0) > 0
        && turn.record().pendingTurnOutputTokenPerCent.value_or(0) > 0
        && turn.record().pendingTurnTokenPerCent.value_or(0) > 0;
}

} // namespace orvane
