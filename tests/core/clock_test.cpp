/*
 * Drives timers and coroutine waits with a virtual clock, so that time passes only when a test
 * advances it. The first tests cover the clock itself: firing order, cancelling and contexts that
 * go away. The others start small coroutines that wait on Clock::delay(), hand them to a time
 * limit or a group, and inspect the observed outcome after each step. Several tests advance beyond
 * the last check, so that tasks given up at a limit still finish while the clock exists.
 */
#include "app/core/async.h"
#include "app/core/clock.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"

#include <QObject>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace orvane;
using namespace orvane::test;

TEST(FakeClockTest, TimersFireInDueOrderWithVirtualTime)
{
    FakeClock clock;
    const qint64 start = clock.nowMs();
    std::vector<std::pair<QString, qint64>> fired;
    clock.singleShot(300, [&] { fired.push_back({"b", clock.nowMs() - start}); });
    clock.singleShot(100, [&] { fired.push_back({"a", clock.nowMs() - start}); });
    clock.singleShot(300, [&] { fired.push_back({"c", clock.nowMs() - start}); });
    auto cancelled = clock.singleShot(200, [&] { fired.push_back({"x", 0}); });
    cancelled.cancel();

    // Passes 200, where the cancelled timer was due, and stops short of 300. The callback of "a"
    // still sees 100, not 250: during an advance the time read is the due time of the timer that
    // fires.
    clock.advance(250);
    ASSERT_EQ(fired.size(), 1u);
    // Reaches exactly 300, which is enough to fire. Timers due at the same moment run in the order
    // they were set, "b" before "c".
    clock.advance(50);
    std::vector<std::pair<QString, qint64>> expected{{"a", 100}, {"b", 300}, {"c", 300}};
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(clock.nowMs() - start, 300);
}

