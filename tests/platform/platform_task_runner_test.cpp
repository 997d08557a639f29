/*
 * Checks that events, replies and query results produced on another thread reach their receivers
 * on the main thread, and that closing or releasing a stream keeps its place among the events. The
 * tests produce them inside onThread, which returns once the thread has ended, so the work is then
 * queued but not yet delivered. Pumping the event loop delivers it, and the test compares what the
 * receiver recorded.
 */
#include "app/platform/plugin_hop.h"
#include "tests/fixtures/task_runner.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace orvane;
using namespace orvane::test;

namespace {

// Shared between the test and the sink that fills it, so the entries and the destroyed flag can
// still be read once the sink is gone.
struct SinkLog {
    QStringList entries;
    bool offMainThread = false;
    bool destroyed = false;
};

// Records what reaches it and whether anything arrived off the main thread.
class RecordingSink : public PlatformEventSink {
public:
    explicit RecordingSink(std::shared_ptr<SinkLog> log) : m_log(std::move(log)) {}
    ~RecordingSink() override { m_log->destroyed = true; }

    void success(const QVariant &event) override { record(event.toString()); }
    void error(const QString &code, const QString &message, const QVariant &) override
    {
        // Code "network" with message "offline" becomes the single entry "error network offline";
        // the details argument is not recorded.
        record(QStringLiteral("error ") + code + QLatin1Char(' ') + message);
    }
    void endOfStream() override { record(QStringLiteral("end")); }

private:
    void record(const QString &entry)
    {
        // The application object's own thread serves as the main thread. The flag is set but not
        // cleared here, so one stray event is enough to show at the end of a test.
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            m_log->offMainThread = true;
        m_log->entries.append(entry);
    }
    std::shared_ptr<SinkLog> m_log;
};

// Joining blocks the caller until the work is done, so work may capture the test's locals by
// reference. The main event loop does not run meanwhile, and work that waited for it would never
// finish.
void onThread(const std::function<void()> &work)
{
    std::thread thread(work);
    thread.join();
}

class PlatformTaskRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformTaskRunner::plugins().ensureAttached();
        PlatformTaskRunner::store().ensureAttached();
    }
    // GoogleTest builds a new fixture object for each test, so each one starts with an empty log.
    std::shared_ptr<SinkLog> log = std::make_shared<SinkLog>();
    std::unique_ptr<RecordingSink> recording() { return std::make_unique<RecordingSink>(log); }
};

} // namespace

TEST_F(PlatformTaskRunnerTest, EventsFromAThreadArriveInOrderAndTheEndClosesAfterThem)
{
    auto sink = makeHoppingEventSink(recording());
    onThread([&] {
        sink->success(QStringLiteral("one"));
        sink->success(QStringLiteral("two"));
        sink->success(QStringLiteral("three"));
        sink->endOfStream();
        sink->success(QStringLiteral("late"));
    });
    // The thread has ended, yet nothing has arrived: delivery waits for the main event loop.
    EXPECT_TRUE(log->entries.isEmpty());
    ASSERT_TRUE(pumpUntil([&] { return log->entries.contains(QStringLiteral("end")); }));
    // One more turn of the loop gives "late", posted after the end, its chance to show up before
    // the exact list is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(log->entries, (QStringList{"one", "two", "three", "end"}));
    EXPECT_FALSE(log->offMainThread);
}

TEST_F(PlatformTaskRunnerTest, ReleasingOnTheMainThreadDropsEventsStillQueued)
{
    auto sink = makeHoppingEventSink(recording());
    onThread([&] { sink->success(QStringLiteral("queued")); });
    // The event is already queued at this point. A release on the main thread destroys the wrapped
    // sink at once, so the event finds no receiver when its turn comes.
    sink.reset();
    EXPECT_TRUE(log->destroyed);
    QCoreApplication::processEvents();
    EXPECT_TRUE(log->entries.isEmpty());
}

