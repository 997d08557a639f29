/*
 * Resolves the project root, prompt text and IDE context for a turn, mostly by handing the
 * controller's state to AiTurnContextSources. It also drops the shared context caches and starts
 * the follow-up work after an assistant turn. Dropping the caches leads to a debounced usage chip
 * refresh, and the snapshot stored by that refresh is what the billing estimate later reads.
 */
#include "app/ai/controller/ai_assistant_tools_core.h"

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/controller/ai_outgoing_context_estimate.h"

namespace orvane {
namespace {

QString contextSourceTrimmed(const std::optional<QString> &text) { return text.value_or(QString()).trimmed(); }

} // namespace

QCoro::Task<void> AiAssistantToolsCore::_reconfigureContextAfterAssistantTurn(TurnScope scope)
{
    // The chat bound to the scope wins. A missing or empty id falls back to the selected chat, and
    // with neither the run gets an empty id.
    std::optional<QString> chatId = m_core._resolvedBoundChatId(scope);
    if (!chatId || chatId->isEmpty())
        chatId = m_chat._selectedChatId;
    QCoro::Task<void> reconfigure = AiContextAfterReply::run(m_core._turn(scope), _contextCaches, m_afterReplySteps,
                                                             chatId.value_or(QString()), m_alive);
    co_await std::move(reconfigure);
}

// ---- Context sources -------------------------------------------------------------------

QString AiAssistantToolsCore::_projectRootForTurn(const QString &chatId, const std::optional<QString> &projectId) const
{
    // The lookup may give no session for this chat. Its root and project id are then passed as
    // missing, which leaves the composer root and the projectId argument as candidates.
    const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chatId);
    return AiTurnContextSources::projectRoot(session ? session->record().projectRoot : std::nullopt,
                                             session ? session->record().projectId : std::nullopt,
                                             m_core._composerProjectRoot(), projectId);
}

QString AiAssistantToolsCore::_agentCwdForChat(const QString &chatId, const QString &fallbackFolder) const
{
    return AiTurnContextSources::agentCwd(_projectRootForTurn(chatId), fallbackFolder);
}

QString AiAssistantToolsCore::_buildContextualUserMessage(const QString &text)
{
    return AiTurnContextSources::contextualUserMessage(text);
}

QCoro::Task<QList<AiChatContent>> AiAssistantToolsCore::_buildContents(AiContextPlan, QString text)
{
    co_return AiTurnContextSources::contents(text);
}

AiIdePromptContext AiAssistantToolsCore::_ideContextForPrompt() const
{
    return AiTurnContextSources::ideContext(m_environment.ide());
}

QString AiAssistantToolsCore::_referenceLookupRoot() const
{
    // The codebase index root goes first and the composer's project root is the fallback. Both are
    // trimmed, so a root of blanks counts as none.
    const QString indexRoot = contextSourceTrimmed(m_environment.codebaseIndexRoot());
    if (!indexRoot.isEmpty())
        return indexRoot;
    return contextSourceTrimmed(m_core._composerProjectRoot());
}

void AiAssistantToolsCore::_invalidateContextCaches()
{
    // The caches go before the refresh is scheduled, so the delayed report is not built from the
    // old entries.
    _contextCaches.drop(m_core._turn(TurnScope::unbound()).record().isStreaming);
    // A hydrating transcript refreshes the chip once it is painted.
    if (!m_transcript._transcriptHydrating)
        _scheduleUsageChipRefresh(false);
}

// ---- Estimates for billing ----------------------------------------------------------------

qint64 AiAssistantToolsCore::estimateOutgoingContextTokens(const QString &prompt) const
{
    // Starts from the sent tokens of the last stored snapshot instead of building a report, so the
    // result is as recent as the last chip refresh. An idle chip contributes 0.
    return AiOutgoingContextEstimate::tokens(_usageChipSnapshot.sentTokens,
                                             ConversationContextHelper::instance().estimateTokens(prompt));
}

qint64 AiAssistantToolsCore::_assumedOutputContextTokens(qint64 inputTokens) const
{
    return AiOutgoingContextEstimate::assumedOutputTokens(
        inputTokens, m_environment.billingSettings().assumedOutputRatioPercent);
}

} // namespace orvane
