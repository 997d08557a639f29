/*
 * Checks how a chat's run checkpoint is saved, loaded, listed and cleared on top of a key-value
 * store in a temporary directory, and how resumes and probe results are reported. A fake clock
 * drives both the write interval and the age limit, so the edges are tested to the millisecond.
 * Tests compare what the store holds with what load returns, because the two differ while a write
 * is held back. Analytics go to a helper shared through the app container, so events are counted
 * from a mark taken beforehand.
 */
#include "app/core/app_container.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/product_analytics_helper.h"
#include "app/workspace/ai_cursor_durable_checkpoint_helper.h"
#include "app/workspace/ai_cursor_transport_metrics_helper.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// The clock is declared first, so it is in place before the storage and the checkpoint helper are
// built and outlives them both. The helper keeps a pointer to storage, which must therefore be
// declared before it.
class DurableCheckpointTest : public ::testing::Test {
public:
    DurableCheckpointTest()
    {
        // The store has to be open before a test saves anything; the mark then leaves out events
        // logged by earlier tests in the same process.
        runTask(storage.initAt(dir.path()));
        analyticsBefore = analytics().loggedEventCount();
    }
    // A save still running when the test ends would outlive its store.
    void TearDown() override { runTask(storage.flush()); }

    static ProductAnalyticsHelper &analytics() { return appContainer().read<ProductAnalyticsHelper>(); }
    QList<ProductAnalyticsEvent> newEvents() const { return analytics().eventsSince(analyticsBefore); }

    QVariant stored(const QString &chatId) const
    {
        // Goes past the checkpoint helper, so a save that is still held back does not show here.
        // The chat id is used as given, without trimming.
        return storage.getByKey(AiCursorDurableCheckpointHelper::keyPrefix + chatId);
    }
    // A missing record reads as 0, just like a stored 0; tests that care about the difference look
    // at isValid.
    qint64 storedSeq(const QString &chatId) const { return stored(chatId).toMap().value("afterSeq").toLongLong(); }

    FakeClock clock;
    QTemporaryDir dir;
    GetStorageHelper storage;
    AiCursorDurableCheckpointHelper checkpoints{&storage};
    qint64 analyticsBefore = 0;
};

} // namespace

TEST_F(DurableCheckpointTest, SavesAreThrottledToOneWriteASecondPerRun)
{
    // The first save of a run is written at once, with the spaces around all three ids removed.
    checkpoints.save(" c1 ", " r1 ", " p1 ", 1, "a1");
    EXPECT_EQ(stored("c1").toMap(), (QVariantMap{{"runId", "r1"},
                                                 {"afterSeq", 1},
                                                 {"projectId", "p1"},
                                                 {"updatedAtMs", clock.nowMs()},
                                                 {"agentId", "a1"}}));
    // With the first write at 0 ms, the saves at 100 and 300 ms are held. At 999 ms the store
    // still has 1, and at 1000 ms it gets 3, the latest value; 2 is never written.
    clock.advance(100);
    checkpoints.save("c1", "r1", "p1", 2, "a1");
    clock.advance(200);
    checkpoints.save("c1", "r1", "p1", 3, "a1");
    EXPECT_EQ(storedSeq("c1"), 1);
    clock.advance(699);
    EXPECT_EQ(storedSeq("c1"), 1);
    clock.advance(1);
    EXPECT_EQ(storedSeq("c1"), 3);

    // Another run is written at once and drops the older pending value.
    checkpoints.save("c1", "r1", "p1", 4, "a1");
    clock.advance(200);
    // This save has no agent id, and the key is then left out of the record altogether.
    checkpoints.save("c1", "r2", "p1", 9);
    EXPECT_EQ(stored("c1").toMap().value("runId"), "r2");
    EXPECT_FALSE(stored("c1").toMap().contains("agentId"));
    // Long enough for the held write of r1 to have come due; a value of 4 here would mean that it
    // had overwritten the newer run.
    clock.advance(5000);
    EXPECT_EQ(storedSeq("c1"), 9);

    // A negative sequence is stored as 0, while a blank chat or run id stores nothing at all.
    checkpoints.save("c2", "r1", "p1", -5);
    EXPECT_EQ(storedSeq("c2"), 0);
    checkpoints.save("  ", "r1", "p1", 1);
    checkpoints.save("c3", "  ", "p1", 1);
    EXPECT_FALSE(stored("c3").isValid());
    EXPECT_FALSE(stored("").isValid());
}