TEST(FakeClockTest, PeriodicCountsTicksAndStopsOnCancel)
{
    FakeClock clock;
    int calls = 0;
    clock.periodic(1000, nullptr, [&](const TimerHandle &h) {
        ++calls;
        // Ticks count from 1, so the third call cancels from inside its own callback. The advance
        // has room for ten calls; the remaining seven must not come.
        if (h.tick() == 3)
            const_cast<TimerHandle &>(h).cancel();
    });
    clock.advance(10000);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(FakeClockTest, ContextGoneDropsCallback)
{
    FakeClock clock;
    bool fired = false;
    auto *ctx = new QObject;
    clock.singleShot(10, ctx, [&] { fired = true; });
    // Deleted before the timer is due at 10, so the advance to 20 would run the callback if the
    // timer ignored its context.
    delete ctx;
    clock.advance(20);
    EXPECT_FALSE(fired);
}

namespace {
QCoro::Task<int> delayedValue(int value, qint64 ms)
{
    co_await Clock::delay(ms);
    co_return value;
}
} // namespace

TEST(AsyncTest, DelayResumesOnlyWhenClockAdvances)
{
    FakeClock clock;
    auto result = observe(delayedValue(7, 400));
    clock.advance(399);
    EXPECT_FALSE(result->done);
    clock.advance(1);
    ASSERT_TRUE(result->done);
    EXPECT_EQ(*result->value, 7);
}

TEST(AsyncTest, WithTimeoutFailsAfterLimitAndPassesFastResults)
{
    FakeClock clock;
    // The slow task needs 6000 against a limit of 5000, the fast one 100, so a single advance
    // settles both. The slow task itself goes on until 6000, which the last advance passes.
    auto slow = observe(withTimeout(delayedValue(1, 6000), 5000));
    auto fast = observe(withTimeout(delayedValue(2, 100), 5000));
    clock.advance(5000);
    ASSERT_TRUE(fast->done);
    EXPECT_EQ(*fast->value, 2);
    ASSERT_TRUE(slow->done);
    ASSERT_TRUE(slow->error);
    EXPECT_TRUE(isErrorKind(slow->error, OrvaneError::Kind::Timeout));
    EXPECT_TRUE(errorText(slow->error).startsWith("TimeoutException"));
    clock.advance(2000); // the late result is dropped without harm
}

namespace {
// Counts the end of the frame of the coroutine that holds it.
struct FrameEndCounter {
    int *ends;
    ~FrameEndCounter() { ++*ends; }
};

QCoro::Task<void> ownedWait(qint64 ms, QPointer<const QObject> owner, std::vector<qint64> *resumedAt, int *frameEnds)
{
    // Its destructor runs however the coroutine ends. Together with resumedAt this tells a resumed
    // wait from a frame that was destroyed while suspended, which would count an end but note no
    // time.
    const FrameEndCounter counter{frameEnds};
    const qint64 start = Clock::instance().nowMs();
    QCoro::Task<void> waiting = Clock::delay(ms, owner);
    co_await std::move(waiting);
    resumedAt->push_back(Clock::instance().nowMs() - start);
}
} // namespace

// A wait that belongs to an owner ends with it: its coroutine is resumed,
// once, and its timer is gone, so nothing is left suspended without the owner.
TEST(AsyncTest, AWaitOfAnOwnerEndsAtTheLatestWithTheOwner)
{
    struct Row {
        const char *name;
        // When the owner goes, from the start of the wait; none: it stays.
        std::optional<qint64> ownerGoneAt;
        // Virtual time from the start of the wait to its resumption; the full wait is 400.
        qint64 resumedAt;
    };
    const Row rows[] = {
        {"the owner stays", std::nullopt, 400},
        {"the owner goes while it waits", 150, 150},
        {"the owner was gone before", 0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FakeClock clock;
        auto owner = std::make_unique<QObject>();
        // Taken while the owner is alive, so it turns null by itself when the owner goes, also in
        // the row where that happens before the wait starts.
        const QPointer<const QObject> guard(owner.get());
        if (row.ownerGoneAt == 0)
            owner.reset();
        std::vector<qint64> resumedAt;
        int frameEnds = 0;
        observe(ownedWait(400, guard, &resumedAt, &frameEnds));
        // An empty optional compares unequal to 0 and not greater than 0, so the row whose owner
        // stays skips both this block and the early reset.
        if (row.ownerGoneAt > 0) {
            clock.advance(*row.ownerGoneAt);
            EXPECT_TRUE(resumedAt.empty());
            owner.reset();
            EXPECT_EQ(clock.pendingTimers(), 0) << "the timer goes with the owner";
        }
        // Goes well past 400, so a timer left behind would resume the coroutine a second time and
        // add another entry.
        clock.advance(1000);
        // For the owner that stayed, this is its end after the wait is over, which must not resume
        // anything again.
        owner.reset();
        EXPECT_EQ(resumedAt, std::vector<qint64>{row.resumedAt});
        EXPECT_EQ(frameEnds, 1);
        EXPECT_EQ(clock.pendingTimers(), 0);
    }
}

namespace {
QCoro::Task<void> failingAfter(qint64 ms, QString text)
{
    co_await Clock::delay(ms);
    throw OrvaneError(text);
}
QCoro::Task<void> okAfter(qint64 ms, int *counter)
{
    co_await Clock::delay(ms);
    ++*counter;
}
} // namespace

TEST(AsyncTest, WhenAllWaitsForEveryTaskAndFailsWithTheFirstError)
{
    FakeClock clock;
    int finished = 0;
    std::vector<QCoro::Task<void>> tasks;
    // Listed in the reverse order of their ends. "third" fails first in time, at 100, but the
    // error reported is "second": the order of the list decides, not the clock.
    tasks.push_back(okAfter(300, &finished));
    tasks.push_back(failingAfter(200, "second"));
    tasks.push_back(failingAfter(100, "third"));
    auto all = observe(whenAll(std::move(tasks)));
    clock.advance(200);
    // Both errors have happened by 200, yet the group still waits for the task that ends at 300.
    EXPECT_FALSE(all->done);
    clock.advance(100);
    ASSERT_TRUE(all->done);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(errorText(all->error), "second");
}

namespace {
// Outside the test, because the task that counts here runs on after its limit has passed.
int g_lateCounter = 0;
}

TEST(AsyncTest, WaitAtMostTellsTheLimitApartFromTheTasksOwnErrors)
{
    FakeClock clock;
    auto late = observe(waitAtMost(delayedValue(1, 9000), 8000));
    auto early = observe(waitAtMost(delayedValue(2, 10), 8000));
    // The text looks like a time-out on purpose: it must come back as the task's error, while a
    // passed limit is reported through the value, an empty optional, or false for a task without a
    // result.
    auto failing = observe(waitAtMost(failingAfter(10, "TimeoutException: inner"), 8000));
    auto voidLate = observe(waitAtMost(okAfter(9000, &g_lateCounter), 8000));
    clock.advance(8000);
    ASSERT_TRUE(late->done && early->done && failing->done && voidLate->done);
    EXPECT_FALSE(late->value->has_value());
    EXPECT_EQ(early->value->value(), 2);
    EXPECT_EQ(errorText(failing->error), "TimeoutException: inner");
    EXPECT_FALSE(*voidLate->value);
    // Moves to 10000, past the 9000 at which the two late tasks end.
    clock.advance(2000);
}
