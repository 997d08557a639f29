#include "app/ai/runner/ai_assistant_cursor_stream.h"

#include "app/ai/activity/ai_cursor_harness_policy.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/markup/ai_chat_recap_sanitize_helper.h"
#include "app/ai/markup/ai_cursor_what_changed_helper.h"

#include <algorithm>

namespace orvane {

namespace {

const QString &continuationSummaryLegMessage()
{
    static const QString message = QStringLiteral(
        "The project changes already landed. Do not edit files. Write a complete `### User-facing summary` in full "
        "sentences: what changed, what the user can do or see now, and anything still missing. Never stop "
        "mid-sentence or mid-word.");
    return message;
}

bool continuationThinkingOpen(const std::optional<ParsedAiChatDisplay> &display)
{
    if (!display)
        return false;
    if (display->isThinkingOpen)
        return true;
    return std::any_of(display->timeline.cbegin(), display->timeline.cend(), [](const AiChatTimelineItemPtr &item) {
        const AiChatTimelineThinking *thinking = item->as<AiChatTimelineThinking>();
        return thinking && thinking->isOpen;
    });
}

} // namespace

AiAgentMode AiAssistantCursorStream::_effectiveModeForTurn(const TurnScope &scope) const
{
    return core()._turn(scope).record().effectiveAgentModeForTurn.value_or(m_toolsCore._turnAgentMode);
}

std::optional<QString> AiAssistantCursorStream::_deliveryContinuationMessage(const TurnScope &scope,
                                                                             const QList<AiChatContent> &contents)
{
    const QString chatId = scope.chatId;
    TurnSession &turn = core()._turn(scope);
    turn.materializeWholeStreamingLegText();
    AiChatDisplayParseOptions options;
    options.includeDeliveryFallback = false;
    options.isStreaming = false;
    options.projectTypeId = core()._selectedProjectTypeId();
    const ParsedAiChatDisplay parsed = AiChatDisplayHelper::parse(turn.record().streamingLegText, options);
    const bool changed = !m_controller.editedFilePathsForChat(chatId).isEmpty() || !turn.lastTouches().isEmpty();
    const bool notAQuestion =
        !turn.record().activeTurnPlan || turn.record().activeTurnPlan->intent != AiTurnIntent::question;
    const bool thinkingOpen = continuationThinkingOpen(turn.streamDisplay());
    // The agent asked the user something: that is the turn's answer.
    if (!parsed.questions.isEmpty())
        return std::nullopt;
    const QString summary = parsed.summaryText.trimmed();
    const bool weakSummary = summary.isEmpty() || AiCursorWhatChangedHelper::isSyntheticFallback(summary)
        || AiChatRecapSanitizeHelper::looksTruncated(summary);
    if (changed) {
        if (!weakSummary)
            return std::nullopt;
        return continuationSummaryLegMessage();
    }
    if (!notAQuestion || (summary.isEmpty() && !turn.record().sawToolCall && !thinkingOpen))
        return std::nullopt;
    QString request = turn.record().activeTurnPlan ? turn.record().activeTurnPlan->goal.trimmed() : QString();
    if (request.isEmpty())
        request = _extractUserRequestBody(_extractLatestUserPrompt(contents));
    return AiCursorHarnessPolicy::deliveryContinuationMessage(request);
}

QCoro::Task<bool> AiAssistantCursorStream::_runDeliveryContinuationsIfNeeded(TurnScope scope,
                                                                             QList<AiChatContent> contents,
                                                                             QString modelId, QString projectId,
                                                                             QString projectRoot)
{
    const AiAgentMode mode = _effectiveModeForTurn(scope);
    if (mode == AiAgentMode::ask || mode == AiAgentMode::plan || !AiCursorModeContract::forEffectiveMode(mode).editsProject)
        co_return false;
    const QString chatId = scope.chatId;
    do {
        if (core()._isUserAbortedTurn(chatId))
            co_return true;
        if (core()._turnOrNull(chatId))
            _foldCursorCloseIntoLeg(scope);
        const qint64 sent = core()._turn(scope).record().deliveryRetryCount;
        // At most one follow-up leg per turn, whatever allowance is left.
        if (sent >= 1 || AiCursorHarnessPolicy::remainingContinuations(static_cast<int>(sent)) < 1)
            co_return false;
        const std::optional<QString> message = _deliveryContinuationMessage(scope, contents);
        if (!message)
            co_return false;

        TurnSession &turn = core()._turn(scope);
        turn.countDeliveryRetry();
        m_streamDisplay._patchStreamDisplayForTurnPhase(scope, QStringLiteral("Continuing\u2026"));
        core()._notifyUi();
        QString root = m_toolsCore._projectRootForTurn(chatId, projectId);
        if (root.trimmed().isEmpty())
            root = projectRoot;
        const std::optional<AiCursorTurnModelParams> params = turn.record().cursorTurnModelParams;
        // The leg is a run of its own: under the first run's key a gateway
        // that honours keys would hand back that run and the leg would never
        // happen. It starts afresh, under a retry key.
        _freshSendChatIds.insert(chatId);
        const AiRunnerOwner owner = _owner();
        QCoro::Task<void> leg = _runCursorAgentSend(scope, true, *message, modelId, projectId, root, params);
        co_await std::move(leg);
        if (owner.gone())
            co_return true;
        // A leg that stopped before its start must not leave the next turn a fresh start.
        _freshSendChatIds.remove(chatId);
        QCoro::Task<bool> transport = _abortTurnOnCursorStreamTransportFailure(scope, projectId);
        const bool handled = co_await std::move(transport);
        if (owner.gone() || handled)
            co_return true;
    } while (core()._composerError(scope).value_or(QString()).trimmed().isEmpty());
    co_return false;
}

} // namespace orvane
