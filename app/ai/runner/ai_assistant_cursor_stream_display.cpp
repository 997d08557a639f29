/*
 * Keeps the chat display moving while a turn streams, without redrawing for each chunk. Arriving
 * text goes into the turn's session; thinking tips and the process log are then patched through
 * two separate throttles, each with its own last-patch time and timer on that session. An update
 * past its interval is drawn at once, an earlier one arms a timer, and updates that come while the
 * timer is pending are covered by it. When a tip patch finds stream markers that need a merge, it
 * hands over to the process log path. The token estimate and the billed one-off call stand apart
 * from this flow.
 */
#include "app/ai/runner/ai_assistant_cursor_stream.h"

#include "app/ai/activity/ai_cursor_turn_phase_helper.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_turn_binding.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/controller/ai_turn_file_baselines.h"
#include "app/ai/markup/ai_stream_activity_seal_helper.h"
#include "app/ai/markup/ai_stream_display_fast_path.h"
#include "app/ai/markup/ai_stream_display_refresh_decision.h"
#include "app/ai/markup/conversation_context_helper.h"
#include "app/ai/runner/ai_assistant_turn_start_display.h"
#include "app/core/clock.h"
#include "app/core/errors.h"

#include <algorithm>

namespace orvane {
namespace {

// Shortest gap between two thinking tip patches of one session; the process log below has a longer
// gap of its own.
constexpr qint64 kThinkingTipIntervalMs = 280;
constexpr qint64 kProcessLogIntervalMs = 500;

// What is left of `intervalMs` after `elapsedMs`, never less than 1 ms nor
// more than the interval (a clock set back waits the whole interval).
qint64 throttleWaitMs(qint64 intervalMs, qint64 elapsedMs)
{
    // With a 280 ms interval, 100 ms elapsed leaves 180 ms. An elapsed time of -50 would give 330
    // and is cut to 280.
    return std::clamp(intervalMs - elapsedMs, qint64(1), intervalMs);
}

// A throttle's one-shot timer for the chat's session. It may outlive the
// runner (replaced) and the session (the turn ended, or the chat started a
// new one): either way the display it would patch is no longer shown, so it
// does nothing.
TimerHandle armPatchTimer(AiAssistantCore &core, const std::shared_ptr<bool> &runnerAlive, const QString &chatId,
                          const std::shared_ptr<TurnSession> &session, qint64 delayMs,
                          std::function<void(TurnSession &)> patch)
{
    // Weak references, so that a pending timer keeps neither the runner nor a finished session
    // alive.
    const std::weak_ptr<bool> alive = runnerAlive;
    const std::weak_ptr<TurnSession> armedFor = session;
    return Clock::instance().singleShot(
        delayMs, core.timerContext(), [&core, alive, armedFor, chatId, patch = std::move(patch)] {
            const std::shared_ptr<TurnSession> held = armedFor.lock();
            // The session is compared by identity, not by chat id: a new turn in the same chat has
            // the same id but must not get the old turn's patch. The runner is checked too,
            // because the patch callbacks capture its raw pointer.
            if (alive.expired() || !held || core._turnOrNull(chatId) != held)
                return;
            patch(*held);
        });
}

} // namespace

// ---- Leg buffer ---------------------------------------------------------------------------

void AiAssistantCursorStream::_appendStreamingLegChunk(const TurnScope &scope, const QString &text)
{
    core()._turn(scope).apply(TurnTextAppended{text, TurnTextKind::reply, std::nullopt});
}

// ---- Throttled patches ------------------------------------------------------------------

void AiAssistantCursorStream::_scheduleThinkingTipPatch(const QString &chatId)
{
    const std::shared_ptr<TurnSession> session = core()._ensureTurn(chatId);
    if (!session)
        return;
    // Shared by the immediate path and the timer, so both record the patch time and the next
    // interval counts from whichever ran last.
    const auto patchNow = [this, chatId](TurnSession &turn) {
        turn.noteThinkingTipPatched(Clock::instance().nowMs());
        _applyThinkingTipPatch(chatId);
    };
    const qint64 elapsed = Clock::instance().nowMs() - session->lastThinkingTipPatchAt();
    // After a clock set back the elapsed time is negative, so this test fails and the update goes
    // to the timer.
    if (elapsed >= kThinkingTipIntervalMs) {
        patchNow(*session);
        return;
    }
    // The pending timer covers this update too.
    if (session->thinkingTipPatchTimer().isActive())
        return;
    session->armThinkingTipPatch(armPatchTimer(core(), m_alive, chatId, session,
                                               throttleWaitMs(kThinkingTipIntervalMs, elapsed), patchNow));
}

void AiAssistantCursorStream::_applyThinkingTipPatch(const QString &chatId)
{
    if (chatId.isEmpty())
        return;
    // Filled in by the callback through a reference and read after it, so the callback has to run
    // before _runWithTurnSync returns. It stays false when the turn no longer streams.
    bool needsMerge = false;
    core()._runWithTurnSync(chatId, [this, &needsMerge](const TurnScope &scope) {
        TurnSession &turn = core()._turn(scope);
        // A turn that stopped streaming keeps the display its end left.
        if (!turn.record().isStreaming)
            return;
        needsMerge = turn.record().streamMarkersNeedMerge(turn.streamDisplay() ? &*turn.streamDisplay() : nullptr);
        // Without an open thinking fence there is no live tip to draw, and a pending merge is left
        // to the process log patch below.
        if (needsMerge || !turn.record().thinkingFenceOpen)
            return;
        // The fence is opened but not closed, since the thinking is still arriving. The text is
        // read here, not when the timer was armed, so one delayed patch shows all that came in
        // meanwhile.
        const QString tip = QStringLiteral("\n```orvane-thinking\n") + turn.record().liveThinkingText;
        // A turn with no display yet starts from an empty one.
        const ParsedAiChatDisplay next = AiStreamDisplayFastPath::applyLiveTip(
            turn.streamDisplay() ? *turn.streamDisplay() : ParsedAiChatDisplay::empty(true), tip);
        turn.replaceStreamDisplay(next);
        m_streamDisplay._commitStreamDisplayIfChanged(scope, next);
    });
    // The tip cannot draw the blocks the stream announced; the process log can.
    if (needsMerge)
        _scheduleLiveProcessLogPatch(chatId);
}

void AiAssistantCursorStream::_scheduleLiveProcessLogPatch(const QString &chatId)
{
    const std::shared_ptr<TurnSession> session = core()._ensureTurn(chatId);
    if (!session)
        return;
    const qint64 elapsed = Clock::instance().nowMs() - session->lastProcessLogPatchAt();
    if (elapsed >= kProcessLogIntervalMs) {
        // The flush records the patch time itself, so it is not noted here.
        _flushLiveProcessLogPatch(chatId);
        return;
    }
    if (session->processLogPatchTimer().isActive())
        return;
    session->armProcessLogPatch(armPatchTimer(core(), m_alive, chatId, session,
                                              throttleWaitMs(kProcessLogIntervalMs, elapsed),
                                              [this, chatId](TurnSession &) { _flushLiveProcessLogPatch(chatId); }));
}

void AiAssistantCursorStream::_flushLiveProcessLogPatch(const QString &chatId)
{
    // Looks the turn up without creating one: a chat whose turn has ended has nothing to patch.
    const std::shared_ptr<TurnSession> session = core()._turnOrNull(chatId);
    if (!session)
        return;
    session->noteProcessLogPatched(Clock::instance().nowMs());
    core()._runWithTurnSync(chatId,
                            [this](const TurnScope &scope) { m_startDisplay->patchLiveProcessLogDisplay(scope); });
}

// ---- Process log, phase and preparation -----------------------------------------------


bool AiAssistantCursorStream::_shouldPreservePlaceholderStreamDisplay(const TurnScope &scope) const
{
    const TurnSession &turn = core()._turn(scope);
    // The decision gets a null pointer when nothing has been displayed yet, so it must cope with
    // that.
    return AiStreamDisplayRefreshDecision::shouldPreserveCachedDisplay(
        turn.streamDisplay() ? &*turn.streamDisplay() : nullptr, turn.record().cachedStreamingStatusLabel,
        turn.record().currentStreamText, turn.record().cursorOrchestrationDisplayActive);
}

// ---- Token estimate and billed one-off call ---------------------------------------------

qint64 AiAssistantCursorStream::_estimateContentsTokens(const QList<AiChatContent> &contents)
{
    QString text;
    for (const AiChatContent &content : contents) {
        text += content.text();
        // The newline keeps the last word of one content from running into the first of the next.
        text += QLatin1Char('\n');
    }
    return ConversationContextHelper::instance().estimateTokens(text);
}

QCoro::Task<QString> AiAssistantCursorStream::_billedMetaAiCall(TurnScope scope, QString label, QString userPrompt,
                                                                QString systemPrompt, QList<CursorSendImage> images)
{
    // No images is passed on as an absent list, not as an empty one.
    std::optional<QList<CursorSendImage>> sent;
    if (!images.isEmpty())
        sent = std::move(images);
    // The system prompt goes before the user prompt here, the reverse of this method's own
    // parameters. Both are strings, so a swap would still compile.
    QCoro::Task<AiMetaGenerationResult> generating =
        m_billing._cursorMetaGenerateBilled(scope, label, systemPrompt, userPrompt, std::move(sent));
    const AiMetaGenerationResult result = co_await std::move(generating);
    // An answer whose charge failed is not handed out as if it were paid.
    if (result.billingError)
        throw OrvaneError(*result.billingError);
    // A result with neither billing error nor text comes back as an empty string, which callers
    // cannot tell from an empty answer.
    co_return result.text.value_or(QString());
}

} // namespace orvane