TEST_F(PlatformTaskRunnerTest, AReleaseFromAThreadComesAfterTheEventsPostedBeforeIt)
{
    auto sink = makeHoppingEventSink(recording());
    // Ownership leaves the smart pointer so that the thread can delete the object; that delete is
    // the only one. The wrapped sink's destruction then takes its place behind "first", which
    // still gets through.
    HoppingEventSink *raw = sink.release();
    onThread([raw] {
        raw->success(QStringLiteral("first"));
        delete raw;
    });
    ASSERT_TRUE(pumpUntil([&] { return log->destroyed; }));
    EXPECT_EQ(log->entries, QStringList{"first"});
}

TEST_F(PlatformTaskRunnerTest, AnErrorLeavesAnAuthenticationStreamOpen)
{
    auto sink = makeHoppingEventSink(recording());
    onThread([&] {
        sink->error(QStringLiteral("network"), QStringLiteral("offline"), {});
        sink->success(QStringLiteral("after"));
    });
    ASSERT_TRUE(pumpUntil([&] { return log->entries.size() == 2; }));
    EXPECT_EQ(log->entries, (QStringList{"error network offline", "after"}));
}

TEST_F(PlatformTaskRunnerTest, AStoreErrorWithTheEndFlagClosesTheStreamAfterForwardingIt)
{
    auto state = std::make_shared<PlatformEventSinkState>(recording());
    onThread([state] {
        postSinkSuccess(state, QStringLiteral("snapshot"));
        // The last argument is the end flag. With false the error is passed on and the stream
        // stays open; with true, on the next call, an end follows the error and "late" is dropped.
        postSinkError(state, QStringLiteral("unavailable"), QStringLiteral("gone"), {}, false);
        postSinkError(state, QStringLiteral("permission-denied"), QStringLiteral("no"), {}, true);
        postSinkSuccess(state, QStringLiteral("late"));
    });
    ASSERT_TRUE(pumpUntil([&] { return log->entries.contains(QStringLiteral("end")); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(log->entries, (QStringList{"snapshot", "error unavailable gone", "error permission-denied no", "end"}));
}

TEST_F(PlatformTaskRunnerTest, CancellingAStoreStreamTwiceForwardsOneEnd)
{
    auto state = std::make_shared<PlatformEventSinkState>(recording());
    // The stream is closed twice here and once more from a thread, and just one end may be
    // forwarded for all three.
    postSinkClose(state);
    postSinkClose(state);
    onThread([state] { postSinkClose(state); });
    // The store's queue is first in, first out: once a later post ran, the
    // thread's close has run too.
    bool drained = false;
    onThread([&drained] { PlatformTaskRunner::store().post([&drained] { drained = true; }); });
    ASSERT_TRUE(pumpUntil([&] { return drained; }));
    EXPECT_EQ(log->entries, QStringList{"end"});
}

TEST_F(PlatformTaskRunnerTest, AReplyMadeOnTheMainThreadArrivesBeforeTheCallReturns)
{
    QVariantList replies;
    // The route depends on the calling thread: on the main thread the callback has run by the time
    // reply returns, with no events pumped; from another thread the value waits in the queue.
    const PlatformReply reply = makeHoppingReply([&](const QVariant &value) { replies.append(value); });
    reply(QStringLiteral("now"));
    EXPECT_EQ(replies, QVariantList{QStringLiteral("now")});

    onThread([reply] { reply(QStringLiteral("later")); });
    EXPECT_EQ(replies.size(), 1);
    ASSERT_TRUE(pumpUntil([&] { return replies.size() == 2; }));
    EXPECT_EQ(replies.last(), QVariant(QStringLiteral("later")));
}

TEST_F(PlatformTaskRunnerTest, QueryCompletionsReachTheirCallbackOnTheMainThread)
{
    bool onMain = false;
    QVariant seen;
    onThread([&] {
        // The callback refers to locals of this test and runs after the thread has ended, so the
        // test has to stay in this scope until it has arrived.
        postCallbackResult(
            [&](const QVariant &result) {
                onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
                seen = result;
            },
            42);
    });
    // seen starts as an invalid QVariant, so its becoming valid marks the arrival of the callback;
    // onMain has been written by then.
    ASSERT_TRUE(pumpUntil([&] { return seen.isValid(); }));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(seen.toInt(), 42);
}
