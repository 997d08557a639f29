/*
 * Two clients, an owner and an invitee, share one store fixture, and the presence controller is
 * checked through what each writes and sees. Starting a session writes an entry below the
 * project's EditorPresence path; listeners then carry it to the other client once the fixture
 * delivers its snapshots. Timing runs on a fake clock, so heartbeats and expiry can be checked to
 * the millisecond. The fixture's destructor ends the sessions of both clients, so a test may
 * finish with one still running.
 */
#include "tests/project/collaboration_fixture.h"

#include "app/platform/backend/timestamp.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::CollaborationClient;

// A store whose commits take a second of clock time, so a test can act while
// a presence write is still on its way.
class SlowCommitStore final : public DocumentStore {
public:
    explicit SlowCommitStore(std::shared_ptr<DocumentStore> inner) : m_inner(std::move(inner)) {}
    // Reads and listeners pass straight to the inner store; commits are the one thing slowed down.
    QCoro::Task<DocumentSnapshot> get(QString path, ReadSource source) override { return m_inner->get(path, source); }
    QCoro::Task<QuerySnapshot> get(Query query, ReadSource source) override { return m_inner->get(query, source); }
    QCoro::Task<void> commit(WriteBatch batch) override
    {
        // The wait comes before the inner commit, so nothing of the batch is stored until the
        // clock has moved on by 1000 ms.
        co_await Clock::delay(1000);
        QCoro::Task<void> committing = m_inner->commit(batch);
        // Awaiting the inner task keeps the caller waiting until the write has ended and passes on
        // its exception if it fails.
        co_await std::move(committing);
    }
    Subscription listenDocument(const QString &path, DocumentListener onNext, StoreErrorListener onError) override
    {
        return m_inner->listenDocument(path, std::move(onNext), std::move(onError));
    }
    Subscription listenQuery(const Query &query, QueryListener onNext, StoreErrorListener onError) override
    {
        return m_inner->listenQuery(query, std::move(onNext), std::move(onError));
    }

protected:
    // No transaction is offered here, so this store only suits paths that write through commit.
    std::shared_ptr<Transaction> beginTransaction() override { return nullptr; }

private:
    std::shared_ptr<DocumentStore> m_inner;
};

class EditorPresenceTest : public ::testing::Test {
protected:
    EditorPresenceTest()
    {
        project.uid = "p1";
        project.ownerUid = "olive";
        project.memberUids = {"olive", "ivan"};
        project.memberRoles = {{"olive", "owner"}, {"ivan", "edit"}};
        fixture.put("Projects/p1", project.toMap());
    }

    // Runs before the members are destroyed, so queued events are handled while the clock, store
    // and clients still exist. Not every test starts both sessions, so stopSession must also
    // complete when there is none.
    ~EditorPresenceTest() override
    {
        test::runTask(owner.presence.stopSession());
        test::runTask(invitee.presence.stopSession());
        owner.presence.dispose();
        invitee.presence.dispose();
        test::processEvents();
    }

    // Reads the stored document instead of the controller's member list, so it shows what was
    // really written; -1 means the user has no entry.
    qint64 heartbeatMs(const QString &uid)
    {
        const auto doc = fixture.read("Projects/p1/EditorPresence/" + uid);
        return doc ? doc->value("heartbeatAt").value<Timestamp>().millisecondsSinceEpoch() : -1;
    }

    // Declared first, so the clock is in place before the store and clients are built and is
    // destroyed after them.
    test::FakeClock clock;
    test::StoreFixture fixture;
    ProjectModel project;
    CollaborationClient owner{fixture.shared(), {"olive", "Olive", "olive@x.dev"}};
    CollaborationClient invitee{fixture.shared(), {"ivan", "Ivan", "ivan@x.dev"}};
};

