#pragma once

#include "app/core/cancel_signal.h"
#include "app/core/subscription.h"
#include "app/workspace/cursor_stream_event.h"

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace orvane {

// The producer's side of a run-event stream: what it emits reaches the
// listener unless the listener cancelled; while paused, events wait.
class CursorEventSink {
public:
    bool isCancelled() const { return m_cancelled; }
    bool isClosed() const { return m_closed || m_cancelled; }
    // Fires when the listener cancels: the producer closes its requests in
    // flight with it instead of waiting for their answers.
    const std::shared_ptr<CancelSignal> &cancelSignal() const { return m_cancelSignal; }
    void emitEvent(const CursorStreamEvent &event);
    void fail(std::exception_ptr error);
    void end();
    // Resumes at once unless paused.
    QCoro::Task<void> waitWhilePaused();

private:
    friend class CursorEventStream;
    struct Pending {
        std::optional<CursorStreamEvent> event;
        std::exception_ptr error;
        bool end = false;
    };
    void deliver(Pending pending);
    void flush();

    std::function<void(const CursorStreamEvent &)> m_onEvent;
    std::function<void(std::exception_ptr)> m_onError;
    std::function<void()> m_onDone;
    bool m_cancelled = false;
    bool m_closed = false;
    bool m_paused = false;
    std::shared_ptr<CancelSignal> m_cancelSignal = std::make_shared<CancelSignal>();
    std::deque<Pending> m_queue;
    std::vector<std::coroutine_handle<>> m_resumeWaiters;
    // The producer's captures live as long as the producer runs.
    std::shared_ptr<void> m_producerKeepAlive;
};

// A stream of run events in the house form: listen() starts it and returns
// the subscription; cancelling that stops the producer at once. The turn
// runner can also pause and resume it.
class CursorEventStream {
public:
    using Producer = std::function<QCoro::Task<void>(std::shared_ptr<CursorEventSink>)>;

    explicit CursorEventStream(Producer producer);
    // A stream that emits these events and ends.
    static CursorEventStream of(QList<CursorStreamEvent> events);

    Subscription listen(std::function<void(const CursorStreamEvent &)> onEvent,
                        std::function<void(std::exception_ptr)> onError = {}, std::function<void()> onDone = {});
    void pause();
    void resume();

private:
    Producer m_producer;
    std::shared_ptr<CursorEventSink> m_sink = std::make_shared<CursorEventSink>();
};

} // namespace orvane
