/*
 * Covers subscription records from stored map to live list. Documents are parsed into models,
 * those lacking usable timestamps are dropped, and the rest are ordered and filtered by whether
 * they still run at a given moment. The last test follows the same path through a store, where
 * each change delivers a new list for one user. Times are fixed in UTC so that results depend
 * neither on the clock nor on the machine's zone.
 */
#include "app/billing/subscription_helper.h"
#include "app/billing/subscription_model.h"
#include "app/platform/backend/timestamp.h"
#include "app/remote/crud_firestore.h"

#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

namespace orvane {
namespace {

// Passed in wherever a check depends on the current time, and the base for all relative dates
// below.
const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0), QTimeZone::utc());

QVariant stamp(const QDateTime &at) { return QVariant(Timestamp::fromDateTime(at)); }

// Builds a complete, readable document, which tests then spoil or extend one field at a time. The
// amount is text and the period is "Annual", so parsing has to convert both.
QVariantMap subscriptionDoc(const QString &id, const QString &status, const QDateTime &renew,
                            const QString &type = QStringLiteral("hosting"))
{
    return {{QStringLiteral("uid"), id},
            {QStringLiteral("userUid"), QStringLiteral("u1")},
            {QStringLiteral("type"), type},
            {QStringLiteral("period"), QStringLiteral("Annual")},
            {QStringLiteral("status"), status},
            {QStringLiteral("usdAmount"), QStringLiteral("95.04")},
            {QStringLiteral("renewDate"), stamp(renew)},
            {QStringLiteral("createdAt"), stamp(kNow.addDays(-30))},
            {QStringLiteral("updatedAt"), stamp(kNow.addDays(-1))}};
}

TEST(SubscriptionRecordsTest, ReadsDocumentsAndSkipsThoseWithoutTimestamps)
{
    QVariantMap unreadable = subscriptionDoc(QStringLiteral("bad"), QStringLiteral("active"), kNow.addDays(3));
    // Dates as ISO text are refused for this field, and the whole document is skipped. The grace
    // start in a later test does accept such text.
    unreadable.insert(QStringLiteral("createdAt"), QStringLiteral("2026-01-01T00:00:00Z"));
    QVariantMap other = subscriptionDoc(QStringLiteral("odd"), QStringLiteral("paused"), kNow.addDays(1),
                                        QStringLiteral("marketplace"));
    // The text "true" doesn't count as a boolean, so the flag must read as false.
    other.insert(QStringLiteral("cancelAtPeriodEnd"), QStringLiteral("true"));
    // "later" is passed last but comes out first, so the result doesn't follow input order.
    const QList<SubscriptionModel> list = SubscriptionHelper::parseSubscriptions(
        {other, unreadable, subscriptionDoc(QStringLiteral("later"), QStringLiteral("Canceled"), kNow.addDays(7))});
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].id, QStringLiteral("later"));
    EXPECT_EQ(list[0].status, SubscriptionStatus::cancelled);
    EXPECT_EQ(list[0].period, BillingPeriod::yearly);
    EXPECT_DOUBLE_EQ(list[0].usdAmount, 95.04);
    // An unknown kind is still read and listed.
    EXPECT_EQ(list[1].type, SubscriptionType::hosting);
    // "paused" is not a known status and is read as active.
    EXPECT_EQ(list[1].status, SubscriptionStatus::active);
    EXPECT_FALSE(list[1].cancelAtPeriodEnd);

    // Dereferencing relies on toMap() writing everything fromMap() requires. Comparing the maps
    // afterwards shows that a second pass changes nothing.
    SubscriptionModel roundTrip = *SubscriptionModel::fromMap(list[0].toMap());
    EXPECT_EQ(roundTrip.renewDate, list[0].renewDate);
    EXPECT_EQ(roundTrip.toMap(), list[0].toMap());
    // An unset project is left out of the map rather than written as an empty value.
    EXPECT_FALSE(list[0].toMap().contains(QStringLiteral("projectId")));
    EXPECT_EQ(SubscriptionTypes::fromString(QStringLiteral("Version_Control")), SubscriptionType::gitStorage);
    EXPECT_EQ(SubscriptionTypes::label(SubscriptionType::deployMaintenance), QStringLiteral("Store maintenance"));
}

