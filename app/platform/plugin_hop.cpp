/*
 * Turns calls made on any thread into deliveries on the platform thread, for single replies, event
 * streams and query callbacks. Each delivery is packed with its arguments into a task for one of
 * two runners: replies and HoppingEventSink use the plugins runner, the post functions use the
 * store runner. Stream tasks share a PlatformEventSinkState, whose open flag and inner sink are
 * checked under its mutex when the task runs, not when it is posted.
 */
#include "app/platform/plugin_hop.h"

namespace orvane {

namespace {

// The lock is held through the call and std::mutex is not recursive. A post on the platform thread
// runs at once, so an inner sink must not feed its own stream from inside one of these calls.
void forwardIfOpen(PlatformEventSinkState &state, const std::function<void(PlatformEventSink &)> &call)
{
    std::lock_guard lock(state.mutex);
    if (state.open && state.inner)
        call(*state.inner);
}

void closeIfOpen(PlatformEventSinkState &state)
{
    std::lock_guard lock(state.mutex);
    if (state.open && state.inner) {
        state.inner->endOfStream();
        state.open = false;
    }
}

} // namespace

PlatformReply makeHoppingReply(PlatformReply reply)
{
    // Copies of the returned function share this one target, and the shared pointer keeps it alive
    // for tasks still queued.
    auto shared = std::make_shared<PlatformReply>(std::move(reply));
    return [shared](const QVariant &value) {
        PlatformTaskRunner::plugins().post([shared, value] {
            if (*shared)
                (*shared)(value);
        });
    };
}

HoppingEventSink::HoppingEventSink(std::unique_ptr<PlatformEventSink> inner)
    : m_state(std::make_shared<PlatformEventSinkState>(std::move(inner)))
{
}

HoppingEventSink::~HoppingEventSink()
{
    PlatformTaskRunner::plugins().post([state = m_state] {
        // Declared outside the lock's block so that the inner sink is destroyed after the mutex is
        // unlocked.
        std::unique_ptr<PlatformEventSink> released;
        {
            std::lock_guard lock(state->mutex);
            state->open = false;
            released = std::move(state->inner);
        }
    });
}

void HoppingEventSink::success(const QVariant &event)
{
    PlatformTaskRunner::plugins().post(
        [state = m_state, event] { forwardIfOpen(*state, [&](PlatformEventSink &sink) { sink.success(event); }); });
}

void HoppingEventSink::error(const QString &code, const QString &message, const QVariant &details)
{
    PlatformTaskRunner::plugins().post([state = m_state, code, message, details] {
        forwardIfOpen(*state, [&](PlatformEventSink &sink) { sink.error(code, message, details); });
    });
}

void HoppingEventSink::endOfStream()
{
    PlatformTaskRunner::plugins().post([state = m_state] { closeIfOpen(*state); });
}

std::unique_ptr<HoppingEventSink> makeHoppingEventSink(std::unique_ptr<PlatformEventSink> inner)
{
    return std::make_unique<HoppingEventSink>(std::move(inner));
}

void postSinkSuccess(const std::shared_ptr<PlatformEventSinkState> &state, const QVariant &value)
{
    if (!state)
        return;
    PlatformTaskRunner::store().post(
        [state, value] { forwardIfOpen(*state, [&](PlatformEventSink &sink) { sink.success(value); }); });
}

void postSinkError(const std::shared_ptr<PlatformEventSinkState> &state, const QString &code,
                   const QString &message, const QVariant &details, bool endOfStream)
{
    if (!state)
        return;
    PlatformTaskRunner::store().post([state, code, message, details, endOfStream] {
        // One lock spans both calls, so no other event can come between the error and its end of
        // stream.
        std::lock_guard lock(state->mutex);
        if (!state->open || !state->inner)
            return;
        state->inner->error(code, message, details);
        if (endOfStream) {
            state->inner->endOfStream();
            state->open = false;
        }
    });
}

void postSinkClose(const std::shared_ptr<PlatformEventSinkState> &state)
{
    if (!state)
        return;
    PlatformTaskRunner::store().post([state] { closeIfOpen(*state); });
}

void postCallbackResult(std::function<void(const QVariant &)> callback, const QVariant &result)
{
    PlatformTaskRunner::store().post([callback = std::move(callback), result] {
        if (callback)
            callback(result);
    });
}

} // namespace orvane