// A save the write interval holds back is still what `load` gives: a replay
// from the start asked for right after the runner's save is not lost.
TEST_F(DurableCheckpointTest, LoadGivesTheSaveTheWriteIntervalStillHolds)
{
    checkpoints.save("c1", "r1", "p1", 7, "a1");
    clock.advance(300);
    checkpoints.save("c1", "r1", "p1", 0, "a1");
    // The store keeps 7 until the interval is over, while load already answers with the held 0.
    EXPECT_EQ(storedSeq("c1"), 7);
    ASSERT_TRUE(checkpoints.load(" c1 "));
    EXPECT_EQ(checkpoints.load("c1")->afterSeq, 0);
    EXPECT_EQ(checkpoints.load("c1")->agentId, std::optional<QString>("a1"));
    // A held save carries the time at which it was asked for, not the time of its later write.
    EXPECT_EQ(checkpoints.load("c1")->updatedAtMs, clock.nowMs());
    // The write itself keeps its timing and form.
    clock.advance(699);
    // The held save came at 300 ms, so 699 more make 999, one short of the interval.
    EXPECT_EQ(storedSeq("c1"), 7);
    clock.advance(1);
    EXPECT_EQ(storedSeq("c1"), 0);
    EXPECT_EQ(checkpoints.load("c1")->afterSeq, 0);

    // A clear drops the held save along with the stored one.
    checkpoints.save("c1", "r1", "p1", 3, "a1");
    // The last write has only just happened, so this save is held and exists nowhere but in the
    // helper when clear is called.
    EXPECT_EQ(checkpoints.load("c1")->afterSeq, 3);
    checkpoints.clear("c1", AiCursorCheckpointClearReason::terminalSuccess);
    EXPECT_EQ(checkpoints.load("c1"), std::nullopt);
    clock.advance(5000);
    EXPECT_FALSE(stored("c1").isValid());
}

TEST_F(DurableCheckpointTest, ClearCancelsAPendingWriteAndReportsOnlyWhatItRemoved)
{
    LogCapture logs;
    // Nothing is stored yet, so the clear must neither log nor send an event.
    checkpoints.clear("c1", AiCursorCheckpointClearReason::terminalSuccess);
    EXPECT_EQ(logs.count("AiCursorCheckpoint"), 0);
    EXPECT_TRUE(newEvents().isEmpty());

    // The first save is written and the second held, so the clear has two things to remove.
    // Waiting 5000 ms then shows that the held one does not bring the record back.
    checkpoints.save("c1-with-a-long-id", "r1", "p1", 1);
    checkpoints.save("c1-with-a-long-id", "r1", "p1", 2);
    checkpoints.clear(" c1-with-a-long-id ", AiCursorCheckpointClearReason::newOutgoingSend);
    clock.advance(5000);
    EXPECT_FALSE(stored("c1-with-a-long-id").isValid());
    // The log shows only the first 12 characters of the chat id, and the analytics event has the
    // reason without any id.
    EXPECT_EQ(logs.count("AiCursorCheckpoint: clear chat=c1-with-a-lo reason=newOutgoingSend"), 1);
    ASSERT_EQ(newEvents().size(), 1);
    EXPECT_EQ(newEvents()[0], (ProductAnalyticsEvent{"ai_durable_checkpoint_clear", {{"reason", "newOutgoingSend"}}}));
}

TEST_F(DurableCheckpointTest, LoadReadsLenientlySkipsBadRecordsAndClearsStaleOnes)
{
    const qint64 now = clock.nowMs();
    const QString prefix = AiCursorDurableCheckpointHelper::keyPrefix;
    // Numbers are accepted as text or as a double, and the run id is trimmed; the next record
    // shows that a missing afterSeq reads as 0.
    storage.setByKey(prefix + "text", QVariantMap{{"runId", " r "}, {"afterSeq", "42"}, {"updatedAtMs", double(now)}});
    storage.setByKey(prefix + "missing", QVariantMap{{"runId", "r"}, {"updatedAtMs", now - 1}});
    storage.setByKey(prefix + "notmap", QVariantList{1, 2});
    storage.setByKey(prefix + "norun", QVariantMap{{"runId", "  "}, {"updatedAtMs", now}});
    // The age limit lies between these two: 21601000 ms is six hours and one second, 21540000 ms
    // is one minute short of six hours.
    storage.setByKey(prefix + "old", QVariantMap{{"runId", "r"}, {"updatedAtMs", now - 21601000}});
    storage.setByKey(prefix + "fresh", QVariantMap{{"runId", "r"}, {"updatedAtMs", now - 21540000}});

    EXPECT_EQ(checkpoints.load("text")->afterSeq, 42);
    EXPECT_EQ(checkpoints.load("text")->runId, "r");
    EXPECT_EQ(checkpoints.load("missing")->afterSeq, 0);
    EXPECT_EQ(checkpoints.load("notmap"), std::nullopt);
    EXPECT_EQ(checkpoints.load("norun"), std::nullopt);
    // Records that cannot be used are skipped but left in the store; only the stale one is deleted
    // by loading it.
    EXPECT_TRUE(stored("notmap").isValid());
    EXPECT_TRUE(stored("norun").isValid());
    EXPECT_TRUE(checkpoints.load("fresh"));

    LogCapture logs;
    EXPECT_EQ(checkpoints.load("old"), std::nullopt);
    EXPECT_FALSE(stored("old").isValid());
    EXPECT_EQ(logs.count("AiCursorCheckpoint: clear chat=old reason=staleAge"), 1);
}

