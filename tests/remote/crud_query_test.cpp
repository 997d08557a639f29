#include "app/platform/backend/timestamp.h"
#include "tests/remote/crud_test_store.h"

using namespace orvane;
using namespace orvane::test;

namespace {

QVariant crudTestTime(int minute) { return Timestamp::fromMillisecondsSinceEpoch(1767225600000 + minute * 60000LL); }

} // namespace

class CrudQueryTest : public CrudTestBase {
protected:
    // Tickets t00..t<n-1>, the later the more recent.
    void putTickets(int count)
    {
        for (int i = 0; i < count; ++i) {
            fixture.put(QStringLiteral("Support/tickets/SupportTickets/t%1").arg(i, 2, 10, QLatin1Char('0')),
                        {{"updatedAt", crudTestTime(i)}, {"status", i % 2 ? "open" : "closed"}, {"n", i}});
        }
    }
};

TEST_F(CrudQueryTest, WhereQueriesFilterOrderAndLimit)
{
    fixture.put("Product/Releases/Library/r1", {{"platform", "windows"}, {"builtAt", crudTestTime(1)}});
    fixture.put("Product/Releases/Library/r2", {{"platform", "mac"}, {"builtAt", crudTestTime(2)}});
    fixture.put("Product/Releases/Library/r3", {{"platform", "windows"}, {"builtAt", crudTestTime(3)}});
    fixture.put("Product/Releases/Library/r4", {{"platform", "windows"}, {"builtAt", crudTestTime(4)}});

    const auto all = runTask(crud().getDocuments("Product/Releases/Library"));
    ASSERT_TRUE(all);
    EXPECT_EQ(uidsOf(*all), (QStringList{"r1", "r2", "r3", "r4"}));

    DocumentsQueryOptions newestTwo;
    newestTwo.orderByField = "builtAt";
    newestTwo.isDescending = true;
    newestTwo.limit = 2;
    const auto windows = runTask(crud().getDocumentsWhere("Product/Releases/Library", "platform", "windows", newestTwo));
    ASSERT_TRUE(windows);
    EXPECT_EQ(uidsOf(*windows), (QStringList{"r4", "r3"}));

    store().faults().failNext(StoreOperation::Query, "Product/Releases/Library", StoreCode::Unavailable);
    EXPECT_FALSE(runTask(crud().getDocumentsWhere("Product/Releases/Library", "platform", "mac")));
    ASSERT_EQ(crudLines().size(), 1);
    EXPECT_TRUE(crudLines()[0].startsWith("CRUDFirestore.getDocumentsWhere: [document-store/unavailable]"));
}

TEST_F(CrudQueryTest, PagesContinueAfterTheirLastDocumentAndAFullPageReportsMore)
{
    const QString tickets = QStringLiteral("Support/tickets/SupportTickets");
    struct Case {
        int documents;
        std::vector<int> pageSizes; // every page until none
        std::vector<bool> hasMore;
    };
    for (const Case &c : {Case{25, {20, 5}, {true, false}}, Case{20, {20}, {true}}, Case{0, {}, {}}}) {
        runTask(crud().deleteCollectionDocuments(tickets));
        putTickets(c.documents);
        std::optional<DocumentSnapshot> cursor;
        std::vector<int> sizes;
        std::vector<bool> more;
        QStringList seen;
        while (const auto page = runTask(crud().getDocumentsPage(tickets, cursor))) {
            sizes.push_back(int(page->docs.size()));
            more.push_back(page->hasMore);
            seen += uidsOf(page->docs);
            cursor = page->lastDocument;
            ASSERT_LT(sizes.size(), 5u);
        }
        EXPECT_EQ(sizes, c.pageSizes) << c.documents;
        EXPECT_EQ(more, c.hasMore) << c.documents;
        ASSERT_EQ(seen.size(), c.documents);
        if (c.documents) {
            EXPECT_EQ(seen.first(), QStringLiteral("t%1").arg(c.documents - 1, 2, 10, QLatin1Char('0')));
        }
    }
    EXPECT_EQ(crudLines(), QStringList());
}

