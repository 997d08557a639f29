/*
 * Checks which events store listeners receive, in what order and with which indexes. A test
 * registers a listener, commits writes and lets the event loop deliver; the callbacks append to a
 * recorder that the test then compares with expected lists. The recorder also replays the reported
 * index changes on its own list, so wrong indexes show up even where a test does not look at them.
 * The parameterised tests run against both the embedded and the hosted kind, while those about
 * queued events and planned failures use the embedded store alone.
 */
#include "app/platform/backend/store_error.h"
#include "tests/fixtures/fake_firestore/fake_firestore_server.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// "added b 0->-1"-style lines, easy to compare as a list.
QString listenerChangeText(const DocumentChange &change)
{
    // The two strings fill %1 and %2 in one pass, then each number takes the lowest marker left,
    // so the old index must be passed before the new one.
    return QStringLiteral("%1 %2 %3->%4")
        .arg(toWire(change.type), change.doc.id)
        .arg(change.oldIndex)
        .arg(change.newIndex);
}

std::string listenerText(const QStringList &list) { return list.join(" | ").toStdString(); }

// Collects what one query listener receives. Each snapshot adds one entry to both changes and ids,
// so equal positions in the two vectors describe the same event.
struct QueryEvents {
    std::vector<QStringList> changes; // per event
    std::vector<QStringList> ids;     // per event
    std::vector<StoreCode> errors;
    // The list a listener keeps by applying each change at its indexes; it
    // must always equal the snapshot's documents.
    QStringList mirror;
    // Counted instead of asserted, so a test can run through all its events and check for 0 at the
    // end.
    int mirrorMismatches = 0;

    // Applies the changes one after another, so each index refers to the list as the earlier
    // changes of the same event left it. An index of -1 means no place on that side: an addition
    // only inserts, a removal only removes, and a modification does both. For example, [i1, i2]
    // with "removed i1 0->-1" becomes [i2], and "added i3 -1->1" then gives [i2, i3].
    void record(const QuerySnapshot &snapshot)
    {
        for (const auto &change : snapshot.changes) {
            if (change.oldIndex >= 0 && (change.oldIndex >= mirror.size() || mirror[change.oldIndex] != change.doc.id))
                ++mirrorMismatches;
            if (change.oldIndex >= 0 && change.oldIndex < mirror.size())
                mirror.removeAt(change.oldIndex);
            // QList::insert accepts positions from 0 to the size, so a larger index is clamped to
            // keep the recorder running.
            if (change.newIndex >= 0)
                mirror.insert(qMin<qsizetype>(change.newIndex, mirror.size()), change.doc.id);
        }
        QStringList c;
        for (const auto &change : snapshot.changes)
            c << listenerChangeText(change);
        changes.push_back(c);
        QStringList i;
        for (const auto &doc : snapshot.docs)
            i << doc.id;
        ids.push_back(i);
        // The mirror carries over from event to event, so the comparison also depends on every
        // earlier event having been applied.
        if (mirror != i)
            ++mirrorMismatches;
    }
};

} // namespace

// Not derived from a gtest class, so that both a parameterised and a plain fixture can add it as a
// second base.
class ListenerCase {
protected:
    explicit ListenerCase(StoreKind kind) : fixture(kind) {}

    // Both callbacks hold a reference to events, which must therefore outlive the listener. The
    // tests declare it before the Subscription, so it is destroyed after it.
    Subscription listen(const Query &query, QueryEvents &events)
    {
        return fixture.documents().listenQuery(
            query, [&events](const QuerySnapshot &s) { events.record(s); },
            [&events](const StoreError &e) { events.errors.push_back(e.code()); });
    }

    // Puts everything build adds into a single commit and settles before returning, so a caller
    // can count events straight away.
    void write(const std::function<void(WriteBatch &)> &build)
    {
        WriteBatch batch;
        build(batch);
        runTask(fixture.documents().commit(std::move(batch)));
        fixture.settle();
    }

    // The store() accessor is used here for the embedded kind only and server() for the hosted
    // kind only; documents() serves both.
    StoreFixture fixture;
};

class StoreListenerTest : public ::testing::TestWithParam<StoreKind>, public ListenerCase {
protected:
    StoreListenerTest() : ListenerCase(GetParam()) {}
};

// What the embedded store does within one turn of the event loop, and its
// planned failures.
class EmbeddedStoreListenerTest : public ::testing::Test, public ListenerCase {
protected:
    EmbeddedStoreListenerTest() : ListenerCase(StoreKind::Embedded) {}
};

