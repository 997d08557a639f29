/*
 * Carries stream events to the apply callback at the pace of drawn frames. offer puts thinking
 * deltas into a batch and other events into the queue, flushing the batch first so that order
 * holds. drainSlice takes a few queued events per frame, resumes a paused stream once the backlog
 * has shrunk, and completes the leg when the stream is closed and the queue empty. The leg must be
 * owned by a shared_ptr, because its callbacks and drains obtain their hold from it.
 */
#include "app/ai/runner/ai_cursor_run_leg.h"

#include "app/ai/controller/ai_assistant_core.h"
#include "app/core/after_frame.h"
#include "app/core/errors.h"
#include "app/core/log.h"

#include <QStringList>

#include <algorithm>

namespace orvane {

AiCursorRunLeg::AiCursorRunLeg(const QObject *context, Apply apply) : m_context(context), m_apply(std::move(apply))
{
    m_promise.start();
    m_completion = m_promise.future();
}

AiCursorRunLeg::~AiCursorRunLeg()
{
    m_thinkingTimer.cancel();
    stopTimers();
    // A QPromise destroyed unfinished cancels its future; finishing it lets those waiting see a
    // normal end.
    if (!m_completed)
        m_promise.finish();
}

void AiCursorRunLeg::attach(CursorEventStream stream) { m_stream = std::move(stream); }

void AiCursorRunLeg::releaseStream() { m_stream.reset(); }

// Events with usage or a balance are left out because mergeThinking does not carry those fields
// over.
bool AiCursorRunLeg::isCoalescableThinking(const CursorStreamEvent &event)
{
    return event.kind == CursorStreamEventKind::message
        && event.messageType.value_or(QString()) == QLatin1String("thinking")
        && !event.text.value_or(QString()).trimmed().isEmpty() && !event.usage && !event.balanceAfter;
}

std::optional<CursorStreamEvent> AiCursorRunLeg::mergeThinking(const QList<CursorStreamEvent> &batch)
{
    if (batch.isEmpty())
        return std::nullopt;
    QStringList texts;
    qint64 longest = 0;
    qint64 newest = 0;
    for (const CursorStreamEvent &delta : batch) {
        const QString text = delta.text.value_or(QString()).trimmed();
        if (!text.isEmpty())
            texts.append(text);
        // Durations are not summed: the longest one stands for the batch. "Reading" with 200 ms
        // and number 5, then "the file" with 450 ms and number 6, give "Reading the file" with 450
        // ms and number 6.
        longest = std::max(longest, delta.thinkingDurationMs.value_or(0));
        newest = std::max(newest, delta.seq.value_or(0));
    }
    if (texts.isEmpty())
        return std::nullopt;
    const CursorStreamEvent &last = batch.last();
    CursorStreamEvent merged = CursorStreamEvent::make(CursorStreamEventKind::message);
    merged.messageType = QStringLiteral("thinking");
    merged.text = texts.join(QLatin1Char(' '));
    if (longest >= 1)
        merged.thinkingDurationMs = longest;
    // Unnumbered deltas leave the number the stream gave the last one.
    if (newest >= 1)
        merged.seq = newest;
    else
        merged.seq = last.seq;
    merged.runId = last.runId;
    merged.agentId = last.agentId;
    return merged;
}

void AiCursorRunLeg::offer(const CursorStreamEvent &event)
{
    if (isCoalescableThinking(event)) {
        m_thinking.append(event);
        // The first delta of a batch starts the window and later ones do not extend it, so a
        // steady flow of deltas cannot hold the text back.
        if (!m_thinkingTimer.isActive()) {
            const std::weak_ptr<AiCursorRunLeg> weak = weak_from_this();
            m_thinkingTimer = Clock::instance().singleShot(kThinkingCoalesceMs, m_context, [weak] {
                if (const std::shared_ptr<AiCursorRunLeg> leg = weak.lock())
                    leg->flushThinking();
            });
        }
        return;
    }
    // Whatever comes after the deltas must not overtake them.
    flushThinking();
    enqueue(event);
}

void AiCursorRunLeg::flushThinking()
{
    // An event arriving early can cause this flush; a timer left running would then cut the next
    // batch short.
    m_thinkingTimer.cancel();
    if (m_thinking.isEmpty())
        return;
    const QList<CursorStreamEvent> batch = std::exchange(m_thinking, {});
    if (const std::optional<CursorStreamEvent> merged = mergeThinking(batch))
        enqueue(*merged);
}

void AiCursorRunLeg::enqueue(const CursorStreamEvent &event)
{
    m_queue.push_back(event);
    // The 41st waiting event pauses the stream, and drainSlice resumes it at 11 or fewer. The gap
    // keeps it from switching at nearly each event.
    if (qsizetype(m_queue.size()) > kPauseAboveQueued && !m_paused)
        setPaused(true);
    if (!m_drainScheduled)
        scheduleDrain();
}

void AiCursorRunLeg::scheduleDrain()
{
    m_drainScheduled = true;
    const std::weak_ptr<AiCursorRunLeg> weak = weak_from_this();
    AfterFrame::scheduleNextFrame(m_context, [weak] {
        if (const std::shared_ptr<AiCursorRunLeg> leg = weak.lock())
            leg->drainSlice();
    });
}

void AiCursorRunLeg::drainSlice()
{
    // An apply may drop the last handler's hold on the leg.
    const std::shared_ptr<AiCursorRunLeg> self = shared_from_this();
    m_drainScheduled = false;
    for (int i = 0; i < kEventsPerFrame && !m_queue.empty(); ++i) {
        const CursorStreamEvent next = std::move(m_queue.front());
        // Taken off the queue before it is applied, so an apply that calls back into the leg does
        // not meet the same event again.
        m_queue.pop_front();
        applyOne(next);
    }
    // Resuming delivers what the producer held back, which may schedule
    // the next slice itself.
    if (!m_streamClosed && qsizetype(m_queue.size()) < kResumeBelowQueued && m_paused)
        setPaused(false);
    if (!m_queue.empty()) {
        if (!m_drainScheduled)
            scheduleDrain();
    } else if (m_streamClosed) {
        complete();
    }
}

void AiCursorRunLeg::applyAllQueued()
{
    const std::shared_ptr<AiCursorRunLeg> self = shared_from_this();
    // Waiting thinking text joins the end of the queue before the loop empties it. A frame
    // callback scheduled earlier may still run; with nothing queued it applies nothing.
    flushThinking();
    while (!m_queue.empty()) {
        const CursorStreamEvent next = std::move(m_queue.front());
        m_queue.pop_front();
        applyOne(next);
    }
    m_drainScheduled = false;
}

void AiCursorRunLeg::applyOne(const CursorStreamEvent &event)
{
    try {
        m_apply(*this, event);
    } catch (...) {
        // One bad event must not stall the rest of the run.
        AiAssistantCore::logFailure(QStringLiteral("_runCursorAgentSend chunk"),
                                    errorWithStack(errorText(std::current_exception())));
    }
}

void AiCursorRunLeg::closeStream()
{
    m_streamClosed = true;
    // If events still wait, completion is left to a later drainSlice that finds the queue empty.
    if (m_queue.empty())
        complete();
}

void AiCursorRunLeg::complete()
{
    if (m_completed)
        return;
    // Set before finishing, since a continuation may run inside finish and call back here.
    m_completed = true;
    m_promise.finish();
}

void AiCursorRunLeg::stopTimers()
{
    if (watchdog)
        watchdog->cancel();
    hardCap.cancel();
}

void AiCursorRunLeg::cancelSubscription()
{
    subscription.cancel();
    // Comes last, because dropping the stream can also drop a hold on this leg.
    releaseStream();
}

void AiCursorRunLeg::setPaused(bool paused)
{
    // Recorded before the stream is told: resuming can deliver through offer at once, and enqueue
    // must see the leg as running to be able to pause it again.
    m_paused = paused;
    if (!m_stream)
        return;
    // Resuming delivers at once, and the stream's end may release it here:
    // the call works on its own copy.
    CursorEventStream stream = *m_stream;
    if (paused)
        stream.pause();
    else
        stream.resume();
}

} // namespace orvane
