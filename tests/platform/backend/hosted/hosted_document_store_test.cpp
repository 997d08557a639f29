/*
 * Runs the hosted document store against a fake Firestore server and checks listeners,
 * reconnection, token renewal, access rules and missing documents. Listener tests collect
 * snapshots through listenInto into a Seen, then compare what arrived with what was written.
 * Writes often go through a second store on the same server, so a change can reach the listening
 * store only through the service. Events must be pumped, by settle or pumpUntil, before a recorded
 * result is looked at, and reconnect delays pass only when the fake clock is advanced.
 */
#include "app/platform/backend/hosted/grpc/hosted_document_store.h"
#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_firestore/fake_firestore_server.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace orvane {
namespace {

using test::FakeClock;
using test::FakeFirestoreServer;
using test::pumpUntil;
using test::runTask;
using test::StoreFixture;
using test::StoreKind;

std::shared_ptr<test::FakeAuthClient> ownerAuth() { return test::FakeAuthClient::signedIn(QStringLiteral("owner")); }

// Another program's handle on the same service.
std::shared_ptr<HostedDocumentStore> secondHandle(FakeFirestoreServer &server)
{
    return std::make_shared<HostedDocumentStore>(server.host(), server.databaseName(), ownerAuth());
}

// One entry goes into ids and one into changes for each snapshot, so equal indexes describe the
// same snapshot and the size counts deliveries.
struct Seen {
    std::vector<QStringList> ids;
    std::vector<QStringList> changes;
    std::vector<StoreCode> errors;
};

// The callbacks hold seen by reference, so it must outlive the subscription. Callers declare the
// Seen first, and locals are destroyed in reverse order.
Subscription listenInto(DocumentStore &store, const Query &query, Seen &seen)
{
    return store.listenQuery(
        query,
        [&seen](const QuerySnapshot &snapshot) {
            QStringList ids;
            for (const DocumentSnapshot &doc : snapshot.docs)
                ids << doc.id;
            QStringList changes;
            // A change is recorded as its wire name, a space and the id, for example "added p0",
            // so a test can compare whole lists of text.
            for (const DocumentChange &change : snapshot.changes)
                changes << toWire(change.type) + QLatin1Char(' ') + change.doc.id;
            seen.ids.push_back(ids);
            seen.changes.push_back(changes);
        },
        [&seen](const StoreError &error) { seen.errors.push_back(error.code()); });
}

TEST(HostedDocumentStoreTest, AListenerSeesAnotherHandlesWriteAndNothingAfterItIsCancelled)
{
    StoreFixture fixture(StoreKind::Hosted);
    fixture.put("Projects/p1", {{"name", "one"}});
    Seen seen;
    Subscription subscription = listenInto(fixture.documents(), Query("Projects").orderBy("name"), seen);
    fixture.settle();
    ASSERT_EQ(seen.ids.size(), 1u);

    const std::shared_ptr<HostedDocumentStore> other = secondHandle(fixture.server());
    // "a first" sorts before "one", so p0 must come ahead of p1 although it was written later.
    // This shows that the order follows the name field and not arrival.
    runTask(other->set("Projects/p0", {{"name", "a first"}}));
    ASSERT_TRUE(pumpUntil([&] { return seen.ids.size() == 2; }));
    EXPECT_EQ(seen.ids.back(), (QStringList{"p0", "p1"}));
    EXPECT_EQ(seen.changes.back(), (QStringList{"added p0"}));

    subscription.cancel();
    runTask(other->set("Projects/p2", {{"name", "two"}}));
    // The service has answered both handles' writes by the time the
    // fixture's own write is seen by a new listener.
    fixture.put("Projects/p3", {{"name", "three"}});
    Seen later;
    Subscription again = listenInto(fixture.documents(), Query("Projects"), later);
    fixture.settle();
    ASSERT_EQ(later.ids.size(), 1u);
    EXPECT_EQ(later.ids.front(), (QStringList{"p0", "p1", "p2", "p3"}));
    // Still the first snapshot and the one for p0. The new listener has shown p2 and p3 to be in
    // the service, so the cancelled one was not merely waiting for them.
    EXPECT_EQ(seen.ids.size(), 2u);
}

TEST(HostedDocumentStoreTest, ALostStreamComesBackWithItsResumeTokenAndShowsOnlyWhatChanged)
{
    FakeClock clock;
    StoreFixture fixture(StoreKind::Hosted);
    fixture.put("Tasks/a", {{"rank", 1}});
    fixture.put("Tasks/b", {{"rank", 2}});
    Seen seen;
    Subscription subscription = listenInto(fixture.documents(), Query("Tasks").orderBy("rank"), seen);
    fixture.settle();
    ASSERT_EQ(seen.ids.size(), 1u);

    fixture.server().dropListenStreams();
    // The stream's loss is noticed: its return waits on the clock.
    ASSERT_TRUE(pumpUntil([&] { return clock.pendingTimers() > 0; }));
    // The wait is the base delay plus at most a quarter of it: a base of 1000 ms would allow 1000
    // to 1250 ms.
    EXPECT_GE(clock.nextDueIn(), HostedDocumentStore::firstReconnectDelayMs);
    EXPECT_LE(clock.nextDueIn(), HostedDocumentStore::firstReconnectDelayMs * 5 / 4);
    // The clock has not moved, so the stream is still down while these two writes are made. The
    // listener can learn of them only after reconnecting.
    const std::shared_ptr<HostedDocumentStore> other = secondHandle(fixture.server());
    runTask(other->remove("Tasks/a"));
    runTask(other->set("Tasks/c", {{"rank", 3}}));

    // Advancing by the upper bound makes the timer due whichever delay in the range was picked.
    clock.advance(HostedDocumentStore::firstReconnectDelayMs * 5 / 4);
    ASSERT_TRUE(pumpUntil([&] { return seen.ids.size() == 2; }));
    EXPECT_EQ(fixture.server().resumeTokensSeen().size(), 1);
    EXPECT_EQ(seen.ids.back(), (QStringList{"b", "c"}));
    // The held set goes from a, b to b, c. A listener that began again from nothing would report b
    // as added too; resuming leaves it out.
    EXPECT_EQ(seen.changes.back(), (QStringList{"removed a", "added c"}));
    EXPECT_TRUE(seen.errors.empty());
}

TEST(HostedDocumentStoreTest, AnExistenceFilterThatDisagreesStartsTheTargetOverWithoutItsToken)
{
    StoreFixture fixture(StoreKind::Hosted);
    fixture.put("Tasks/a", {{"rank", 1}});
    fixture.put("Tasks/b", {{"rank", 2}});
    Seen seen;
    Subscription subscription = listenInto(fixture.documents(), Query("Tasks"), seen);
    fixture.settle();
    ASSERT_EQ(seen.ids.size(), 1u);

    // What the client holds agrees: nothing happens.
    fixture.server().sendExistenceFilter(2);
    // This write gives the test something to wait for after the filter. With its snapshot
    // delivered and the target count still 1, the agreeing filter caused no restart.
    fixture.put("Tasks/c", {{"rank", 3}});
    fixture.settle();
    EXPECT_EQ(fixture.server().listenTargetsAdded(), 1);
    ASSERT_EQ(seen.ids.size(), 2u);

    // The client holds a, b and c, so a count of 5 disagrees and the query's target is added a
    // second time.
    fixture.server().sendExistenceFilter(5);
    ASSERT_TRUE(pumpUntil([&] { return fixture.server().listenTargetsAdded() == 2; }));
    fixture.put("Tasks/d", {{"rank", 4}});
    fixture.settle();
    // A resume token would ask the service to continue from the state just found to be wrong, so
    // the second target must be sent without one.
    EXPECT_TRUE(fixture.server().resumeTokensSeen().isEmpty());
    // Started over, the listener is told only of what changed.
    ASSERT_EQ(seen.ids.size(), 3u);
    EXPECT_EQ(seen.changes.back(), (QStringList{"added d"}));
    EXPECT_EQ(seen.ids.back(), (QStringList{"a", "b", "c", "d"}));
}

TEST(HostedDocumentStoreTest, AnUnauthenticatedCallRenewsTheTokenOnceAndRunsAgain)
{
    FakeFirestoreServer server;
    // A stale token names nobody; the renewed one is the back end's.
    const std::shared_ptr<test::FakeAuthClient> auth = test::FakeAuthClient::signedIn(QStringLiteral("stale"));
    auth->setRenewedToken(QStringLiteral("owner"));
    HostedDocumentStore store(server.host(), server.databaseName(), auth);
    runTask(store.set("Docs/d", {{"v", 1}}));
    // The first attempt uses the cached token "stale" and is refused. One forced refresh yields
    // "owner" and the repeated call succeeds, so each counter stands at 1.
    EXPECT_EQ(auth->cachedTokenCount(), 1);
    EXPECT_EQ(auth->forcedRefreshCount(), 1);

    // A token that stays refused fails the call as the service says.
    HostedDocumentStore refused(server.host(), server.databaseName(),
                                test::FakeAuthClient::signedIn(QStringLiteral("stale")));
    EXPECT_EQ(test::storeCodeThrownBy([&] { runTask(refused.get(QStringLiteral("Docs/d"))); }),
              StoreCode::Unauthenticated);
}

// An ID token as the authentication emulator signs it: not at all.
QString emulatorToken(const QString &uid, const QString &email) { return FakeFirestoreServer::idTokenFor(uid, email); }

TEST(HostedDocumentStoreTest, AUsersCallsMeetTheStoresRulesForThatUser)
{
    StoreFixture fixture(StoreKind::Hosted);
    fixture.put("Users/member", {{"name", "Ada"}});
    const QString stranger = emulatorToken(QStringLiteral("stranger"), QStringLiteral("s@example.com"));
    HostedDocumentStore asStranger(fixture.server().host(), fixture.server().databaseName(),
                                   test::FakeAuthClient::signedIn(stranger));
    EXPECT_EQ(test::storeCodeThrownBy([&] {
                  runTask(asStranger.set(QStringLiteral("Users/member"), {{QStringLiteral("name"), QStringLiteral("Eve")}},
                                         WriteMode::Merge));
              }),
              StoreCode::PermissionDenied);
    // Read back through the fixture's own store, the record still holds "Ada": the refused merge
    // changed nothing.
    EXPECT_EQ(fixture.read("Users/member"), (QVariantMap{{"name", "Ada"}}));

    // Listing user records is not a stranger's to do: the listener hears so
    // once, and nothing after.
    Seen seen;
    Subscription refused = listenInto(asStranger, Query("Users"), seen);
    ASSERT_TRUE(pumpUntil([&] { return !seen.errors.empty(); }));
    // This record matches the refused query, so a listener that was still active would have a
    // snapshot to deliver once events are processed.
    fixture.put("Users/another", {{"name", "Bo"}});
    test::processEvents();
    EXPECT_EQ(seen.errors, (std::vector<StoreCode>{StoreCode::PermissionDenied}));
    EXPECT_TRUE(seen.ids.empty());
}

TEST(HostedDocumentStoreTest, AMissingDocumentIsTheServersAnswerAndUpdatingItIsNotFound)
{
    FakeFirestoreServer server;
    HostedDocumentStore store(server.host(), server.databaseName(), ownerAuth());
    // Unlike set, which creates the document where there is none, update needs an existing one.
    EXPECT_EQ(test::storeCodeThrownBy([&] { runTask(store.update(QStringLiteral("Docs/none"), {{"a", 1}})); }),
              StoreCode::NotFound);
    // Reading an absent document is no error: the task returns a snapshot with exists false, and
    // its id is still the last part of the path.
    const DocumentSnapshot missing = runTask(store.get(QStringLiteral("Docs/none"), ReadSource::Server));
    EXPECT_FALSE(missing.exists);
    EXPECT_FALSE(missing.isFromCache);
    EXPECT_EQ(missing.id, QStringLiteral("none"));
}

TEST(HostedDocumentStoreTest, AUserRecordWrittenWithoutABalanceGetsTheStartingOneAsATriggerWouldGiveIt)
{
    StoreFixture fixture(StoreKind::Hosted);
    fixture.server().setStartingBalance(2500);
    const std::shared_ptr<HostedDocumentStore> owner = secondHandle(fixture.server());
    runTask(owner->set("Users/u1", {{"name", "Ada"}}));
    runTask(owner->set("Users/u2", {{"name", "Bob"}, {"tokenBalance", 7}}));
    // A document nested below a user is not itself a user record, so it must come back without a
    // balance. Of the two records above, u1 gets 2500 and u2 keeps the 7 it was written with.
    runTask(owner->set("Users/u1/Private/keys", {{"k", "v"}}));
    EXPECT_EQ(runTask(owner->get("Users/u1")).data.value("tokenBalance").toLongLong(), 2500);
    EXPECT_EQ(runTask(owner->get("Users/u2")).data.value("tokenBalance").toLongLong(), 7);
    EXPECT_FALSE(runTask(owner->get("Users/u1/Private/keys")).data.contains("tokenBalance"));
}

} // namespace
} // namespace orvane
