/*
 * Checks when `BackgroundIsolateHelper` runs a callback inline and when on a worker thread, and
 * which error the caller sees if the callback fails. The callbacks report or react to the thread
 * they are on, so a plain result tells where the work ran. Tests use `runTask` for a result, and
 * `observe` with `pumpUntil` where the failure itself is examined.
 */
#include "app/platform/background_isolate_helper.h"

#include "app/core/guarded_zone.h"
#include "app/core/spawn.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// The thread that owns the application object counts as the UI thread, so a QCoreApplication must
// exist before this is called.
bool isolateOnUiThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// Callbacks of the background runs: plain functions of their argument.
bool ranOnUiThread(int) { return isolateOnUiThread(); }

qsizetype countLetterA(QString text) { return text.count(QLatin1Char('a')); }

QCoro::Task<int> doubledLater(int value) { co_return value * 2; }

// Inside a worker, a forced run must stay on the worker's own thread.
bool forcedRunInsideWorkerStaysThere(int)
{
    const QThread *worker = QThread::currentThread();
    // This function is no coroutine, so it blocks in `waitFor` until the inner run ends. The unary
    // plus turns the lambda into a plain function pointer, and the thread's address travels back
    // as an integer to be compared.
    const quintptr inner = QCoro::waitFor(BackgroundIsolateHelper::instance().run(
        +[](int) { return quintptr(QThread::currentThread()); }, 0, {.force = true}));
    return !isolateOnUiThread() && inner == quintptr(worker);
}

// Given 1, a result of 2 can come only from a run on the UI thread, which proves the inline retry.
int failsOnWorkerOnly(int value)
{
    if (!isolateOnUiThread())
        throw OrvaneError(QStringLiteral("worker could not parse"));
    return value + 1;
}

// The text names the place of failure, so a test can tell which of two errors was passed on.
int failsEverywhere(int)
{
    throw OrvaneError(isolateOnUiThread() ? QStringLiteral("inline failure") : QStringLiteral("worker failure"));
}

TEST(BackgroundIsolateHelperTest, SizeAndForceDecideBetweenInlineAndWorker)
{
    auto &helper = BackgroundIsolateHelper::instance();
    // The switch lies between 24575 bytes, still inline, and 24576, which goes to a worker.
    // `force` sends even an empty payload there.
    const struct {
        qint64 payloadBytes;
        bool force;
        bool inlineRun;
    } cases[] = {
        {0, false, true}, {24575, false, true}, {24576, false, false}, {1000000, false, false}, {0, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.payloadBytes);
        EXPECT_EQ(helper.shouldOffload(c.payloadBytes, c.force), !c.inlineRun);
        // The argument is 0 throughout, so the choice follows the declared `payloadBytes` and not
        // the size of the argument.
        EXPECT_EQ(runTask(helper.run(ranOnUiThread, 0, {.payloadBytes = c.payloadBytes, .force = c.force})),
                  c.inlineRun);
    }
}

TEST(BackgroundIsolateHelperTest, WorkerGetsItsOwnCopyAndDeliversTheOutput)
{
    // 30000 is above the inline limit, so this runs on a worker. The single `b` makes the right
    // count 29999, different from the text's length.
    QString text(30000, QLatin1Char('a'));
    text[5] = QLatin1Char('b');
    const qsizetype count = runTask(BackgroundIsolateHelper::instance().run(
        countLetterA, text, {.payloadBytes = text.size()}));
    EXPECT_EQ(count, 29999);
    // A callback may be a coroutine: the caller receives 42, not an inner task. The next call
    // covers the same inline.
    EXPECT_EQ(runTask(BackgroundIsolateHelper::instance().run(doubledLater, 21, {.force = true})), 42);
    EXPECT_EQ(runTask(BackgroundIsolateHelper::instance().run(doubledLater, 4)), 8);
}

TEST(BackgroundIsolateHelperTest, NeverOffloadsFromInsideAWorker)
{
    EXPECT_TRUE(runTask(BackgroundIsolateHelper::instance().run(forcedRunInsideWorkerStaysThere, 0, {.force = true})));
}

TEST(BackgroundIsolateHelperTest, WorkerFailureFallsBackInlineAndReportsTheWorkersError)
{
    auto &helper = BackgroundIsolateHelper::instance();
    {
        LogCapture logs;
        EXPECT_EQ(runTask(helper.run(failsOnWorkerOnly, 1, {.force = true})), 2);
        // Comparing the whole list also proves that nothing else was logged.
        const QStringList expected{QStringLiteral("BackgroundIsolateHelper.run failed: ") +
                                   errorWithStack(QStringLiteral("worker could not parse"))};
        EXPECT_EQ(logs.lines(), expected);
    }
    {
        LogCapture logs;
        auto failed = observe(helper.run(failsEverywhere, 1, {.force = true}));
        ASSERT_TRUE(pumpUntil([&] { return failed->done; }));
        // The inline retry fails too, with its own message, but the caller gets the first error,
        // the worker's.
        EXPECT_EQ(errorText(failed->error), QStringLiteral("worker failure"));
        EXPECT_EQ(logs.count(QStringLiteral("BackgroundIsolateHelper.run failed: worker failure")), 1);
    }
    {
        // Inline work fails straight to the caller, with nothing to fall back on.
        LogCapture logs;
        auto failed = observe(helper.run(failsEverywhere, 1));
        ASSERT_TRUE(pumpUntil([&] { return failed->done; }));
        EXPECT_EQ(errorText(failed->error), QStringLiteral("inline failure"));
        EXPECT_TRUE(logs.lines().isEmpty());
    }
}

TEST(BackgroundIsolateHelperTest, UnawaitedFailureReachesTheGuardedZone)
{
    std::vector<QString> reported;
    GuardedZone::setHandler([&](std::exception_ptr error, const QString &label) {
        reported.push_back(label + QStringLiteral(": ") + errorText(error));
    });
    spawn(BackgroundIsolateHelper::instance().run(failsEverywhere, 1, {.force = true}), QStringLiteral("diff"));
    // EXPECT rather than ASSERT, which would return at once on a time-out and leave the handler
    // installed with a reference to the destroyed `reported`.
    EXPECT_TRUE(pumpUntil([&] { return !reported.empty(); }));
    GuardedZone::resetHandler();
    const std::vector<QString> expected{QStringLiteral("diff: worker failure")};
    EXPECT_EQ(reported, expected);
}

} // namespace
