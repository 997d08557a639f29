#pragma once

#include "app/ai/model/cursor_stream_event.h"
#include "app/core/clock.h"
#include "app/core/subscription.h"
#include "app/workspace/ai_cursor_stream_idle_watchdog.h"
#include "app/workspace/cursor_event_stream.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

// What one leg of an agent run holds while it streams: the pacing of its
// events for the screen and the one-shot end of the leg.
//
// A burst of agent output must not block drawing, so events are applied a
// few per drawn frame; thinking deltas, which come many a second, are merged
// over a short window first; and while the screen falls behind, the stream
// itself is paused so that only a bounded backlog builds up here.
//
// The leg is shared: the stream's handlers keep it while events may still
// come, frame callbacks and timers only look it up.
class AiCursorRunLeg : public std::enable_shared_from_this<AiCursorRunLeg> {
public:
    static constexpr qint64 kThinkingCoalesceMs = 80;
    static constexpr int kEventsPerFrame = 3;
    static constexpr qsizetype kPauseAboveQueued = 40;
    static constexpr qsizetype kResumeBelowQueued = 12;
    static constexpr qint64 kIdleLimitMs = 480000;
    static constexpr double kIdleWarnFraction = 0.6;
    static constexpr qint64 kHardCapMs = 5400000;

    // Applies one event of the leg; it may end the leg.
    using Apply = std::function<void(AiCursorRunLeg &leg, const CursorStreamEvent &event)>;

    // Frame callbacks and timers end with `context`. `apply` folds one event
    // into the turn; what it throws is logged and the drain goes on.
    AiCursorRunLeg(const QObject *context, Apply apply);
    ~AiCursorRunLeg();
    AiCursorRunLeg(const AiCursorRunLeg &) = delete;
    AiCursorRunLeg &operator=(const AiCursorRunLeg &) = delete;

    // The stream whose producer is paused and resumed with the backlog.
    void attach(CursorEventStream stream);
    // Drops the stream, and with it the handlers' hold on this leg.
    void releaseStream();

    // An event as it arrives from the stream.
    void offer(const CursorStreamEvent &event);
    void flushThinking();
    // The stream ended: the last drain completes the leg.
    void closeStream();
    // The stream failed: what waits is applied at once, in order.
    void applyAllQueued();

    // Completion happens once, whichever of its causes comes first.
    void complete();
    bool isCompleted() const { return m_completed; }
    QFuture<void> completion() const { return m_completion; }

    // The watchdog and the hard cap end with the leg; the subscription is
    // cancelled only where the leg says so.
    void stopTimers();
    void cancelSubscription();

    qsizetype queuedCount() const { return qsizetype(m_queue.size()); }
    bool isPaused() const { return m_paused; }
    bool isStreamClosed() const { return m_streamClosed; }

    // A thinking delta with text and nothing else that must reach the turn
    // on its own.
    static bool isCoalescableThinking(const CursorStreamEvent &event);
    // One thinking message for a batch of deltas; none when none has text.
    static std::optional<CursorStreamEvent> mergeThinking(const QList<CursorStreamEvent> &batch);

    // How the leg ended: neither flag means it ended detached.
    bool done = false;
    bool failed = false;
    // The turn cancelled the stream before the run ended the leg.
    bool endedByTurn = false;
    // Idle confirmations in a row that found no proof of life.
    int idleMisses = 0;
    std::unique_ptr<AiCursorStreamIdleWatchdog> watchdog;
    TimerHandle hardCap;
    Subscription subscription;

private:
    void enqueue(const CursorStreamEvent &event);
    void scheduleDrain();
    void drainSlice();
    void applyOne(const CursorStreamEvent &event);
    void setPaused(bool paused);

    const QObject *m_context;
    Apply m_apply;
    std::optional<CursorEventStream> m_stream;
    QList<CursorStreamEvent> m_thinking;
    TimerHandle m_thinkingTimer;
    std::deque<CursorStreamEvent> m_queue;
    bool m_drainScheduled = false;
    bool m_streamClosed = false;
    bool m_paused = false;
    bool m_completed = false;
    QPromise<void> m_promise;
    QFuture<void> m_completion;
};

} // namespace orvane