TEST_F(DurableCheckpointTest, ListAllFiltersByProjectAndDropsStaleRecords)
{
    checkpoints.save("c1", "r1", "p1", 1);
    checkpoints.save("c2", "r2", "p2", 2);
    // The project "p1 x" begins with p1, so it would slip through a filter that compared only the
    // start.
    checkpoints.save("c3", "r3", "p1 x", 3);
    storage.setByKey(AiCursorDurableCheckpointHelper::keyPrefix + "c4",
                     QVariantMap{{"runId", "r4"}, {"projectId", "p1"}, {"updatedAtMs", 0}});
    // The bare prefix has an empty chat id and the key "other" lacks the prefix, so neither may
    // appear in a list.
    storage.setByKey(AiCursorDurableCheckpointHelper::keyPrefix, QVariantMap{{"runId", "r"}});
    storage.setByKey("other", QVariantMap{{"runId", "r"}});

    // Sorted, so that the tests do not depend on the order in which the store gives its keys.
    auto ids = [](const QList<AiCursorDurableCheckpoint> &list) {
        QStringList out;
        for (const auto &c : list)
            out << c.chatId;
        out.sort();
        return out;
    };
    EXPECT_EQ(ids(checkpoints.listAll(" p1 ")), QStringList({"c1"}));
    EXPECT_EQ(ids(checkpoints.listAll()), QStringList({"c1", "c2", "c3"}));
    // Listing removes the stale record as well as leaving it out.
    EXPECT_FALSE(stored("c4").isValid());
}

TEST_F(DurableCheckpointTest, WithoutAStoreNothingHappens)
{
    // initAt is never called on this one, so there is no store behind it. The final clear has no
    // expectation; it only has to return.
    GetStorageHelper unbound;
    AiCursorDurableCheckpointHelper idle(&unbound);
    idle.save("c1", "r1", "p1", 1);
    EXPECT_EQ(idle.load("c1"), std::nullopt);
    EXPECT_TRUE(idle.listAll().isEmpty());
    idle.clear("c1", AiCursorCheckpointClearReason::staleAge);
}

TEST(RunLifecycleTest, ProbesMapToALifecycle)
{
    using L = AiCursorRunLifecycle;
    struct Case {
        bool finished;
        std::optional<QString> status;
        bool unfinishedLog;
        L expected;
    };
    // The finished flag wins over any status. A status is compared without regard to case or outer
    // spaces, and running or active wins over the log. An unrecognised one such as paused is
    // decided by the log: recoverable when it is unfinished, otherwise unknown.
    const Case cases[] = {
        {true, QString("running"), true, L::finished},  {false, QString(" Expired "), true, L::finished},
        {false, QString("Running"), false, L::running}, {false, QString("ACTIVE"), true, L::running},
        {false, QString("paused"), true, L::recoverable}, {false, QString("recoverable"), false, L::recoverable},
        {false, QString("paused"), false, L::unknown},  {false, std::nullopt, false, L::unknown},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AiCursorDurableCheckpointHelper::lifecycleFromProbe(c.finished, c.status, c.unfinishedLog),
                  c.expected)
            << c.status.value_or("none").toStdString();
    EXPECT_EQ(AiCursorTransportMetricsHelper::_shortId("abcdefghijklmnopqrst"), "abcdefghijkl");
    EXPECT_EQ(AiCursorTransportMetricsHelper::_short("  "), "none");
    EXPECT_EQ(AiCursorTransportMetricsHelper::_short(QString(60, 'x')).size(), 48);
}

TEST(TransportMetricsTest, ResumeIsLoggedAndCounted)
{
    LogCapture logs;
    auto &analytics = appContainer().read<ProductAnalyticsHelper>();
    const qint64 before = analytics.loggedEventCount();
    AiCursorTransportMetricsHelper::logResume("follow_live", "running");
    EXPECT_EQ(logs.count("AiCursorResume: outcome=follow_live detail=running"), 1);
    // Asserted first, because last() below needs a list that is not empty.
    ASSERT_EQ(analytics.eventsSince(before).size(), 1);
    EXPECT_EQ(analytics.loggedEvents().last(),
              (ProductAnalyticsEvent{"ai_durable_resume", {{"outcome", "follow_live"}, {"detail", "running"}}}));
}
