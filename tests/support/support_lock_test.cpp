/*
 * Pins the lock that lets one developer at a time reply on a support ticket, first as a plain
 * record, then through desks and the lock helper on an in-memory store. Each store test starts
 * from one free ticket, "t1", and a foreign lock is planted by writing its fields straight into
 * the document. Selecting a ticket in staff mode is what tries to take the lock; the tests then
 * compare what the desk reports with what the document holds. Ages are counted back from a fake
 * clock.
 */
#include "app/core/errors.h"
#include "app/support/support_ticket_lock_helper.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"
#include "tests/support/support_test_fixture.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

constexpr qint64 kSecond = 1000;

class SupportLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The helper is one shared instance, so whatever a test left in it would reach the next.
        SupportTicketLockHelper::instance().resetForTest();
        store.put(supportTicketPath("t1"), supportTicketDocument("c1", clock.nowMs()));
    }

    // Overwrites the lock whoever held it before, without asking the helper. The age dates the
    // heartbeat back: 1801 puts it 1,801,000 ms before the clock's present time.
    void lockBy(const QString &uid, const QString &name, qint64 ageSeconds)
    {
        // The whole document is read and written back, since put() replaces it and would drop the
        // other fields.
        QVariantMap document = store.read(supportTicketPath("t1")).value();
        document.insert("supportLockUid", uid);
        document.insert("supportLockDisplayName", name);
        document.insert("supportLockHeartbeatAt",
                        QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(clock.nowMs() - ageSeconds * kSecond)));
        store.put(supportTicketPath("t1"), document);
    }
    QVariantMap ticket() { return store.read(supportTicketPath("t1")).value_or(QVariantMap()); }

    static void openDesk(SupportDesk &desk)
    {
        // Staff mode is set before the load, so that the list is loaded in that mode.
        desk->setAccessMode(SupportAccessMode::staff);
        runTask(desk->loadTicketsPage(true));
    }

    // Declared before the store, so it is built first and destroyed last.
    FakeClock clock;
    StoreFixture store;
};

} // namespace

TEST(SupportTicketLockRecord, ExpiresAfter1800SecondsAndBlankHoldersNeverHold)
{
    // Microseconds, unlike the milliseconds of the fixture: 1800 seconds are 1,800,000,000 of
    // them.
    const qint64 now = 10'000'000'000'000;
    const auto lockAged = [&](qint64 seconds, const QString &uid) {
        return SupportTicketLock{uid, QStringLiteral("Dev"),
                                 Timestamp::fromMicrosecondsSinceEpoch(now - seconds * 1'000'000)};
    };
    // The limit is inclusive: a lock aged 1800 seconds still holds, and one second more ends it.
    EXPECT_FALSE(lockAged(1800, "d1").isExpired(now));
    EXPECT_TRUE(lockAged(1801, "d1").isExpired(now));
    // A blank holder counts as expired even at age 0.
    EXPECT_TRUE(lockAged(0, "  ").isExpired(now));
    EXPECT_TRUE(lockAged(10, "d1").holdsLockFor("d1", now));
    EXPECT_FALSE(lockAged(10, "d1").holdsLockFor("d2", now));
    // Without a heartbeat there is no active holder, although a uid is set.
    EXPECT_FALSE((SupportTicketLock{QStringLiteral("d1"), {}, {}}).hasActiveHolder(now));

    // A heartbeat the store has not resolved keeps the one seen before.
    const SupportTicketLock held = lockAged(5, "d1");
    const SupportTicketLock unresolved{QStringLiteral("d1"), std::nullopt, std::nullopt};
    const SupportTicketLock merged = held.mergeIncomingSnapshot(unresolved);
    EXPECT_EQ(merged.heartbeatAt, held.heartbeatAt);
    EXPECT_EQ(merged.supportLockDisplayName, held.supportLockDisplayName);
    const SupportTicketLock other{QStringLiteral("d2"), std::nullopt, std::nullopt};
    // Old values are kept for the same holder only; another uid replaces the lock whole.
    EXPECT_EQ(held.mergeIncomingSnapshot(other), other);

    // A uid of the wrong type is an error, not a free ticket.
    EXPECT_THROW(SupportTicketLock::fromMap({{"supportLockUid", 5}}), OrvaneError);
}

TEST_F(SupportLockTest, ALockOf1800SecondsHoldsOneOf1801IsTakenOver)
{
    const struct {
        qint64 age;
        bool takenOver;
    } cases[] = {{1800, false}, {1801, true}};
    for (const auto &c : cases) {
        lockBy("d1", "Dana", c.age);
        SupportDesk desk(supportUser("d2", UserRole::dev, "Lee"));
        openDesk(desk);
        runTask(desk->selectTicketAndWait("t1"));
        // Lets the desk's listeners see the stored lock before its answers are read.
        StoreFixture::deliver();
        EXPECT_EQ(desk->holdsTicketLock(), c.takenOver) << c.age;
        EXPECT_EQ(ticket().value("supportLockUid"), QVariant(c.takenOver ? "d2" : "d1"));
        EXPECT_EQ(desk->isSupportTicketViewOnly(), !c.takenOver);
        EXPECT_EQ(desk->canSendStaffReply(), c.takenOver);
        if (!c.takenOver) {
            EXPECT_EQ(desk->activeSupportLockHolderName(), QStringLiteral("Dana"));
            // A refused message is answered with the text to show, naming the holder.
            EXPECT_EQ(runTask(desk->sendMessage("hi", {}, "t1")), QStringLiteral("Dana is replying on this ticket."));
        }
        // The streams end while the desk is still alive, so that nothing of this round reaches the
        // next.
        desk->cancelStreams();
        StoreFixture::deliver();
    }
}