TEST_F(CrudQueryTest, ConditionPagesFilterAndOrderDescendingUnlessOrderingsAreGiven)
{
    putTickets(9);
    const QString tickets = QStringLiteral("Support/tickets/SupportTickets");
    const QList<QueryCondition> open{{"status", "open", QueryType::isEqualTo},
                                     {"n", QVariantList{1, 3, 4, 5, 7}, QueryType::whereIn}};

    ConditionsPageOptions byUpdate;
    byUpdate.orderByField = "updatedAt";
    const auto first = runTask(crud().getDocumentsConditionsPage(tickets, open, 2, byUpdate));
    ASSERT_TRUE(first);
    EXPECT_EQ(uidsOf(first->docs), (QStringList{"t07", "t05"}));
    EXPECT_TRUE(first->hasMore);
    byUpdate.startAfter = first->lastDocument;
    const auto second = runTask(crud().getDocumentsConditionsPage(tickets, open, 2, byUpdate));
    ASSERT_TRUE(second);
    EXPECT_EQ(uidsOf(second->docs), (QStringList{"t03", "t01"}));

    ConditionsPageOptions ascending;
    ascending.orderByField = "ignored";
    ascending.orderings = QList<QueryDescending>{{"n", false}};
    const auto third = runTask(crud().getDocumentsConditionsPage(
        tickets, {{"n", 4, QueryType::isGreaterThanOrEqualTo}, {"n", 6, QueryType::isLessThanOrEqualTo}}, 20,
        ascending));
    ASSERT_TRUE(third);
    EXPECT_EQ(uidsOf(third->docs), (QStringList{"t04", "t05", "t06"}));
    EXPECT_FALSE(third->hasMore);
    EXPECT_EQ(crudLines(), QStringList());

    // A list condition without a list fails as the query is built.
    EXPECT_FALSE(runTask(crud().getDocumentsConditionsPage(tickets, {{"n", 4, QueryType::whereIn}}, 20)));
    ASSERT_EQ(crudLines().size(), 1);
    EXPECT_TRUE(crudLines()[0].startsWith("CRUDFirestore.getDocumentsConditionsPage: [document-store/invalid-argument]"));
}

TEST_F(CrudQueryTest, ProjectListsShowTheMembersProjectsAndThePrefixSearchKeepsItsEndBound)
{
    for (int i = 0; i < 11; ++i) {
        fixture.put(QStringLiteral("Projects/ab%1").arg(i, 2, 10, QLatin1Char('0')),
                    {{"memberUids", QVariantList{"u1"}},
                     {"nameSortKey", QStringLiteral("ab%1").arg(i, 2, 10, QLatin1Char('0'))},
                     {"updatedAt", crudTestTime(i)}});
    }
    fixture.put("Projects/ab", {{"memberUids", QVariantList{"u2", "u1"}}, {"nameSortKey", "ab"}, {"updatedAt", crudTestTime(50)}});
    fixture.put("Projects/ac", {{"memberUids", QVariantList{"u1"}}, {"nameSortKey", "ac"}, {"updatedAt", crudTestTime(60)}});
    fixture.put("Projects/other", {{"memberUids", QVariantList{"u2"}}, {"nameSortKey", "abz"}, {"updatedAt", crudTestTime(70)}});

    const auto recent = runTask(crud().getMemberProjectsRecentPage("u1"));
    ASSERT_TRUE(recent);
    EXPECT_EQ(recent->docs.size(), 10);
    EXPECT_EQ(uidsOf(recent->docs).mid(0, 3), (QStringList{"ac", "ab", "ab10"}));
    EXPECT_TRUE(recent->hasMore);
    const auto recentNext = runTask(crud().getMemberProjectsRecentPage("u1", recent->lastDocument));
    ASSERT_TRUE(recentNext);
    EXPECT_EQ(uidsOf(recentNext->docs), (QStringList{"ab02", "ab01", "ab00"}));
    EXPECT_FALSE(recentNext->hasMore);

    const auto found = runTask(crud().searchMemberProjectsByNamePage("u1", "ab"));
    ASSERT_TRUE(found);
    EXPECT_EQ(uidsOf(found->docs).mid(0, 2), (QStringList{"ab", "ab00"}));
    EXPECT_EQ(found->docs.size(), 10);
    EXPECT_TRUE(found->hasMore);
    const auto next = runTask(crud().searchMemberProjectsByNamePage("u1", "ab", found->lastDocument));
    ASSERT_TRUE(next);
    EXPECT_EQ(uidsOf(next->docs), (QStringList{"ab09", "ab10"}));
    EXPECT_FALSE(next->hasMore);
    EXPECT_FALSE(runTask(crud().searchMemberProjectsByNamePage("u1", "zz")));
}