TEST(SubscriptionRecordsTest, RunningSubscriptionsKeepPaidPeriodsAndStorageGrace)
{
    QVariantMap grace = subscriptionDoc(QStringLiteral("grace"), QStringLiteral("expired"), kNow.addDays(-20),
                                        QStringLiteral("git_storage"));
    grace.insert(QStringLiteral("enforcementPhase"), QStringLiteral("storage_grace"));
    // A cancelled subscription runs until its paid period ends, but an expired one with the same
    // date doesn't, nor does an active one whose date has passed. "grace" ended 20 days ago and is
    // kept because of its enforcement phase.
    const QList<SubscriptionModel> list = SubscriptionHelper::parseSubscriptions({
        subscriptionDoc(QStringLiteral("canceled"), QStringLiteral("canceled"), kNow.addDays(7)),
        subscriptionDoc(QStringLiteral("expired"), QStringLiteral("expired"), kNow.addDays(7)),
        subscriptionDoc(QStringLiteral("ended"), QStringLiteral("active"), kNow.addDays(-1)),
        grace,
    });
    QStringList running;
    for (const SubscriptionModel &s : SubscriptionHelper::activeSubscriptions(list, kNow))
        running << s.id;
    EXPECT_EQ(running, QStringList({QStringLiteral("canceled"), QStringLiteral("grace")}));
    EXPECT_FALSE(list[0].isActive(kNow)); // cancelled, though still running
}

TEST(SubscriptionRecordsTest, StorageDeletionDayIsCountedInUtc)
{
    QVariantMap doc = subscriptionDoc(QStringLiteral("g"), QStringLiteral("expired"), kNow.addDays(-20),
                                      QStringLiteral("gitstorage"));
    // 23:30 UTC on 5 March is already 08:30 on 6 March in Tokyo, so counting in local days would
    // move the result by a day. The expected midnight lies 31 calendar days after 5 March. Both a
    // timestamp and ISO text must lead to it.
    for (const QVariant &start : {stamp(QDateTime(QDate(2026, 3, 5), QTime(23, 30), QTimeZone::utc())),
                                  QVariant(QStringLiteral("2026-03-05T23:30:00Z"))}) {
        for (const char *zone : {"UTC", "Asia/Tokyo"}) {
            SCOPED_TRACE(zone);
            const test::ScopedEnv tz("TZ", zone);
            // Makes the C library read the changed TZ; setting the variable alone may leave the
            // old zone in use.
            tzset();
            doc.insert(QStringLiteral("storageGraceStartedAt"), start);
            const auto model = SubscriptionModel::fromMap(doc);
            ASSERT_TRUE(model);
            EXPECT_TRUE(model->isStorageDeletionGrace());
            EXPECT_EQ(model->storageDeletionOn(), QDateTime(QDate(2026, 4, 5), QTime(0, 0), QTimeZone::utc()));
        }
    }
    // Read TZ again once the loop's last ScopedEnv is gone, so later tests don't inherit Tokyo
    // time.
    tzset();
    doc.insert(QStringLiteral("storageGraceStartedAt"), QStringLiteral("soon"));
    // An unreadable start gives no deletion day, and without that day the record isn't in grace,
    // although its status is still expired.
    EXPECT_FALSE(SubscriptionModel::fromMap(doc)->storageDeletionOn());
    EXPECT_FALSE(SubscriptionModel::fromMap(doc)->isStorageDeletionGrace());
}

TEST(SubscriptionRecordsTest, StreamDeliversTheUsersListOnEveryChange)
{
    test::InstalledFakeAuth auth;
    auth->setUser(test::FakeAuthClient::sampleUser(QStringLiteral("u1")));
    test::StoreFixture store;
    CRUDFirestore crud(store.shared());
    // Declared before the subscription handle, and so destroyed after it, because the callback
    // writes into this list.
    QList<QList<SubscriptionModel>> seen;
    Subscription live = SubscriptionHelper::streamForUser(crud, QStringLiteral("u1"),
                                                          [&](const QList<SubscriptionModel> &list) { seen << list; });
    // Waiting for the first, empty delivery proves that the later list comes from a change and not
    // from the initial read.
    ASSERT_TRUE(test::pumpUntil([&] { return seen.size() == 1; }));
    EXPECT_TRUE(seen.last().isEmpty());
    QVariantMap mine = subscriptionDoc(QString(), QStringLiteral("active"), kNow.addDays(7));
    // With no uid in the data, the id expected at the end, s1, has to come from the document's
    // path.
    mine.remove(QStringLiteral("uid"));
    QVariantMap theirs = mine;
    theirs.insert(QStringLiteral("userUid"), QStringLiteral("u2"));
    // The other user's record is written first, so a missing filter would show up as s2 in the
    // delivered list.
    store.put(QStringLiteral("Billing/commerce/Subscriptions/s2"), theirs);
    store.put(QStringLiteral("Billing/commerce/Subscriptions/s1"), mine);
    ASSERT_TRUE(test::pumpUntil([&] { return !seen.last().isEmpty(); }));
    ASSERT_EQ(seen.last().size(), 1);
    EXPECT_EQ(seen.last()[0].id, QStringLiteral("s1"));
}

} // namespace
} // namespace orvane
