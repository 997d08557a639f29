#pragma once

#include "app/core/clock.h"

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>

namespace orvane::test {

// Virtual time: nothing fires until the test advances the clock; timers then
// fire in due order (ties in creation order) with now() set to their due time.
// Installs itself on construction and restores the real clock on destruction.
class FakeClock final : public Clock {
public:
    explicit FakeClock(qint64 startMs = 1767225600000); // 2026-01-01T00:00:00Z
    ~FakeClock() override;

    qint64 nowMs() const override { return m_now; }
    using Clock::singleShot;
    TimerHandle singleShot(qint64 ms, const QObject *context, std::function<void()> fn) override;
    TimerHandle periodic(qint64 ms, const QObject *context,
                         std::function<void(const TimerHandle &)> fn) override;

    // Moves time forward by ms, firing every timer that falls due on the way,
    // and lets posted events (QFuture continuations, queued signals) run
    // after each firing.
    void advance(qint64 ms);
    // Sets the device clock without firing timers (skew tests).
    void setNowMs(qint64 ms) { m_now = ms; }
    int pendingTimers() const;
    // Due time of the earliest pending timer, relative to now; -1 when none.
    qint64 nextDueIn() const;

private:
    struct Entry {
        std::shared_ptr<detail::TimerState> state;
        qint64 interval;
        bool repeat;
        bool hasContext;
        QPointer<const QObject> context;
        std::function<void(const TimerHandle &)> fn;
    };
    TimerHandle add(qint64 ms, const QObject *context, bool repeat,
                    std::function<void(const TimerHandle &)> fn);

    qint64 m_now;
    std::uint64_t m_seq = 0;
    std::map<std::pair<qint64, std::uint64_t>, Entry> m_timers;
};

// Lets queued events and deferred deletes run.
void processEvents(int rounds = 3);

} // namespace orvane::test