TEST_F(CrudQueryTest, ReadsByIdSplitLongListsIntoQueriesOfThirty)
{
    QStringList ids;
    for (int i = 0; i < 31; ++i) {
        ids << QStringLiteral("p%1").arg(i);
        if (i != 7)
            fixture.put("Projects/" + ids.last(), {{"n", i}});
    }
    auto scripted = script();

    const QList<QVariantMap> docs = runTask(crud().getProjectDocumentsByIds(ids + QStringList{"p3", "p30"}));
    EXPECT_EQ(docs.size(), 30);
    EXPECT_FALSE(uidsOf(docs).contains("p7"));
    EXPECT_EQ(uidsOf(docs).last(), QStringLiteral("p30"));
    ASSERT_EQ(scripted->queries.size(), 2u);
    std::vector<qsizetype> inSizes;
    for (const Query &query : scripted->queries) {
        ASSERT_EQ(query.filters().size(), 1u);
        EXPECT_EQ(query.filters()[0].op, QueryOperator::In);
        inSizes.push_back(query.filters()[0].value.toVariant().toList().size());
    }
    EXPECT_EQ(inSizes, (std::vector<qsizetype>{30, 1}));

    EXPECT_EQ(runTask(crud().getProjectDocumentsByIds({})), QList<QVariantMap>());
    store().faults().failNext(StoreOperation::Query, "Projects", StoreCode::Unavailable, 1);
    EXPECT_EQ(runTask(crud().getProjectDocumentsByIds(ids)), QList<QVariantMap>());
    EXPECT_TRUE(crudLines().value(0).startsWith("CRUDFirestore.getProjectDocumentsByIds: "));
}

TEST_F(CrudQueryTest, ReadableProjectsSkipRefusedAndMissingOnesButNotOtherFailures)
{
    fixture.put("Projects/p1", {{"n", 1}});
    fixture.put("Projects/p2", {{"n", 2}});
    fixture.put("Projects/p3", {{"n", 3}});
    const QStringList ids{" p1 ", "p2", "", "missing", "p3", " p1 "};

    store().faults().failNext(StoreOperation::Get, "Projects/p2", StoreCode::PermissionDenied);
    const auto readable = runTask(crud().getReadableProjectDocumentsByIds(ids));
    ASSERT_TRUE(readable);
    EXPECT_EQ(uidsOf(*readable), (QStringList{"p1", "p3"}));
    EXPECT_EQ(crudLines(), QStringList());

    store().faults().failNext(StoreOperation::Get, "Projects/p3", StoreCode::Unavailable);
    EXPECT_FALSE(runTask(crud().getReadableProjectDocumentsByIds(ids)));
    ASSERT_EQ(crudLines().size(), 1);
    EXPECT_TRUE(crudLines()[0].startsWith("CRUDFirestore.getReadableProjectDocumentsByIds(p3): "));
}

TEST_F(CrudQueryTest, TheCursorTableKeepsOneEntryPerLoad)
{
    EXPECT_FALSE(crud().lastBatch(LoadType::aiChatMessages));
    DocumentSnapshot last;
    last.path = "Projects/p1/Chats/c1/Messages/m9";
    last.id = "m9";
    crud().setLastBatch(LoadType::aiChatMessages, last);
    EXPECT_EQ(crud().lastBatch(LoadType::aiChatMessages), std::optional<DocumentSnapshot>(last));
    crud().setLastBatch(LoadType::aiChatMessages, std::nullopt);
    EXPECT_FALSE(crud().lastBatch(LoadType::aiChatMessages));
}

class CrudStreamTest : public CrudTestBase {
protected:
    void write(const QString &path, const QVariantMap &data)
    {
        fixture.put(path, data);
        StoreFixture::deliver();
    }
    void remove(const QString &path)
    {
        runTask(store().remove(path));
        StoreFixture::deliver();
    }
};

