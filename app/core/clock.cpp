/*
 * Supplies the current time and timers from Qt, and lets coroutines sleep on whichever clock is
 * installed. A delay suspends its coroutine and asks Clock::instance() for a one-shot timer whose
 * callback resumes it. Real timers come from startQtTimer, where the QTimer, its callback and the
 * TimerHandle copies share one TimerState. Its active flag decides whether a timeout still reaches
 * the callback, and its stop function lets a handle end a timer it does not own.
 */
#include "app/core/clock.h"

#include "app/core/context_bound_resume.h"
#include "app/core/guarded_zone.h"

#include <QTimer>

#include <limits>

namespace orvane {

namespace detail {
struct ClockDelayAwaiter {
    qint64 ms;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        Clock::instance().singleShot(ms, nullptr, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

struct OwnedClockDelayAwaiter {
    qint64 ms;
    QPointer<const QObject> owner;
    // An owner already gone skips the suspension, so await_suspend always has a live object to
    // connect to.
    bool await_ready() const noexcept { return !owner; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // The owner's end drops the timer's callback: the waiter is resumed
        // by the end itself, and the timer does not outlive it.
        auto timer = std::make_shared<TimerHandle>();
        // The abandon callback is made before the timer exists, so both share a handle that is
        // filled in just below.
        const std::shared_ptr<ContextBoundResume> bound =
            ContextBoundResume::start(handle, owner.data(), [timer] { timer->cancel(); });
        *timer = Clock::instance().singleShot(ms, owner.data(), [bound] { bound->resume(); });
    }
    void await_resume() const noexcept {}
};

} // namespace detail

void TimerHandle::cancel()
{
    if (!m_state || !m_state->active)
        return;
    m_state->active = false;
    if (m_state->stop) {
        auto stop = std::move(m_state->stop);
        m_state->stop = nullptr;
        stop();
    }
}

namespace {

Clock *&installedClock()
{
    static Clock *clock = nullptr;
    return clock;
}

TimerHandle startQtTimer(qint64 ms, const QObject *context, bool repeat,
                         std::function<void(const TimerHandle &)> fn)
{
    auto state = std::make_shared<detail::TimerState>();
    TimerHandle handle(state);
    auto *timer = new QTimer();
    timer->setSingleShot(!repeat);
    timer->setTimerType(ms < 2000 ? Qt::PreciseTimer : Qt::CoarseTimer);
    // A negative delay becomes 0, and one above 2147483647 ms (about 24.8 days) is held at that
    // limit.
    timer->setInterval(int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
    QPointer<QTimer> guardTimer(timer);
    state->stop = [guardTimer] {
        if (guardTimer)
            guardTimer->deleteLater();
    };
    // A null ctx alone cannot tell a context that has died from one that was never given.
    const bool hasContext = context != nullptr;
    QPointer<const QObject> ctx(context);
    // A timer whose context is gone would only wait to cancel itself: it
    // goes with its context.
    if (context) {
        QObject::connect(const_cast<QObject *>(context), &QObject::destroyed, [guardTimer] {
            if (guardTimer)
                delete guardTimer.data();
        });
    }
    // The connection holds the state for as long as the timer exists, so a
    // dropped handle leaves the timer running.
    QObject::connect(timer, &QTimer::timeout, timer, [state, hasContext, ctx, repeat, fn, timer] {
        // cancel() only schedules the QTimer's deletion, so a timeout can still arrive before
        // that; the flag drops it.
        if (!state->active)
            return;
        if (hasContext && !ctx) {
            TimerHandle(state).cancel();
            return;
        }
        ++state->tick;
        if (!repeat) {
            // Cleared before the callback runs: inside it a one-shot handle already reads
            // inactive, and cancelling it does nothing.
            state->active = false;
            state->stop = nullptr;
            timer->deleteLater();
        }
        TimerHandle current(state);
        GuardedZone::guard([&] { fn(current); }, QStringLiteral("timer"));
    });
    timer->start();
    return handle;
}

} // namespace

Clock &Clock::instance()
{
    static RealClock real;
    Clock *installed = installedClock();
    // Looked up on each call, so install() takes effect at the next one, while timers already
    // started on the real clock run on.
    return installed ? *installed : real;
}

void Clock::install(Clock *clock) { installedClock() = clock; }

QCoro::Task<void> Clock::delay(qint64 ms)
{
    co_await detail::ClockDelayAwaiter{ms};
}

QCoro::Task<void> Clock::delay(qint64 ms, QPointer<const QObject> owner)
{
    detail::OwnedClockDelayAwaiter waiting{ms, owner};
    co_await waiting;
}

qint64 RealClock::nowMs() const { return QDateTime::currentMSecsSinceEpoch(); }

TimerHandle RealClock::singleShot(qint64 ms, const QObject *context, std::function<void()> fn)
{
    return startQtTimer(ms, context, false, [fn = std::move(fn)](const TimerHandle &) { fn(); });
}

TimerHandle RealClock::periodic(qint64 ms, const QObject *context,
                                std::function<void(const TimerHandle &)> fn)
{
    return startQtTimer(ms, context, true, std::move(fn));
}

} // namespace orvane
