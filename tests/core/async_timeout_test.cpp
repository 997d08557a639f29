#include "app/core/async.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {
QCoro::Task<int> failingValueAfter(qint64 ms, QString text)
{
    co_await Clock::delay(ms);
    throw OrvaneError(text);
}

QCoro::Task<int> nestedTimeouts(qint64 innerMs, qint64 outerMs)
{
    co_return co_await withTimeout(withTimeout(failingValueAfter(60000, "late"), innerMs), outerMs);
}
} // namespace

// The race state outlives the awaiting coroutine when the task's own error
// (or an inner time-out) ends the race: the state must be released exactly once.
TEST(AsyncTimeoutTest, TaskErrorsAndInnerTimeOutsPassThroughWithoutCorruptingTheRace)
{
    FakeClock clock;
    for (int round = 0; round < 20; ++round) {
        auto failing = observe(withTimeout(failingValueAfter(100, "boom"), 5000));
        auto nested = observe(nestedTimeouts(1000, 1000));
        clock.advance(100);
        ASSERT_TRUE(failing->done);
        EXPECT_EQ(errorText(failing->error), "boom");
        clock.advance(900);
        ASSERT_TRUE(nested->done);
        EXPECT_TRUE(isErrorKind(nested->error, OrvaneError::Kind::Timeout));
        clock.advance(60000); // late failures are dropped
    }
    EXPECT_EQ(clock.pendingTimers(), 0);
}