TEST_F(EditorPresenceTest, EachClientsEntryReachesTheOther)
{
    // The second argument picks the mode: true is stored as edit for Olive, false as view for
    // Ivan.
    test::runTask(owner.presence.startSession("Olive", true, false, "olive", project));
    test::runTask(invitee.presence.startSession("Ivan", false, false, "ivan", project));
    // Without this delivery a client would not yet have the other's entry, only its own.
    test::StoreFixture::deliver();
    for (CollaborationClient *client : {&owner, &invitee}) {
        const auto members = client->presence.membersFor("p1");
        QStringList names;
        for (const auto &entry : members)
            names << ControllerProjectEditorPresence::personLabel(entry) + ":" + toWire(entry.mode);
        // Sorted because the order of the members is not part of what is checked.
        names.sort();
        EXPECT_EQ(names, (QStringList{"Ivan:view", "Olive:edit"}));
    }
    test::runTask(invitee.presence.stopSession());
    test::StoreFixture::deliver();
    EXPECT_EQ(owner.presence.countFor("p1"), 1);
}

TEST_F(EditorPresenceTest, TheHeartbeatFirstBeatsThirtySecondsAfterTheStart)
{
    const qint64 start = clock.nowMs();
    test::runTask(owner.presence.startSession("Olive", true, false, "olive", project));
    EXPECT_EQ(heartbeatMs("olive"), start);
    EXPECT_TRUE(owner.presence.heartbeatRunning());
    // 29999 ms and then 1 ms more bracket the period: one millisecond early nothing is written, at
    // 30000 the beat lands.
    clock.advance(29999);
    EXPECT_EQ(heartbeatMs("olive"), start);
    clock.advance(1);
    EXPECT_EQ(heartbeatMs("olive"), start + 30000);
    owner.presence.onAppLifecyclePaused();
    // Long enough for two more beats, so an unchanged time proves that pausing stopped them.
    clock.advance(60000);
    EXPECT_EQ(heartbeatMs("olive"), start + 30000);
    test::runTask(owner.presence.onAppLifecycleResumed());
    // Resuming writes at once instead of waiting out a period: 30000 before the pause plus 60000
    // paused gives 90000.
    EXPECT_EQ(heartbeatMs("olive"), start + 90000);
}

// The age limit is inclusive: "a" is exactly 120000 ms old and stays, "b" at 121000 is dropped,
// and "c", which has no heartbeat, is not listed either.
TEST_F(EditorPresenceTest, AnEntryShowsForExactlyOneHundredTwentySeconds)
{
    const qint64 now = clock.nowMs();
    fixture.put("Projects/p1/EditorPresence/a", {{"displayName", "A"}, {"heartbeatAt", test::collaborationTime(now - 120000)}});
    fixture.put("Projects/p1/EditorPresence/b", {{"displayName", "B"}, {"heartbeatAt", test::collaborationTime(now - 121000)}});
    fixture.put("Projects/p1/EditorPresence/c", {{"displayName", "  "}});
    // Ids are trimmed, then blanks and duplicates fall away, so these three values open a single
    // stream for p1.
    owner.presence.watchProjectIds({" p1 ", "p1", ""});
    test::StoreFixture::deliver();
    const auto members = owner.presence.membersFor("p1");
    ASSERT_EQ(members.size(), 1);
    EXPECT_EQ(members.first().uid, "a");
    EXPECT_EQ(owner.presence.streamedProjectIds(), QStringList{"p1"});
    // A name made only of spaces counts as missing, so the label falls back to a general word.
    EXPECT_EQ(ControllerProjectEditorPresence::personLabel(ProjectEditorPresenceModel{"c", " ", false, {}, {}}),
              "Collaborator");
}