TEST_F(CrudStreamTest, AConditionsStreamSeesAddsChangesAndRemovalsOnlyWhenItsResultChanges)
{
    const QString tickets = QStringLiteral("Support/tickets/SupportTickets");
    fixture.put(tickets + "/t1", {{"status", "open"}, {"updatedAt", crudTestTime(1)}});
    fixture.put(tickets + "/t2", {{"status", "closed"}, {"updatedAt", crudTestTime(2)}});

    std::vector<QStringList> events;
    std::vector<QVariantMap> firstDocs;
    ConditionsStreamOptions byUpdate;
    byUpdate.orderByField = "updatedAt";
    Subscription subscription = crud().streamDocumentsConditions(
        tickets, {{"status", "open", QueryType::isEqualTo}}, byUpdate, [&](const QList<QVariantMap> &docs) {
            events.push_back(uidsOf(docs));
            if (!docs.isEmpty())
                firstDocs.push_back(docs.first());
        });
    StoreFixture::deliver();
    ASSERT_EQ(events, (std::vector<QStringList>{{"t1"}}));

    write(tickets + "/t3", {{"status", "open"}, {"updatedAt", crudTestTime(3)}}); // added, newest first
    write(tickets + "/t1", {{"status", "open"}, {"updatedAt", crudTestTime(1)}, {"note", "x"}}); // changed
    write(tickets + "/t2", {{"status", "closed"}, {"updatedAt", crudTestTime(9)}});              // outside the result
    write(tickets + "/t1", {{"status", "open"}, {"updatedAt", crudTestTime(1)}, {"note", "x"}}); // same data
    remove(tickets + "/t3");                                                                     // removed
    EXPECT_EQ(events, (std::vector<QStringList>{{"t1"}, {"t3", "t1"}, {"t3", "t1"}, {"t1"}}));
    EXPECT_EQ(firstDocs.back().value("note").toString(), QStringLiteral("x"));
    EXPECT_EQ(firstDocs.back().value("uid").toString(), QStringLiteral("t1"));

    subscription.cancel();
    write(tickets + "/t4", {{"status", "open"}, {"updatedAt", crudTestTime(4)}});
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(CrudStreamTest, DocumentAndCollectionStreamsFollowTheirDocuments)
{
    std::vector<QVariantMap> documentEvents;
    Subscription document = crud().streamDocument("Users", "u1", [&](const QVariantMap &doc) {
        documentEvents.push_back(doc);
    });
    std::vector<FirestoreSnapshotEvent> snapshotEvents;
    DocumentsQueryOptions newestOne;
    newestOne.orderByField = "n";
    newestOne.isDescending = true;
    newestOne.limit = 1;
    Subscription snapshots = crud().streamDocumentSnapshots(
        "Projects/p1/EditorPresence", newestOne, [&](const FirestoreSnapshotEvent &e) { snapshotEvents.push_back(e); });
    std::vector<QStringList> presence;
    Subscription sub = crud().streamSubcollectionDocuments("Projects", "p1", "EditorPresence",
                                                          [&](const QList<QVariantMap> &docs) {
                                                              presence.push_back(uidsOf(docs));
                                                          });
    std::vector<QStringList> where;
    Subscription byField = crud().streamDocumentsWhere("Billing/commerce/Subscriptions", "userUid", "u1",
                                                       [&](const QList<QVariantMap> &docs) {
                                                           where.push_back(uidsOf(docs));
                                                       });
    StoreFixture::deliver();

    write("Users/u1", {{"name", "Ada"}});
    write("Projects/p1/EditorPresence/e1", {{"n", 1}});
    write("Projects/p1/EditorPresence/e2", {{"n", 2}});
    write("Billing/commerce/Subscriptions/s1", {{"userUid", "u1"}});
    write("Billing/commerce/Subscriptions/s2", {{"userUid", "u2"}});
    remove("Users/u1");

    EXPECT_EQ(documentEvents,
              (std::vector<QVariantMap>{QVariantMap(), {{"name", "Ada"}, {"uid", "u1"}}, QVariantMap()}));
    ASSERT_EQ(snapshotEvents.size(), 3u);
    EXPECT_EQ(uidsOf(snapshotEvents.back().docs), QStringList{"e2"});
    EXPECT_FALSE(snapshotEvents.back().isFromCache);
    EXPECT_EQ(presence, (std::vector<QStringList>{{}, {"e1"}, {"e1", "e2"}}));
    EXPECT_EQ(where, (std::vector<QStringList>{{}, {"s1"}}));
}

TEST_F(CrudStreamTest, AStreamThatCannotStartReportsItsErrorLaterAndLogsNothing)
{
    std::vector<StoreCode> errors;
    int events = 0;
    Subscription bad = crud().streamDocumentsConditions(
        "Projects", {{"memberUids", "u1", QueryType::arrayContainsAny}}, {},
        [&](const QList<QVariantMap> &) { ++events; }, [&](const StoreError &e) { errors.push_back(e.code()); });
    EXPECT_TRUE(errors.empty());
    StoreFixture::deliver();
    EXPECT_EQ(errors, std::vector<StoreCode>{StoreCode::InvalidArgument});

    store().faults().failNext(StoreOperation::Listen, "Users/u2", StoreCode::PermissionDenied);
    Subscription refused = crud().streamDocument(
        "Users", "u2", [&](const QVariantMap &) { ++events; }, [&](const StoreError &e) { errors.push_back(e.code()); });
    StoreFixture::deliver();
    EXPECT_EQ(errors, (std::vector<StoreCode>{StoreCode::InvalidArgument, StoreCode::PermissionDenied}));
    EXPECT_EQ(events, 0);
    EXPECT_EQ(crudLines(), QStringList());

    // Cancelled before delivery: the error is dropped.
    Subscription cancelled = crud().streamDocumentsConditions(
        "Projects", {{"memberUids", "u1", QueryType::whereIn}}, {}, [&](const QList<QVariantMap> &) { ++events; },
        [&](const StoreError &e) { errors.push_back(e.code()); });
    cancelled.cancel();
    StoreFixture::deliver();
    EXPECT_EQ(errors.size(), 2u);
}
