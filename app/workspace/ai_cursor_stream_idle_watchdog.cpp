/*
 * Runs two one-shot timers for a streaming send, one for the warning and one for the idle limit.
 * The constructor starts neither; the first noteEvent does, and later calls start them again. When
 * the idle timer runs out, _fire spawns a confirmation, whose answer either ends the watch through
 * _markFired or starts a fresh idle period. Timers and confirmation work on the shared State,
 * where the generation number tells a waiting confirmation that the stream has moved on.
 */
#include "app/workspace/ai_cursor_stream_idle_watchdog.h"

#include "app/ai/activity/ai_cursor_turn_phase_helper.h"

#include "app/core/errors.h"
#include "app/core/spawn.h"

#include <cmath>

namespace orvane {

AiCursorStreamIdleWatchdog::AiCursorStreamIdleWatchdog(qint64 idleLimitMs, double warnFraction,
                                                       std::function<void()> onIdle, Confirmation confirm,
                                                       std::function<void()> onWarn, std::function<bool()> suppressWarn)
{
    m_state->idleLimitMs = idleLimitMs;
    m_state->warnFraction = warnFraction;
    m_state->onIdle = std::move(onIdle);
    m_state->confirm = std::move(confirm);
    m_state->onWarn = std::move(onWarn);
    m_state->suppressWarn = std::move(suppressWarn);
}

AiCursorStreamIdleWatchdog::~AiCursorStreamIdleWatchdog() { cancel(); }

// Uses the same clamp and rounding as _restartTimers, so the two must change together. A limit of
// 60000 with a fraction of 1.5 counts as 0.9 and gives 54000.
qint64 AiCursorStreamIdleWatchdog::warnDelayMs() const
{
    const double fraction = std::clamp(m_state->warnFraction, 0.3, 0.9);
    return qint64(std::llround(fraction * double(m_state->idleLimitMs)));
}

// Revives a cancelled watch, but not one that has fired. Raising the generation voids a
// confirmation still in flight.
void AiCursorStreamIdleWatchdog::noteEvent()
{
    if (m_state->fired)
        return;
    ++m_state->generation;
    m_state->cancelled = false;
    m_state->warned = false;
    _restartTimers(m_state);
}

void AiCursorStreamIdleWatchdog::cancel()
{
    ++m_state->generation;
    m_state->cancelled = true;
    m_state->idleTimer.cancel();
    m_state->warnTimer.cancel();
}

void AiCursorStreamIdleWatchdog::_restartTimers(const std::shared_ptr<State> &state)
{
    state->idleTimer.cancel();
    state->warnTimer.cancel();
    const double fraction = std::clamp(state->warnFraction, 0.3, 0.9);
    const qint64 warnDelay = qint64(std::llround(fraction * double(state->idleLimitMs)));
    // Weak, so that a pending timer callback does not keep State alive after the watchdog is gone.
    std::weak_ptr<State> weak = state;
    // Rounding can push the warning up to a very small limit: 1 with 0.6 rounds to 1, and no
    // warning timer starts.
    if (warnDelay < state->idleLimitMs) {
        state->warnTimer = Clock::instance().singleShot(warnDelay, [weak] {
            if (auto s = weak.lock())
                _fireWarn(s);
        });
    }
    state->idleTimer = Clock::instance().singleShot(state->idleLimitMs, [weak] {
        if (auto s = weak.lock())
            _fire(s);
    });
}

void AiCursorStreamIdleWatchdog::_fireWarn(const std::shared_ptr<State> &state)
{
    if (state->fired || state->warned || state->cancelled)
        return;
    // A suppressed warning leaves warned false and is not tried again until the timers restart.
    if (state->suppressWarn && state->suppressWarn())
        return;
    state->warned = true;
    if (state->onWarn)
        state->onWarn();
}

void AiCursorStreamIdleWatchdog::_fire(const std::shared_ptr<State> &state)
{
    if (state->fired || state->cancelled)
        return;
    spawn(_confirmThenFire(state, state->generation), QStringLiteral("AiCursorStreamIdleWatchdog"));
}

// Takes the state by value, so it lives across the co_await even if the watchdog is destroyed
// meanwhile. Without a confirm callback the idle period counts as dead.
QCoro::Task<void> AiCursorStreamIdleWatchdog::_confirmThenFire(std::shared_ptr<State> state, quint64 generation)
{
    bool dead = false;
    try {
        dead = state->confirm ? co_await state->confirm() : true;
    } catch (...) {
        dead = confirmErrorIsDeadTransport(std::current_exception());
    }
    // An event or a cancel during the await makes the answer stale, so it is dropped.
    if (state->fired || state->cancelled || state->generation != generation)
        co_return;
    if (dead) {
        _markFired(state);
        co_return;
    }
    state->warned = false;
    _restartTimers(state);
}

void AiCursorStreamIdleWatchdog::_markFired(const std::shared_ptr<State> &state)
{
    if (state->fired || state->cancelled)
        return;
    // Set before onIdle runs, so a noteEvent made from the callback does not restart the timers.
    state->fired = true;
    state->idleTimer.cancel();
    state->warnTimer.cancel();
    if (state->onIdle)
        state->onIdle();
}

bool AiCursorStreamIdleWatchdog::isLifecycleHeartbeatStatus(const QString &status)
{
    return AiCursorTurnPhaseHelper::isLifecycleHeartbeatStatus(status);
}

bool AiCursorStreamIdleWatchdog::eventCountsAsProgress(const CursorStreamEvent &event)
{
    switch (event.kind) {
    case CursorStreamEventKind::agent:
        return false;
    case CursorStreamEventKind::run:
    case CursorStreamEventKind::done:
    case CursorStreamEventKind::error:
        return true;
    case CursorStreamEventKind::message:
        break;
    }
    const QString type = event.messageType.value_or(QString());
    static const QStringList progressTypes{QStringLiteral("assistant"),          QStringLiteral("thinking"),
                                           QStringLiteral("tool_call"),          QStringLiteral("shell_output_delta"),
                                           QStringLiteral("task"),               QStringLiteral("token_delta")};
    if (progressTypes.contains(type))
        return true;
    if (type == QLatin1String("status")) {
        // Heartbeats are turned down before the text is looked at; other statuses count when their
        // text is not blank.
        if (isLifecycleHeartbeatStatus(event.status.value_or(QString())))
            return false;
        return !event.text.value_or(QString()).trimmed().isEmpty();
    }
    return false;
}

// Another kind of error from the confirmation yields false, so the watch begins a new idle period
// instead of firing.
bool AiCursorStreamIdleWatchdog::confirmErrorIsDeadTransport(const std::exception_ptr &error)
{
    const QString text = errorText(error).toLower();
    for (const char *marker : {"handshakeexception", "certificate_verify_failed", "workspace_gateway_unreachable",
                               "tlsv1", "tls alert", "ssl routines"}) {
        if (text.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

} // namespace orvane
