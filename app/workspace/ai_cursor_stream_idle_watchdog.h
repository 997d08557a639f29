#pragma once

#include "app/core/clock.h"
#include "app/workspace/cursor_stream_event.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>

namespace orvane {

// Watches one streaming send: warns once when no progress came for a part of
// the idle limit, and when the whole limit passes asks its owner to confirm
// that the run or its transport is dead before it fires. An unconfirmed idle
// period starts a new one.
class AiCursorStreamIdleWatchdog {
public:
    using Confirmation = std::function<QCoro::Task<bool>()>;

    AiCursorStreamIdleWatchdog(qint64 idleLimitMs, double warnFraction, std::function<void()> onIdle,
                               Confirmation confirm, std::function<void()> onWarn = {},
                               std::function<bool()> suppressWarn = {});
    ~AiCursorStreamIdleWatchdog();
    AiCursorStreamIdleWatchdog(const AiCursorStreamIdleWatchdog &) = delete;
    AiCursorStreamIdleWatchdog &operator=(const AiCursorStreamIdleWatchdog &) = delete;

    void noteEvent();
    void cancel();

    bool fired() const { return m_state->fired; }
    bool warned() const { return m_state->warned; }
    qint64 warnDelayMs() const;

    static bool eventCountsAsProgress(const CursorStreamEvent &event);
    static bool confirmErrorIsDeadTransport(const std::exception_ptr &error);
    static bool isLifecycleHeartbeatStatus(const QString &status);

private:
    struct State {
        qint64 idleLimitMs = 0;
        double warnFraction = 0.6;
        std::function<void()> onIdle;
        Confirmation confirm;
        std::function<void()> onWarn;
        std::function<bool()> suppressWarn;
        TimerHandle idleTimer;
        TimerHandle warnTimer;
        bool fired = false;
        bool warned = false;
        bool cancelled = false;
        quint64 generation = 0;
    };

    static void _restartTimers(const std::shared_ptr<State> &state);
    static void _fireWarn(const std::shared_ptr<State> &state);
    static void _fire(const std::shared_ptr<State> &state);
    static QCoro::Task<void> _confirmThenFire(std::shared_ptr<State> state, quint64 generation);
    static void _markFired(const std::shared_ptr<State> &state);

    // Shared with timers and a confirmation that may outlive the watchdog.
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace orvane
