#pragma once

#include <QDateTime>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <functional>
#include <memory>

namespace orvane {

namespace detail {
struct TimerState {
    bool active = true;
    int tick = 0;
    std::function<void()> stop; // set by the clock that owns the timer
};
} // namespace detail

// A running one-shot or periodic timer. Dropping the handle leaves the timer
// running; cancel() stops it. A default handle is inactive.
class TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<detail::TimerState> state) : m_state(std::move(state)) {}

    void cancel();
    bool isActive() const { return m_state && m_state->active; }
    // Number of times a periodic timer has fired so far.
    int tick() const { return m_state ? m_state->tick : 0; }

private:
    std::shared_ptr<detail::TimerState> m_state;
};

// Every rule of the system that involves time reads it here, so tests can
// install a fake and advance virtual time.
class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds since the epoch (device clock).
    virtual qint64 nowMs() const = 0;
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC); }

    // `context`, when given, drops the callback once the object is gone.
    virtual TimerHandle singleShot(qint64 ms, const QObject *context, std::function<void()> fn) = 0;
    // The callback receives the handle, whose tick() counts the firings.
    virtual TimerHandle periodic(qint64 ms, const QObject *context,
                                 std::function<void(const TimerHandle &)> fn) = 0;

    TimerHandle singleShot(qint64 ms, std::function<void()> fn) { return singleShot(ms, nullptr, std::move(fn)); }

    static Clock &instance();
    // Not owned; nullptr restores the real clock.
    static void install(Clock *clock);

    // co_await Clock::delay(ms): resumes after ms of this clock's time.
    static QCoro::Task<void> delay(qint64 ms);
    // The same for a wait that belongs to `owner` (alive when it is given):
    // the owner's destruction cancels the timer and resumes the waiter at
    // once, and an owner already gone does not wait at all. The waiter checks
    // that its owner is alive before it touches it again.
    static QCoro::Task<void> delay(qint64 ms, QPointer<const QObject> owner);
};

class RealClock final : public Clock {
public:
    qint64 nowMs() const override;
    using Clock::singleShot;
    TimerHandle singleShot(qint64 ms, const QObject *context, std::function<void()> fn) override;
    TimerHandle periodic(qint64 ms, const QObject *context,
                         std::function<void(const TimerHandle &)> fn) override;
};

} // namespace orvane
