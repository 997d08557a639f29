/*
 * Carries run events from a producer coroutine to a listener's callbacks through one shared sink.
 * What the producer emits is queued and flushed in order, so a pause only holds events back, while
 * a cancel drops them. listen() sets the callbacks and then starts the producer; pause(), resume()
 * and the returned subscription act on that same sink.
 */
#include "app/workspace/cursor_event_stream.h"

#include "app/core/spawn.h"

namespace orvane {

void CursorEventSink::deliver(Pending pending)
{
    if (isClosed())
        return;
    // Closes on the first end or error, so later emissions are dropped; the closing entry itself
    // is still queued and can reach the listener after a pause.
    if (pending.end || pending.error)
        m_closed = true;
    m_queue.push_back(std::move(pending));
    flush();
}

void CursorEventSink::flush()
{
    // The flags are read again for each entry because a callback may pause or cancel. The entry
    // leaves the queue before its callback runs, since a cancel clears the queue.
    while (!m_paused && !m_cancelled && !m_queue.empty()) {
        Pending next = std::move(m_queue.front());
        m_queue.pop_front();
        if (next.event && m_onEvent)
            m_onEvent(*next.event);
        else if (next.error && m_onError)
            m_onError(next.error);
        else if (next.end && m_onDone)
            m_onDone();
    }
}

void CursorEventSink::emitEvent(const CursorStreamEvent &event) { deliver(Pending{event, nullptr, false}); }

void CursorEventSink::fail(std::exception_ptr error) { deliver(Pending{std::nullopt, std::move(error), false}); }

void CursorEventSink::end() { deliver(Pending{std::nullopt, nullptr, true}); }

namespace {
struct SinkResumeAwaiter {
    std::vector<std::coroutine_handle<>> *waiters;
    bool ready;
    bool await_ready() const noexcept { return ready; }
    void await_suspend(std::coroutine_handle<> h) { waiters->push_back(h); }
    void await_resume() const noexcept {}
};
} // namespace

QCoro::Task<void> CursorEventSink::waitWhilePaused()
{
    SinkResumeAwaiter awaiter{&m_resumeWaiters, !m_paused || m_cancelled};
    co_await awaiter;
}

CursorEventStream::CursorEventStream(Producer producer) : m_producer(std::move(producer)) {}

CursorEventStream CursorEventStream::of(QList<CursorStreamEvent> events)
{
    return CursorEventStream([events](std::shared_ptr<CursorEventSink> sink) -> QCoro::Task<void> {
        for (const auto &event : events)
            sink->emitEvent(event);
        sink->end();
        co_return;
    });
}

Subscription CursorEventStream::listen(std::function<void(const CursorStreamEvent &)> onEvent,
                                       std::function<void(std::exception_ptr)> onError, std::function<void()> onDone)
{
    auto sink = m_sink;
    // The callbacks must be in place before the spawn: a producer such as the one from of() emits
    // everything before listen() returns.
    sink->m_onEvent = std::move(onEvent);
    sink->m_onError = std::move(onError);
    sink->m_onDone = std::move(onDone);
    if (m_producer) {
        // The producer runs once; a second listen() finds m_producer empty and only replaces the
        // callbacks.
        auto producer = std::make_shared<Producer>(std::move(m_producer));
        m_producer = nullptr;
        sink->m_producerKeepAlive = producer;
        spawn((*producer)(sink), QStringLiteral("CursorEventStream"));
    }
    std::weak_ptr<CursorEventSink> weak = sink;
    return Subscription([weak] {
        if (auto s = weak.lock()) {
            s->m_cancelled = true;
            s->m_queue.clear();
            s->m_cancelSignal->cancel();
            // A paused producer wakes to find itself cancelled and stops.
            auto waiters = std::exchange(s->m_resumeWaiters, {});
            for (auto h : waiters)
                h.resume();
        }
    });
}

void CursorEventStream::pause() { m_sink->m_paused = true; }

void CursorEventStream::resume()
{
    m_sink->m_paused = false;
    m_sink->flush();
    // Swapped out first, because a woken producer may wait again and add itself to m_resumeWaiters
    // during the loop.
    auto waiters = std::exchange(m_sink->m_resumeWaiters, {});
    for (auto h : waiters)
        h.resume();
}

} // namespace orvane
