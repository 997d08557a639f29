/*
 * Tests the check that stands in for the composite index rules of Firestore, first alone and then
 * inside the fake service. requiredIndex() works out which index a query needs, if any, and
 * check() compares that need with the indexes declared in a JSON file. The last two tests hand
 * such a file to the fake server through requireIndexes(): a bad file must be refused with its
 * path in the error, and a good one must make the server reject unserved queries and listeners as
 * FailedPrecondition.
 */
#include "app/platform/backend/hosted/grpc/hosted_document_store.h"
#include "tests/fixtures/fake_firestore/fake_firestore_server.h"
#include "tests/fixtures/fake_firestore/firestore_index_check.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace orvane {
namespace {

using test::FirestoreIndexCheck;

// The expected text lists equality and membership fields first, then the inequality and the
// orderings. An inequality without an ordering adds its field as ascending, so owner == "u1" with
// rank >= 1 needs (owner ASCENDING, rank ASCENDING). A field both compared and ordered appears
// once. A nested path is named by its last collection, so "Projects/p1/Chats/c1/Messages" becomes
// "Messages".
TEST(FirestoreIndexCheckTest, AQueryNeedsACompositeIndexOnlyWhenItOrdersOrComparesBesideAnotherField)
{
    struct Case {
        const char *name;
        Query query;
        const char *needed; // nullptr: single-field indexes serve it
    };
    const FieldPath id = FieldPath::documentId();
    const Case cases[] = {
        {"one ordering", Query("Projects").orderBy("updatedAt", true), nullptr},
        {"equalities merge",
         Query("Notifications").where("type", QueryOperator::Equal, "a").where("status", QueryOperator::Equal, "b"),
         nullptr},
        {"an inequality ordered on itself",
         Query("Tasks").where("rank", QueryOperator::GreaterThanOrEqual, 1).orderBy("rank"), nullptr},
        {"the document id counts for nothing",
         Query("Tasks").where(id, QueryOperator::In, QVariantList{"a"}).orderBy("rank"), nullptr},
        {"an ordering on an equality's field",
         Query("Tasks").where("a", QueryOperator::Equal, 1).orderBy("a", true), nullptr},
        {"membership and an ordering",
         Query("Projects").where("memberUids", QueryOperator::ArrayContains, "u1").orderBy("updatedAt", true),
         "Projects (memberUids CONTAINS, updatedAt DESCENDING)"},
        {"an equality and an inequality",
         Query("Tasks").where("owner", QueryOperator::Equal, "u1").where("rank", QueryOperator::GreaterThanOrEqual, 1),
         "Tasks (owner ASCENDING, rank ASCENDING)"},
        {"an inequality ordered after itself",
         Query("Projects/p1/Chats/c1/Messages")
             .where("isOverflowPart", QueryOperator::NotEqual, true)
             .orderBy("isOverflowPart")
             .orderBy("createdAt", true),
         "Messages (isOverflowPart ASCENDING, createdAt DESCENDING)"},
        {"two orderings", Query("Tasks").orderBy("a").orderBy("b", true), "Tasks (a ASCENDING, b DESCENDING)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<FirestoreIndexCheck::Index> needed = FirestoreIndexCheck::requiredIndex(c.query);
        if (!c.needed) {
            // The description is built only when the expectation fails, which is exactly when
            // needed holds a value, so the dereference is valid.
            EXPECT_FALSE(needed) << FirestoreIndexCheck::describe(*needed).toStdString();
            continue;
        }
        ASSERT_TRUE(needed);
        EXPECT_EQ(FirestoreIndexCheck::describe(*needed), QString::fromUtf8(c.needed));
    }
}

// The two leading fields have different directions on purpose: a query that pins them by equality
// must be served whatever direction they are declared in.
const QByteArray kTaskIndexes = R"({"indexes": [{"collectionGroup": "Tasks", "queryScope": "COLLECTION", "fields": [
  {"fieldPath": "status", "order": "ASCENDING"},
  {"fieldPath": "owner", "order": "DESCENDING"},
  {"fieldPath": "rank", "order": "DESCENDING"}]}]})";

