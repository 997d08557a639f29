#include "app/core/async.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

QCoro::Task<QString> answerAfter(qint64 ms, QString answer)
{
    co_await Clock::delay(ms);
    co_return answer;
}

template<typename T, typename Error = OrvaneError>
QCoro::Task<T> failAfter(qint64 ms, QString text)
{
    co_await Clock::delay(ms);
    throw Error(text);
}

QCoro::Task<QString> answerAtOnce(QString answer) { co_return answer; }

// A caller that tries once more as soon as it sees the shared run fail.
template<typename T, typename Factory>
QCoro::Task<T> retryOnFailure(SharedOperation<T> &operation, Factory factory)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await operation.run(factory);
            co_return;
        } else {
            co_return co_await operation.run(factory);
        }
    } catch (...) {
        // Retried below: a handler cannot await.
    }
    co_return co_await operation.run(factory);
}

// An error that counts its live copies: one destroyed more often than it
// was made drives the count below zero.
class CountedFailure : public std::runtime_error {
public:
    explicit CountedFailure(const QString &what) : std::runtime_error(what.toStdString()) { ++alive; }
    CountedFailure(const CountedFailure &other) : std::runtime_error(other) { ++alive; }
    ~CountedFailure() override { --alive; }
    static inline int alive = 0;
};

// Awaits a run that fails, the way its callers do, and tells what it saw.
template<typename T>
QCoro::Task<QString> joinFailingRun(SharedOperation<T> &operation, QString failure)
{
    const QString mine = QStringLiteral("waiter of ") + failure;
    QString seen;
    // Named: g++ 12 destroys the temporaries of a co_await expression twice
    // when the awaited task throws.
    const auto factory = [failure] { return failAfter<T, CountedFailure>(100, failure); };
    try {
        if constexpr (std::is_void_v<T>) {
            co_await operation.run(factory);
        } else {
            seen = co_await operation.run(factory);
        }
    } catch (const CountedFailure &error) {
        seen = QString::fromStdString(error.what());
    }
    co_return mine + QStringLiteral(" saw ") + seen;
}

} // namespace

template<typename T>
void expectWaitersOfFailedRunsSeeTheirFailure()
{
    {
        FakeClock clock;
        SharedOperation<T> operation;
        for (int round = 0; round < 20; ++round) {
            const QString failure = QStringLiteral("round_%1_failed").arg(round);
            std::vector<std::shared_ptr<Observed<QString>>> waiters;
            for (int i = 0; i < 3; ++i)
                waiters.push_back(observe(joinFailingRun(operation, failure)));
            clock.advance(100);
            for (const auto &waiter : waiters) {
                ASSERT_TRUE(waiter->done);
                ASSERT_FALSE(waiter->error) << errorText(waiter->error).toStdString();
                EXPECT_EQ(*waiter->value, QStringLiteral("waiter of %1 saw %1").arg(failure));
            }
            waiters.clear();
            // At most the operation's last future still holds the error.
            ASSERT_GE(CountedFailure::alive, 0) << "round " << round;
            ASSERT_LE(CountedFailure::alive, 1) << "round " << round;
        }
    }
    EXPECT_EQ(CountedFailure::alive, 0);
}

// Regression: waiters of a failed run are resumed without an awaiter that
// throws (g++ 12 destroys such a temporary awaiter twice): each sees the
// failure, and the shared error is released exactly once.
TEST(SharedOperationTest, WaitersOfAFailedRunReleaseTheSharedErrorExactlyOnce)
{
    {
        SCOPED_TRACE("with a value");
        expectWaitersOfFailedRunsSeeTheirFailure<QString>();
    }
    {
        SCOPED_TRACE("without a value");
        expectWaitersOfFailedRunsSeeTheirFailure<void>();
    }
}