TEST_F(SupportLockTest, TwoDevsRacingForAFreeTicketGiveOneHolder)
{
    SupportDesk first(supportUser("d1", UserRole::dev, "Dana"));
    SupportDesk second(supportUser("d2", UserRole::dev, ""));
    openDesk(first);
    openDesk(second);
    // Both are started before either is waited for, so the two attempts can overlap.
    auto a = observe(first->selectTicketAndWait("t1"));
    auto b = observe(second->selectTicketAndWait("t1"));
    ASSERT_TRUE(pumpUntil([&] { return a->done && b->done; }));
    StoreFixture::deliver();

    // Unequal booleans mean exactly one holder, whichever desk it is.
    EXPECT_NE(first->holdsTicketLock(), second->holdsTicketLock());
    SupportDesk &loser = first->holdsTicketLock() ? second : first;
    // The second desk's user has no name, so its lock is shown under "Support".
    const QString holderName = first->holdsTicketLock() ? QStringLiteral("Dana") : QStringLiteral("Support");
    EXPECT_TRUE(loser->isSupportTicketViewOnly());
    EXPECT_EQ(loser->activeSupportLockHolderName(), holderName);

    // A holder without a name reads as a teammate.
    lockBy("d9", "  ", 1);
    StoreFixture::deliver();
    EXPECT_EQ(loser->activeSupportLockHolderName(), QStringLiteral("Another teammate"));
}

TEST_F(SupportLockTest, AnAdminWritesNoLockAndMayAlwaysSend)
{
    // Ten seconds old, so the lock is live and would shut out another developer.
    lockBy("d1", "Dana", 10);
    const QVariantMap before = ticket();
    SupportDesk admin(supportUser("a1", UserRole::admin));
    openDesk(admin);
    runTask(admin->selectTicketAndWait("t1"));
    StoreFixture::deliver();
    EXPECT_TRUE(admin->canSendStaffReply());
    EXPECT_FALSE(admin->isSupportTicketViewOnly());
    EXPECT_EQ(ticket().value("supportLockUid"), QVariant("d1"));
    EXPECT_EQ(ticket().value("supportLockHeartbeatAt"), before.value("supportLockHeartbeatAt"));
    admin->cancelStreams();
    StoreFixture::deliver();
    // Leaving the ticket must not remove a lock that the admin never held.
    EXPECT_EQ(ticket().value("supportLockUid"), QVariant("d1"));
}

TEST_F(SupportLockTest, HeartbeatsRenewAndPausingReleases)
{
    SupportDesk desk(supportUser("d1", UserRole::dev, "Dana"));
    openDesk(desk);
    runTask(desk->selectTicketAndWait("t1"));
    StoreFixture::deliver();
    ASSERT_TRUE(desk->holdsTicketLock());
    const auto first = ticket().value("supportLockHeartbeatAt").value<Timestamp>();
    // Far below the 1800 seconds of expiry, so the newer heartbeat comes from a renewal by a
    // holder whose lock never lapsed.
    clock.advance(30 * kSecond);
    EXPECT_TRUE(pumpUntil([&] { return ticket().value("supportLockHeartbeatAt").value<Timestamp>() > first; }));
    EXPECT_TRUE(desk->holdsTicketLock());

    runTask(desk->onAppLifecyclePaused());
    EXPECT_FALSE(desk->holdsTicketLock());
    // A release removes the fields rather than blanking them.
    EXPECT_FALSE(ticket().contains("supportLockUid"));
    EXPECT_FALSE(ticket().contains("supportLockHeartbeatAt"));
    EXPECT_FALSE(desk->canSendStaffReply());
}

TEST_F(SupportLockTest, RenewingALockSomeoneElseTookOverAnswersFalseAndWritesNothing)
{
    auto &helper = SupportTicketLockHelper::instance();
    EXPECT_TRUE(runTask(helper.tryAcquireLock("Dana", "t1", "d1")));
    // Written straight to the document, without the helper being told.
    lockBy("d2", "Lee", 0);
    const QVariantMap takenOver = ticket();
    EXPECT_FALSE(runTask(helper.renewHeartbeat("t1", "d1")));
    // The whole document is compared, so a write to any field would show.
    EXPECT_EQ(ticket(), takenOver);
    // Releasing someone else's lock writes nothing either.
    runTask(helper.releaseLock("t1", "d1"));
    EXPECT_EQ(ticket(), takenOver);
    // A missing ticket is never locked into existence.
    EXPECT_FALSE(runTask(helper.tryAcquireLock("Dana", "missing", "d1")));
    EXPECT_FALSE(store.read(supportTicketPath("missing")).has_value());
}
