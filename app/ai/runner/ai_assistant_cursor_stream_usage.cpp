#include "app/ai/runner/ai_assistant_cursor_stream.h"

#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/spawn.h"

namespace orvane {

void AiAssistantCursorStream::_mergeCursorUsage(const TurnScope &scope, const AiCursorUsage &usage,
                                                const std::optional<QString> &runId)
{
    // Reasoning tokens alone are part of an output count still to come.
    if (usage.inputTokens < 1 && usage.outputTokens < 1 && usage.cacheReadTokens < 1 && usage.cacheWriteTokens < 1)
        return;
    TurnSession &turn = core()._turn(scope);
    const QString chatId = scope.chatId.isEmpty() ? turn.record().chatId : scope.chatId;
    const qint64 previousInput = turn.liveUsage().inputTokens;
    turn.noteLiveUsage(usage);
    core()._notifyUsageChip();
    const bool inputChanged = usage.inputTokens >= 1 && usage.inputTokens != previousInput;
    // A run reports its usage more than once (while it streams, with its
    // done event, again when a follow replays its log): only its first
    // report of the turn is billed.
    const bool merge = turn.mergeRunUsage(runId);
    if (!merge && !inputChanged)
        return;
    AiAssistantToolsCore &tools = m_toolsCore;
    // The chip reads the chat's usage record: a later report with a new
    // context size is shown too, but calibrates and bills nothing.
    tools._cursorUsageByChatId.insert(chatId, usage);
    if (merge)
        tools._calibrateContextEstimateFromCursorUsage(usage);
    spawn(tools._persistContextUsageForChat(chatId), QStringLiteral("ControllerAiAssistant._persistContextUsageForChat"));
    tools._scheduleUsageChipRefresh();
    if (merge)
        m_billing._enqueueCursorRunBilling(scope, runId, usage);
}

} // namespace orvane