TEST(SharedOperationTest, ConcurrentCallersShareOneRunAndItsFuture)
{
    FakeClock clock;
    SharedOperation<QString> operation;
    int runs = 0;
    auto factory = [&] { return answerAfter(100, QStringLiteral("answer %1").arg(++runs)); };

    EXPECT_FALSE(operation.isRunning());
    auto first = observe(operation.run(factory));
    auto second = observe(operation.run(factory));
    EXPECT_TRUE(operation.isRunning());
    QFuture<QString> future = operation.future();
    clock.advance(60);
    auto late = observe(operation.run(factory)); // joins halfway through
    EXPECT_FALSE(first->done);
    clock.advance(40);

    EXPECT_EQ(runs, 1);
    for (const auto &waiter : {first, second, late}) {
        ASSERT_TRUE(waiter->done);
        ASSERT_FALSE(waiter->error);
        EXPECT_EQ(*waiter->value, QStringLiteral("answer 1"));
    }
    ASSERT_TRUE(future.isFinished());
    EXPECT_EQ(future.result(), QStringLiteral("answer 1"));
    EXPECT_FALSE(operation.isRunning());

    // Once finished, the next caller gets a run of its own.
    auto next = observe(operation.run(factory));
    clock.advance(100);
    ASSERT_TRUE(next->done);
    EXPECT_EQ(*next->value, QStringLiteral("answer 2"));

    // A run that finishes without suspending leaves the operation idle.
    auto immediate = observe(operation.run([] { return answerAtOnce(QStringLiteral("at once")); }));
    ASSERT_TRUE(immediate->done);
    EXPECT_EQ(*immediate->value, QStringLiteral("at once"));
    EXPECT_FALSE(operation.isRunning());
    EXPECT_EQ(runs, 2);
}

TEST(SharedOperationTest, EveryCallerGetsTheSameFailureAndTheNextCallRunsAfresh)
{
    FakeClock clock;
    SharedOperation<QString> operation;
    int runs = 0;
    auto factory = [&] {
        ++runs;
        return runs == 1 ? failAfter<QString>(100, QStringLiteral("backend_unavailable"))
                         : answerAfter(100, QStringLiteral("recovered"));
    };

    auto first = observe(operation.run(factory));
    auto second = observe(operation.run(factory));
    QFuture<QString> future = operation.future();
    clock.advance(100);
    for (const auto &waiter : {first, second}) {
        ASSERT_TRUE(waiter->done);
        ASSERT_TRUE(waiter->error);
        EXPECT_EQ(errorText(waiter->error), QStringLiteral("backend_unavailable"));
    }
    ASSERT_TRUE(future.isFinished());
    EXPECT_THROW(future.waitForFinished(), OrvaneError);
    EXPECT_FALSE(operation.isRunning());

    auto retry = observe(operation.run(factory));
    clock.advance(100);
    ASSERT_TRUE(retry->done);
    ASSERT_FALSE(retry->error);
    EXPECT_EQ(*retry->value, QStringLiteral("recovered"));
    EXPECT_EQ(runs, 2);
}

// The slot is free again when waiters learn of a failure, so callers that
// retry at once start one fresh run together instead of rejoining the
// failed one.
TEST(SharedOperationTest, CallersThatRetryOnFailureShareOneFreshRun)
{
    FakeClock clock;
    SharedOperation<void> operation;
    int runs = 0;
    auto factory = [&] {
        ++runs;
        return runs == 1 ? failAfter<void>(100, QStringLiteral("first_try_failed")) : Clock::delay(100);
    };

    auto first = observe(retryOnFailure(operation, factory));
    auto second = observe(retryOnFailure(operation, factory));
    clock.advance(100);
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(operation.isRunning());
    EXPECT_FALSE(first->done);
    clock.advance(100);
    for (const auto &waiter : {first, second}) {
        ASSERT_TRUE(waiter->done);
        EXPECT_FALSE(waiter->error) << errorText(waiter->error).toStdString();
    }
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(operation.isRunning());
}

// The run goes on when whatever held the operation is destroyed while it is
// in flight: its waiters still get the outcome, and the run must not touch
// the destroyed operation when it ends.
TEST(SharedOperationTest, OwnerDestroyedMidFlightStillSettlesItsWaiters)
{
    struct Case {
        const char *name;
        bool fails;
    };
    for (const Case &c : {Case{"succeeds", false}, Case{"fails", true}}) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        auto owner = std::make_unique<SharedOperation<QString>>();
        auto factory = [&] {
            return c.fails ? failAfter<QString>(100, QStringLiteral("owner_gone")) : answerAfter(100, QStringLiteral("done"));
        };
        auto first = observe(owner->run(factory));
        auto second = observe(owner->run(factory));
        owner.reset();
        clock.advance(100);
        for (const auto &waiter : {first, second}) {
            ASSERT_TRUE(waiter->done);
            if (c.fails)
                EXPECT_EQ(errorText(waiter->error), QStringLiteral("owner_gone"));
            else
                EXPECT_EQ(waiter->value, std::optional<QString>(QStringLiteral("done")));
        }
    }
}