TEST_P(StoreListenerTest, DocumentListenerSeesEachRealChangeAfterItsCommit)
{
    std::vector<std::pair<bool, QVariantMap>> events;
    Subscription subscription = fixture.documents().listenDocument(
        "Docs/d", [&](const DocumentSnapshot &s) { events.emplace_back(s.exists, s.data); });
    EXPECT_TRUE(events.empty()) << "the first snapshot comes from the event loop, not from inside the call";
    // Delivers the first snapshot, which reports the missing document as (false, {}), before
    // anything is written.
    fixture.settle();

    runTask(fixture.documents().set("Docs/d", {{"v", 1}}));
    if (fixture.kind() == StoreKind::Embedded) {
        EXPECT_EQ(events.size(), 1u) << "queued after the commit";
    }
    fixture.settle();
    write([](WriteBatch &b) { b.set("Docs/d", {{"v", 1}}); });        // same data: nothing
    write([](WriteBatch &b) { b.set("Docs/other", {{"v", 1}}); });    // another document: nothing
    write([](WriteBatch &b) { b.update("Docs/d", {{"v", 2}}); });
    write([](WriteBatch &b) { b.update("Docs/d", {{"v", 2.0}}); });   // 2 -> 2.0 is a change of kind
    write([](WriteBatch &b) { b.remove("Docs/d"); });
    write([](WriteBatch &b) { b.remove("Docs/d"); });                 // already gone: nothing
    write([](WriteBatch &b) { b.set("Docs/d", {{"v", 3}}); });

    const std::vector<std::pair<bool, QVariantMap>> expected = {
        {false, {}}, {true, {{"v", 1}}}, {true, {{"v", 2}}}, {true, {{"v", 2.0}}}, {false, {}}, {true, {{"v", 3}}},
    };
    EXPECT_EQ(events, expected);
    // QVariant compares numbers by value across types, so 2 equals 2.0 in the list comparison
    // above. Only the type check proves that the double arrived.
    EXPECT_EQ(events[3].second["v"].typeId(), QMetaType::Double);

    subscription.cancel();
    write([](WriteBatch &b) { b.set("Docs/d", {{"v", 4}}); });
    EXPECT_EQ(events.size(), expected.size());
    if (fixture.kind() == StoreKind::Embedded) {
        EXPECT_EQ(fixture.store().listenerCount(), 0);
    } else {
        // The server learns of the cancellation through the connection, so the closed stream is
        // awaited instead of expected at once.
        EXPECT_TRUE(pumpUntil([&] { return fixture.server().openListenStreams() == 0; }));
    }
}

TEST_P(StoreListenerTest, QueryListenerReportsAddedModifiedAndRemovedInOrder)
{
    fixture.put("Tasks/a", {{"open", true}, {"rank", 10}});
    fixture.put("Tasks/b", {{"open", true}, {"rank", 20}});
    fixture.put("Tasks/z", {{"open", false}, {"rank", 5}});
    QueryEvents events;
    Subscription subscription =
        listen(Query("Tasks").where("open", QueryOperator::Equal, true).orderBy("rank"), events);
    fixture.settle();

    struct Step {
        const char *name;
        std::function<void(WriteBatch &)> write;
        // When this is empty, ids is not compared either.
        QStringList changes; // empty: no event expected
        QStringList ids;
    };
    // Each step starts from the result the previous one left, so the order matters. The first
    // snapshot is a (10), b (20); c with rank 15 lands at index 1 and pushes b to index 2, which
    // is why the next step reports b as 2->0.
    const std::vector<Step> steps = {
        {"added in the middle", [](WriteBatch &b) { b.set("Tasks/c", {{"open", true}, {"rank", 15}}); },
         {"added c -1->1"}, {"a", "c", "b"}},
        {"moved by its new rank", [](WriteBatch &b) { b.update("Tasks/b", {{"rank", 1}}); },
         {"modified b 2->0"}, {"b", "a", "c"}},
        {"changed in place", [](WriteBatch &b) { b.update("Tasks/a", {{"note", "x"}}); },
         {"modified a 1->1"}, {"b", "a", "c"}},
        {"a document outside the result", [](WriteBatch &b) { b.update("Tasks/z", {{"rank", 6}}); }, {}, {}},
        {"another collection", [](WriteBatch &b) { b.set("Other/a", {{"open", true}, {"rank", 1}}); }, {}, {}},
        {"no longer matching", [](WriteBatch &b) { b.update("Tasks/c", {{"open", false}}); },
         {"removed c 2->-1"}, {"b", "a"}},
        {"deleted", [](WriteBatch &b) { b.remove("Tasks/b"); }, {"removed b 0->-1"}, {"a"}},
        {"one batch: removals, then additions, then modifications",
         [](WriteBatch &b) {
             // Ranks end as e 1, z 6 (set by an earlier step), d 30 and a 40. From [a], the
             // additions give [e, a], [e, z, a] and [e, z, a, d]; a then moves from 2 to 3.
             b.set("Tasks/d", {{"open", true}, {"rank", 30}});
             b.update("Tasks/a", {{"rank", 40}});
             b.set("Tasks/e", {{"open", true}, {"rank", 1}});
             b.update("Tasks/z", {{"open", true}});
         },
         {"added e -1->0", "added z -1->1", "added d -1->3", "modified a 2->3"}, {"e", "z", "d", "a"}},
        {"removal and addition together",
         [](WriteBatch &b) {
             // Removing e leaves [z, d, a], so f with rank 35 goes in at index 2, between d (30)
             // and a (40).
             b.remove("Tasks/e");
             b.set("Tasks/f", {{"open", true}, {"rank", 35}});
         },
         {"removed e 0->-1", "added f -1->2"}, {"z", "d", "f", "a"}},
    };
    // Starts at 1 for the first snapshot, which arrived before any step.
    size_t expectedEvents = 1;
    for (const auto &step : steps) {
        write(step.write);
        if (step.changes.isEmpty()) {
            EXPECT_EQ(events.changes.size(), expectedEvents) << step.name;
            continue;
        }
        ++expectedEvents;
        // Must stop the test on failure, since back() would otherwise return the event of an
        // earlier step.
        ASSERT_EQ(events.changes.size(), expectedEvents) << step.name;
        EXPECT_EQ(listenerText(events.changes.back()), listenerText(step.changes)) << step.name;
        EXPECT_EQ(listenerText(events.ids.back()), listenerText(step.ids)) << step.name;
    }
    EXPECT_EQ(listenerText(events.changes.front()), "added a -1->0 | added b -1->1");
    EXPECT_EQ(events.mirrorMismatches, 0);
    EXPECT_TRUE(events.errors.empty());
}