// Both equalities together with rank descending match the declared index. Turning rank round, or
// dropping the equality on status, which leads the index, leaves the query unserved.
TEST(FirestoreIndexCheckTest, ADeclaredIndexServesItsEqualitiesInAnyOrderAndItsOrderingsExactly)
{
    const FirestoreIndexCheck check = FirestoreIndexCheck::fromJson(kTaskIndexes, QStringLiteral("tasks"));
    // The equalities are given as owner, then status, the reverse of the declared order. Adding an
    // ordering below does not change this query, so both cases start from the same one.
    const Query pinned =
        Query("Tasks").where("owner", QueryOperator::Equal, "u1").where("status", QueryOperator::Equal, "open");
    struct Case {
        const char *name;
        Query query;
        bool served;
    };
    const Case cases[] = {
        {"equalities in the other order", pinned.orderBy("rank", true), true},
        {"the ordering reversed", pinned.orderBy("rank"), false},
        {"another collection", Query("Jobs").where("owner", QueryOperator::Equal, "u1").orderBy("rank", true), false},
        {"an equality fewer", Query("Tasks").where("owner", QueryOperator::Equal, "u1").orderBy("rank", true), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<StoreCode> code = test::storeCodeThrownBy([&] { check.check(c.query); });
        // No exception, seen as nullopt, means served; anything unserved must throw
        // FailedPrecondition and no other code.
        EXPECT_EQ(code, c.served ? std::nullopt : std::optional(StoreCode::FailedPrecondition));
    }
}

TEST(FirestoreIndexCheckTest, AnIndexFileThatIsNotJsonOrHasNoListIsRefusedNamingIt)
{
    QTemporaryDir folder;
    // This path is never created; the case without text uses it to reach the read failure.
    const QString missing = folder.filePath(QStringLiteral("missing.json"));
    struct Case {
        const char *name;
        std::optional<QByteArray> text; // none: no file
        const char *error;
    };
    const Case cases[] = {
        {"cut short", QByteArray(R"({"indexes": [)"), "not valid JSON"},
        {"no list", QByteArray(R"({"fieldOverrides": []})"), "holds no \"indexes\" list"},
        {"a field without an order",
         QByteArray(R"({"indexes": [{"collectionGroup": "Tasks", "fields": [{"fieldPath": "a"}]}]})"),
         "index 1 has a field without a path, order or arrayConfig"},
        {"no file", std::nullopt, "cannot be read"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString path = missing;
        if (c.text) {
            path = folder.filePath(QString::fromUtf8(c.name) + QStringLiteral(".json"));
            // The file object lives only inside this block, so it is closed and its bytes are on
            // disk before the server reads the path.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*c.text);
        }
        // The server is made anew for each case. ADD_FAILURE only records the failure and does not
        // throw, so it cannot land in the handler below.
        try {
            test::FakeFirestoreServer server;
            server.requireIndexes(path);
            ADD_FAILURE() << "the file was taken";
        } catch (const std::runtime_error &error) {
            const QString text = QString::fromUtf8(error.what());
            // The message must begin with the path and then give the reason. Entries are counted
            // from one there: the only entry of the faulty list is called "index 1".
            EXPECT_TRUE(text.startsWith(path + QStringLiteral(": "))) << error.what();
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.error))) << error.what();
        }
    }
}

// One stored document matches both queries, so a missing result can only come from the index check
// and not from the data.
TEST(FirestoreIndexCheckTest, TheFakeServiceRefusesAQueryAndAListenerWithoutTheirIndex)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("firestore.indexes.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kTaskIndexes);
    // Closing writes out the buffered text; the server reads the same path further down.
    file.close();

    test::StoreFixture fixture(test::StoreKind::Hosted);
    fixture.put("Tasks/a", {{"owner", "u1"}, {"status", "open"}, {"rank", 1}});
    const Query served = Query("Tasks")
                             .where("status", QueryOperator::Equal, "open")
                             .where("owner", QueryOperator::Equal, "u1")
                             .orderBy("rank", true);
    // This query leaves status open, but the declared index begins with status, so it needs an
    // index of its own on owner and rank.
    const Query unserved = Query("Tasks").where("owner", QueryOperator::Equal, "u1").orderBy("rank", true);
    // Without the file every query runs, as the embedded store runs it.
    EXPECT_EQ(test::runTask(fixture.documents().get(unserved)).size(), 1);

    // From this call on the server enforces the file. The same unserved query that returned one
    // document just above must now fail.
    fixture.server().requireIndexes(path);
    EXPECT_EQ(test::runTask(fixture.documents().get(served)).size(), 1);
    try {
        test::runTask(fixture.documents().get(unserved));
        ADD_FAILURE() << "the query ran";
    } catch (const StoreError &error) {
        EXPECT_EQ(error.code(), StoreCode::FailedPrecondition);
        EXPECT_EQ(error.detail(),
                  QStringLiteral("The query requires an index: Tasks (owner ASCENDING, rank DESCENDING)"));
    }

    // A listener has no call that could throw, so the refusal has to arrive through its error
    // callback.
    std::optional<StoreError> ended;
    int results = 0;
    Subscription live = fixture.documents().listenQuery(
        unserved, [&](const QuerySnapshot &) { ++results; }, [&](const StoreError &error) { ended = error; });
    ASSERT_TRUE(test::pumpUntil([&] { return ended.has_value(); }));
    EXPECT_EQ(ended->code(), StoreCode::FailedPrecondition);
    EXPECT_TRUE(ended->detail().contains(QStringLiteral("Tasks (owner ASCENDING, rank DESCENDING)")))
        << ended->detail().toStdString();
    // Checked after the error has arrived: the listener must be refused before it delivers any
    // snapshot.
    EXPECT_EQ(results, 0);
}

} // namespace
} // namespace orvane
