/*
 * Runs timers on virtual time, kept in a map sorted by due time and then by creation number, so
 * the first entry is always the next to fire. Each handle shares a state object with its entry,
 * and the state's stop function removes the entry from the map.
 */
#include "tests/support/fake_clock.h"

#include "app/core/guarded_zone.h"

#include <QCoreApplication>

namespace orvane::test {

void processEvents(int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

FakeClock::FakeClock(qint64 startMs) : m_now(startMs) { Clock::install(this); }

FakeClock::~FakeClock()
{
    Clock::install(nullptr);
    // Handles may outlive the clock; clearing the stop function keeps them from reaching into a
    // destroyed map.
    for (auto &[key, entry] : m_timers)
        entry.state->stop = nullptr;
}

TimerHandle FakeClock::add(qint64 ms, const QObject *context, bool repeat,
                           std::function<void(const TimerHandle &)> fn)
{
    auto state = std::make_shared<detail::TimerState>();
    const auto key = std::make_pair(m_now + std::max<qint64>(ms, 0), ++m_seq);
    state->stop = [this, key] { m_timers.erase(key); };
    // A repeating interval is at least 1 ms, since a zero interval would stay due forever and
    // advance() would never return.
    m_timers.emplace(key, Entry{state, std::max<qint64>(ms, repeat ? 1 : 0), repeat, context != nullptr,
                                QPointer<const QObject>(context), std::move(fn)});
    return TimerHandle(state);
}

TimerHandle FakeClock::singleShot(qint64 ms, const QObject *context, std::function<void()> fn)
{
    return add(ms, context, false, [fn = std::move(fn)](const TimerHandle &) { fn(); });
}

TimerHandle FakeClock::periodic(qint64 ms, const QObject *context,
                                std::function<void(const TimerHandle &)> fn)
{
    return add(ms, context, true, std::move(fn));
}

void FakeClock::advance(qint64 ms)
{
    const qint64 target = m_now + ms;
    processEvents(1);
    while (!m_timers.empty() && m_timers.begin()->first.first <= target) {
        auto node = m_timers.extract(m_timers.begin());
        Entry entry = std::move(node.mapped());
        // setNowMs may have moved the clock past this due time; time must not run backwards.
        m_now = std::max(m_now, node.key().first);
        if (!entry.state->active)
            continue;
        // The context object was destroyed after the timer was set, so the callback may refer to
        // dead data and is dropped.
        if (entry.hasContext && !entry.context) {
            entry.state->active = false;
            continue;
        }
        ++entry.state->tick;
        if (entry.repeat) {
            // The next run is queued before the callback so that the callback can stop it through
            // its handle. With an interval of 100, a timer fired at 500 is next due at 600.
            const auto key = std::make_pair(m_now + entry.interval, ++m_seq);
            entry.state->stop = [this, key] { m_timers.erase(key); };
            m_timers.emplace(key, entry);
        } else {
            entry.state->active = false;
            entry.state->stop = nullptr;
        }
        TimerHandle handle(entry.state);
        GuardedZone::guard([&] { entry.fn(handle); }, QStringLiteral("timer"));
        processEvents(2);
    }
    m_now = target;
    processEvents(1);
}

int FakeClock::pendingTimers() const { return int(m_timers.size()); }

qint64 FakeClock::nextDueIn() const
{
    if (m_timers.empty())
        return -1;
    return m_timers.begin()->first.first - m_now;
}

} // namespace orvane::test
