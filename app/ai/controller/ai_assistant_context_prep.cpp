/*
 * Gives the context steps around an outgoing turn fixed answers that need no waiting: the
 * coroutines complete at once, and the lookups return empty values, zero or what the caller passed
 * in. The one path that builds something wraps the prompt text under a heading and returns it as a
 * single user message. No controller state is read or changed here.
 */
#include "app/ai/controller/ai_assistant_tools_core.h"

#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/controller_ai_assistant.h"

namespace orvane {

QCoro::Task<AiContextPlan> AiAssistantToolsCore::_prepareContextForOutgoingTurn(TurnScope scope, QString chatId,
                                                                                QString prompt)
{
    co_return co_await _prepareContextForOutgoingTurnBody(scope, chatId, prompt);
}

QCoro::Task<AiContextPlan> AiAssistantToolsCore::_prepareContextForOutgoingTurnBody(TurnScope, QString, QString)
{
    co_return AiContextPlan{};
}

QCoro::Task<void> AiAssistantToolsCore::_reconfigureContextAfterAssistantTurn(TurnScope) { co_return; }
QCoro::Task<void> AiAssistantToolsCore::_initFirebaseForComposer(TurnScope) { co_return; }
QString AiAssistantToolsCore::_projectRootForTurn(const QString &, const std::optional<QString> &) const { return {}; }
QString AiAssistantToolsCore::_agentCwdForChat(const QString &, const QString &fallbackFolder) const
{
    // The chat id plays no part; the caller's folder comes back as it is, even when empty.
    return fallbackFolder;
}
QStringList AiAssistantToolsCore::_composerContextChipPaths() const { return {}; }
QString AiAssistantToolsCore::_buildContextualUserMessage(const QString &text)
{
    // Only the ends are trimmed, so "  fix it " gives the heading line and then "fix it", while
    // blank text leaves the heading line alone.
    return QStringLiteral("## User request\n") + text.trimmed();
}
QCoro::Task<QList<AiChatContent>> AiAssistantToolsCore::_buildContents(AiContextPlan, QString text)
{
    // The plan does not shape the result: the list holds exactly one user entry, also for blank
    // text.
    co_return QList<AiChatContent>{AiChatContent::user(_buildContextualUserMessage(text))};
}
AiIdePromptContext AiAssistantToolsCore::_ideContextForPrompt() const { return {QStringLiteral("code"), {}, {}, {}}; }
QCoro::Task<void> AiAssistantToolsCore::_routeModeForTurn(TurnScope, QString, QString) { co_return; }
QCoro::Task<void> AiAssistantToolsCore::prepareContextCompactionForSend(QString) { co_return; }
QCoro::Task<void> AiAssistantToolsCore::_refreshReferenceLookupForOutgoingTurn(TurnScope, QString, QString)
{
    co_return;
}
void AiAssistantToolsCore::_invalidateContextCaches() {}
qint64 AiAssistantToolsCore::estimateOutgoingContextTokens(const QString &) const { return 0; }
qint64 AiAssistantToolsCore::_assumedOutputContextTokens(qint64) const { return 0; }

} // namespace orvane