TEST_F(EditorPresenceTest, PendingServerTimesKeepTheLastKnownHeartbeat)
{
    const QDateTime t = clock.now();
    using M = ProjectEditorPresenceModel;
    const M known{"u", "Una", false, ProjectEditorPresenceMode::edit, t};
    // The third field marks a heartbeat whose server time is not resolved yet, which is why this
    // entry has no time.
    const M pending{"u", "", true, ProjectEditorPresenceMode::view, std::nullopt};
    const M fresh{"u", "Una", false, ProjectEditorPresenceMode::view, t.addSecs(5)};
    const M other{"v", "Vic", false, ProjectEditorPresenceMode::view, std::nullopt};
    struct Case {
        const char *name;
        QList<M> incoming;
        QList<M> previous;
        QList<M> expected;
    };
    // Only the gaps are filled from the previous list. In the second case the name "Una" and time
    // t come from the known entry, while the mode changes from edit to view and the pending mark
    // stays, as the incoming entry says. Results keep the incoming order.
    const std::vector<Case> cases{
        {"no previous list", {pending}, {}, {pending}},
        {"pending keeps the time and name", {pending}, {known}, {M{"u", "Una", true, ProjectEditorPresenceMode::view, t}}},
        {"a resolved time wins", {fresh}, {known}, {fresh}},
        {"another user is untouched", {other, pending}, {known}, {other, M{"u", "Una", true, ProjectEditorPresenceMode::view, t}}},
        {"a previous entry without time gives none", {pending}, {pending}, {pending}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProjectEditorPresenceHelper::coalescePendingHeartbeats(c.incoming, c.previous), c.expected);
    }
}

TEST_F(EditorPresenceTest, AStopDuringTheFirstWriteLeavesNoHeartbeat)
{
    CRUDFirestore slow(std::make_shared<SlowCommitStore>(owner.handle));
    ProjectEditorPresenceHelper helper(slow);
    ControllerProjectEditorPresence presence(helper);
    // Neither call is waited for: the start is still held in its delayed commit when the stop is
    // asked for.
    auto started = test::observe(presence.startSession("Olive", true, false, "olive", project));
    auto stopped = test::observe(presence.stopSession());
    clock.advance(1000);
    // A second step is needed because the stop's own commit may begin its delay only after the
    // start's write has landed.
    clock.advance(1000);
    test::processEvents();
    ASSERT_TRUE(started->done);
    ASSERT_TRUE(stopped->done);
    EXPECT_FALSE(presence.heartbeatRunning());
    // Covers the heartbeat timer as well as the store's delays: a stop that came too early for the
    // heartbeat would leave a timer here.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(EditorPresenceTest, SwitchingProjectsLeavesTheOldOneAndRestartingOnlyRewritesTheMode)
{
    ProjectModel other = project;
    other.uid = "p2";
    fixture.put("Projects/p2", other.toMap());
    test::runTask(owner.presence.startSession("Olive", false, false, "olive", project));
    int notified = 0;
    // Connected after the first start, so only notifications from the restart are counted.
    QObject::connect(&owner.presence, &ChangeNotifier::changed, &owner.presence, [&] { ++notified; });
    // Same project again: the mode goes from view to edit, but the new name is ignored and "Olive"
    // stays stored.
    test::runTask(owner.presence.startSession("Renamed", true, false, "olive", project));
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(fixture.read("Projects/p1/EditorPresence/olive")->value("mode"), "edit");
    EXPECT_EQ(fixture.read("Projects/p1/EditorPresence/olive")->value("displayName"), "Olive");

    test::runTask(owner.presence.startSession("Olive", true, false, "olive", other));
    // Moving to p2 deletes the entry in p1 and also drops the p1 stream.
    EXPECT_FALSE(fixture.read("Projects/p1/EditorPresence/olive").has_value());
    EXPECT_TRUE(fixture.read("Projects/p2/EditorPresence/olive").has_value());
    EXPECT_EQ(owner.presence.streamedProjectIds(), QStringList{"p2"});
    // The own entry shows at once, before any snapshot arrives.
    EXPECT_EQ(owner.presence.countFor("p2"), 1);
}

TEST_F(EditorPresenceTest, TheSupportWatcherKeepsItsStreamAfterTheSessionStops)
{
    // The watch and the session both need the p1 stream. Stopping the session deletes the entry
    // but must not close a stream the watch still holds; unwatch then releases it.
    owner.presence.watchProjectIds({"p1"});
    test::runTask(owner.presence.startSession("Olive", true, false, "olive", project));
    test::runTask(owner.presence.stopSession());
    EXPECT_EQ(owner.presence.streamedProjectIds(), QStringList{"p1"});
    EXPECT_FALSE(fixture.read("Projects/p1/EditorPresence/olive").has_value());
    owner.presence.unwatch();
    EXPECT_TRUE(owner.presence.streamedProjectIds().isEmpty());
}

} // namespace
} // namespace orvane