TEST_P(StoreListenerTest, LimitedQueryRefillsFromBeyondItsLimit)
{
    for (int i = 1; i <= 4; ++i)
        fixture.put(QStringLiteral("Items/i%1").arg(i), {{"rank", i}});
    QueryEvents events;
    Subscription subscription = listen(Query("Items").orderBy("rank").limit(2), events);
    fixture.settle();
    ASSERT_EQ(events.ids.size(), 1u);
    EXPECT_EQ(listenerText(events.ids.back()), "i1 | i2");

    write([](WriteBatch &b) { b.update("Items/i4", {{"rank", 9}}); }); // beyond the limit: nothing
    EXPECT_EQ(events.ids.size(), 1u);
    write([](WriteBatch &b) { b.remove("Items/i1"); });
    ASSERT_EQ(events.ids.size(), 2u);
    // i3 was not written itself; it enters because the removal frees a place. Its index 1 counts
    // after i1 has gone.
    EXPECT_EQ(listenerText(events.changes.back()), "removed i1 0->-1 | added i3 -1->1");
    EXPECT_EQ(listenerText(events.ids.back()), "i2 | i3");
    EXPECT_EQ(events.mirrorMismatches, 0);
}

TEST_F(EmbeddedStoreListenerTest, CancelledListenerGetsNothingAlreadyQueued)
{
    QueryEvents events;
    Subscription subscription = listen(Query("Items"), events);
    runTask(fixture.store().set("Items/a", {{"v", 1}}));
    subscription.cancel(); // the first snapshot and the change are both still queued
    // Runs the event loop's queue; without this the empty list would prove nothing about
    // cancelling.
    StoreFixture::deliver();
    EXPECT_TRUE(events.changes.empty());
}

TEST_F(EmbeddedStoreListenerTest, FailuresReachTheListenerAndEndIt)
{
    // Applies to one listen call only: the first listener on Items fails and the second, on the
    // same path, works.
    fixture.store().faults().failNext(StoreOperation::Listen, "Items", StoreCode::PermissionDenied);
    QueryEvents denied;
    Subscription first = listen(Query("Items"), denied);
    QueryEvents allowed;
    Subscription second = listen(Query("Items"), allowed);
    std::vector<StoreCode> documentErrors;
    // Items names a collection, not a document, and the error arrives through the callback instead
    // of being thrown.
    Subscription third = fixture.store().listenDocument(
        "Items", [](const DocumentSnapshot &) {}, [&](const StoreError &e) { documentErrors.push_back(e.code()); });
    StoreFixture::deliver();

    EXPECT_EQ(denied.errors, (std::vector<StoreCode>{StoreCode::PermissionDenied}));
    EXPECT_TRUE(denied.changes.empty());
    EXPECT_EQ(allowed.changes.size(), 1u);
    EXPECT_EQ(documentErrors, (std::vector<StoreCode>{StoreCode::InvalidArgument}));
    EXPECT_EQ(fixture.store().listenerCount(), 1);

    write([](WriteBatch &b) { b.set("Items/a", {{"v", 1}}); });
    EXPECT_TRUE(denied.changes.empty());
    // One event is the first snapshot, sent even though Items was empty, and the other is the
    // write.
    EXPECT_EQ(allowed.changes.size(), 2u);
}

// The last argument turns each kind into a test name suffix, which gtest requires to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, StoreListenerTest, ::testing::Values(StoreKind::Embedded, StoreKind::Hosted),
                         [](const auto &info) { return storeKindName(info.param); });
