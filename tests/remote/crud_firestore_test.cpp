#include "tests/remote/crud_test_store.h"

using namespace orvane;
using namespace orvane::test;

class CrudFirestoreTest : public CrudTestBase {};

TEST_F(CrudFirestoreTest, ReadsPutTheIdUnderUidAndTellMissingFromFailed)
{
    fixture.put(QStringLiteral("Users/u1"), {{"name", "Ada"}, {"uid", "stale"}});

    const auto doc = runTask(crud().getDocument(QStringLiteral("Users"), QStringLiteral("u1")));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->value("uid").toString(), QStringLiteral("u1"));
    EXPECT_EQ(doc->value("name").toString(), QStringLiteral("Ada"));

    EXPECT_FALSE(runTask(crud().getDocument(QStringLiteral("Users"), QStringLiteral("nobody"))));
    const FirestoreDocumentRead missing =
        runTask(crud().getDocumentFromServer(QStringLiteral("Users"), QStringLiteral("nobody")));
    EXPECT_EQ(missing.status, FirestoreDocumentReadStatus::missing);
    const FirestoreDocumentRead found =
        runTask(crud().getDocumentFromServer(QStringLiteral("Users"), QStringLiteral("u1")));
    ASSERT_EQ(found.status, FirestoreDocumentReadStatus::found);
    EXPECT_EQ(found.data->value("uid").toString(), QStringLiteral("u1"));
    EXPECT_EQ(crudLines(), QStringList());

    store().faults().failNext(StoreOperation::Get, QStringLiteral("Users/u1"), StoreCode::PermissionDenied);
    EXPECT_EQ(runTask(crud().getDocumentFromServer(QStringLiteral("Users"), QStringLiteral("u1"))).status,
              FirestoreDocumentReadStatus::permissionDenied);
    EXPECT_EQ(crudLines(), QStringList());

    store().faults().failNext(StoreOperation::Get, QStringLiteral("Users/u1"), StoreCode::Unavailable, 2);
    EXPECT_EQ(runTask(crud().getDocumentFromServer(QStringLiteral("Users"), QStringLiteral("u1"))).status,
              FirestoreDocumentReadStatus::failed);
    EXPECT_FALSE(runTask(crud().getDocument(QStringLiteral("Users"), QStringLiteral("u1"))));
    const QStringList lines = crudLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("CRUDFirestore.getDocumentFromServer: [document-store/unavailable]"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("CRUDFirestore.getDocument: [document-store/unavailable]"))
        << lines[1].toStdString();
}

TEST_F(CrudFirestoreTest, WritesReplaceMergeAndUpdate)
{
    const QString users = QStringLiteral("Users");
    EXPECT_EQ(runTask(crud().setDocument(users, {{"a", 1}, {"b", 2}}, QStringLiteral("u1"))),
              std::optional<QString>("u1"));
    EXPECT_EQ(runTask(crud().setDocument(users, {{"c", 3}}, QStringLiteral("u1"), true)),
              std::optional<QString>("u1"));
    EXPECT_EQ(fixture.read("Users/u1"), std::optional<QVariantMap>(QVariantMap{{"a", 1}, {"b", 2}, {"c", 3}}));
    EXPECT_EQ(runTask(crud().setDocument(users, {{"d", 4}}, QStringLiteral("u1"))), std::optional<QString>("u1"));
    EXPECT_EQ(fixture.read("Users/u1"), std::optional<QVariantMap>(QVariantMap{{"d", 4}}));

    EXPECT_TRUE(runTask(crud().updateDocument(users, {{"e", 5}}, QStringLiteral("u1"))));
    EXPECT_EQ(fixture.read("Users/u1"), std::optional<QVariantMap>(QVariantMap{{"d", 4}, {"e", 5}}));
    // A missing document is an expected answer, not a failure worth a line.
    EXPECT_FALSE(runTask(crud().updateDocument(users, {{"e", 5}}, QStringLiteral("nobody"))));
    EXPECT_EQ(crudLines(), QStringList());

    store().faults().failNext(StoreOperation::Update, QStringLiteral("Users/u1"), StoreCode::PermissionDenied);
    EXPECT_FALSE(runTask(crud().updateDocument(users, {{"e", 6}}, QStringLiteral("u1"))));
    store().faults().failNext(StoreOperation::Set, QStringLiteral("Users/u1"), StoreCode::Unavailable);
    EXPECT_FALSE(runTask(crud().setDocument(users, {{"f", 1}}, QStringLiteral("u1"))));
    const QStringList lines = crudLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("CRUDFirestore.updateDocument: [document-store/permission-denied]"));
    EXPECT_TRUE(lines[1].startsWith("CRUDFirestore.setDocument: [document-store/unavailable]"));
    EXPECT_EQ(fixture.read("Users/u1"), std::optional<QVariantMap>(QVariantMap{{"d", 4}, {"e", 5}}));
}

TEST_F(CrudFirestoreTest, AnIdCannotReachIntoAnotherCollection)
{
    EXPECT_FALSE(runTask(crud().setDocument(QStringLiteral("Users"), {{"x", 1}}, QStringLiteral("u1/Errors/e1"))));
    EXPECT_FALSE(runTask(crud().setDocument(QStringLiteral("Users"), {{"x", 1}}, QString())));
    EXPECT_FALSE(fixture.read("Users/u1/Errors/e1"));
    EXPECT_EQ(crudLines().size(), 2);
    EXPECT_TRUE(crudLines()[0].contains("invalid-argument"));
}

TEST_F(CrudFirestoreTest, WithoutABackEndAppEveryOperationGivesItsFailureValue)
{
    BackendApp::reset();
    EXPECT_FALSE(runTask(crud().getDocument(QStringLiteral("Users"), QStringLiteral("u1"))));
    EXPECT_FALSE(runTask(crud().deleteDocument(QStringLiteral("Users"), QStringLiteral("u1"))));
    EXPECT_EQ(runTask(crud().getProjectDocumentsByIds({QStringLiteral("p1")})), QList<QVariantMap>());
    EXPECT_EQ(crudLines().size(), 3);
    for (const QString &line : crudLines())
        EXPECT_TRUE(line.contains("failed-precondition")) << line.toStdString();
}

TEST_F(CrudFirestoreTest, SubcollectionDocumentsAndCreateIfAbsent)
{
    const QString ai = QStringLiteral("AI"), agent = QStringLiteral("agent"), feedback = QStringLiteral("feedback");
    EXPECT_EQ(runTask(crud().createSubcollectionDocumentIfAbsent({{"rating", 1}}, ai, agent, feedback, "m1")),
              FirestoreCreateOutcome::created);
    EXPECT_EQ(runTask(crud().createSubcollectionDocumentIfAbsent({{"rating", 5}}, ai, agent, feedback, "m1")),
              FirestoreCreateOutcome::alreadyExists);
    const auto stored = runTask(crud().getSubcollectionDocument(ai, agent, feedback, "m1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, (QVariantMap{{"rating", 1}, {"uid", "m1"}}));

    EXPECT_EQ(runTask(crud().setSubcollectionDocument({{"at", 1}}, "e1", "Projects", "p1", "EditorPresence")),
              std::optional<QString>("e1"));
    EXPECT_EQ(runTask(crud().setSubcollectionDocument({{"by", 2}}, "e1", "Projects", "p1", "EditorPresence", true)),
              std::optional<QString>("e1"));
    EXPECT_EQ(fixture.read("Projects/p1/EditorPresence/e1"),
              std::optional<QVariantMap>(QVariantMap{{"at", 1}, {"by", 2}}));
    EXPECT_TRUE(runTask(crud().deleteSubcollectionDocument("Projects", "p1", "EditorPresence", "e1")));
    EXPECT_FALSE(fixture.read("Projects/p1/EditorPresence/e1"));
    EXPECT_EQ(crudLines(), QStringList());

    // A refused read inside the transaction is not tried again and gives failed.
    store().faults().failNext(StoreOperation::Get, QStringLiteral("AI/agent/feedback/m2"),
                              StoreCode::PermissionDenied);
    EXPECT_EQ(runTask(crud().createSubcollectionDocumentIfAbsent({{"rating", 2}}, ai, agent, feedback, "m2")),
              FirestoreCreateOutcome::failed);
    EXPECT_FALSE(fixture.read("AI/agent/feedback/m2"));
    ASSERT_EQ(crudLines().size(), 1);
    EXPECT_TRUE(crudLines()[0].startsWith("CRUDFirestore.createSubcollectionDocumentIfAbsent: "));
}

TEST_F(CrudFirestoreTest, BatchWritesAllItemsAndRetriesAFirstDeadlineOnceAfterTwoSeconds)
{
    const QString messages = QStringLiteral("Projects/p1/Chats/c1/Messages");
    const QList<FirestoreBatchItem> items{{{{"text", "a"}, {"uid", "ignored"}}, "m1"}, {{{"text", "b"}}, "m2"}};

    // Nothing is committed for an empty list: the planned failure stays unused.
    store().faults().failNext(StoreOperation::Commit, QString(), StoreCode::Internal);
    EXPECT_TRUE(runTask(crud().commitDocumentSets(messages, {})));
    EXPECT_EQ(store().faults().pendingCount(), 1);
    store().faults().clear();

    store().faults().failNext(StoreOperation::Commit, messages, StoreCode::DeadlineExceeded);
    auto retried = observe(crud().commitDocumentSets(messages, items));
    EXPECT_FALSE(retried->done);
    clock.advance(1999);
    EXPECT_FALSE(retried->done);
    clock.advance(1);
    ASSERT_TRUE(retried->done);
    EXPECT_EQ(retried->value, std::optional<bool>(true));
    EXPECT_EQ(idsIn(messages), (QStringList{"m1", "m2"}));
    EXPECT_EQ(fixture.read(messages + "/m1")->value("uid").toString(), QStringLiteral("ignored"));
    EXPECT_EQ(crudLines(), QStringList());

    struct Case {
        StoreCode code;
        int failures;
        qint64 finishesAfterMs;
    };
    for (const Case &c : {Case{StoreCode::DeadlineExceeded, 2, 2000}, Case{StoreCode::Unavailable, 1, 0}}) {
        logs.clear();
        store().faults().failNext(StoreOperation::Commit, messages, c.code, c.failures);
        auto failed = observe(crud().commitDocumentSets(messages, {{{{"text", "c"}}, "m3"}}));
        clock.advance(c.finishesAfterMs);
        ASSERT_TRUE(failed->done);
        EXPECT_EQ(failed->value, std::optional<bool>(false));
        EXPECT_EQ(crudLines().size(), 1);
        EXPECT_TRUE(crudLines().value(0).startsWith("CRUDFirestore.commitDocumentSets: [document-store/" +
                                                   toWire(c.code) + "]"));
    }
    EXPECT_FALSE(fixture.read(messages + "/m3"));
}

TEST_F(CrudFirestoreTest, KnownSubcollectionsFollowTheDocumentPath)
{
    const std::vector<std::pair<QString, QStringList>> cases{
        {"Projects/p1", {"Chats", "GitRefs", "FirebaseConfig", "EditorPresence"}},
        {"Projects/p1/Chats/c1", {"Messages"}},
        {"Projects/p1/Chats/c1/Messages/m1", {}},
        {"Product/roadmap/feedback/f1", {"comments"}},
        {"Support/tickets/SupportTickets/t1", {"Messages"}},
        {"Users/u1", {}},
        {"Projects/p1/GitRefs/g1", {}},
    };
    for (const auto &[path, names] : cases)
        EXPECT_EQ(CRUDFirestore::knownSubcollectionNames(path), names) << path.toStdString();
}

class CrudDeleteTest : public CrudTestBase {
protected:
    void putProject(const QString &p)
    {
        fixture.put("Projects/" + p, {{"name", p}});
        fixture.put("Projects/" + p + "/Chats/c1", {{"n", 1}});
        fixture.put("Projects/" + p + "/Chats/c1/Messages/m1", {{"n", 1}});
        fixture.put("Projects/" + p + "/Chats/c1/Messages/m2", {{"n", 2}});
        fixture.put("Projects/" + p + "/Chats/c2/Messages/m3", {{"n", 3}});
        fixture.put("Projects/" + p + "/GitRefs/g1", {{"n", 1}});
        fixture.put("Projects/" + p + "/FirebaseConfig/f1", {{"n", 1}});
        fixture.put("Projects/" + p + "/EditorPresence/e1", {{"n", 1}});
    }
};

TEST_F(CrudDeleteTest, DeletingAProjectDeletesItsChatsMessagesAndOtherSubcollectionsFirst)
{
    putProject("p1");
    putProject("p2");
    fixture.put("Projects/p1/Unlisted/x", {{"n", 1}});
    auto scripted = script();

    EXPECT_TRUE(runTask(crud().deleteDocument("Projects", "p1")));
    // c2 exists only through its messages: found by nothing, so it stays.
    EXPECT_EQ(scripted->committed,
              (QStringList{"Projects/p1/Chats/c1/Messages/m1", "Projects/p1/Chats/c1/Messages/m2",
                           "Projects/p1/Chats/c1", "Projects/p1/GitRefs/g1", "Projects/p1/FirebaseConfig/f1",
                           "Projects/p1/EditorPresence/e1", "Projects/p1"}));
    EXPECT_EQ(idsIn("Projects"), QStringList{"p2"});
    EXPECT_EQ(idsIn("Projects/p1/Unlisted"), QStringList{"x"});
    EXPECT_EQ(idsIn("Projects/p2/Chats/c1/Messages"), (QStringList{"m1", "m2"}));
    EXPECT_EQ(crudLines(), QStringList());

    // Six segments: a message has no known subcollections.
    EXPECT_TRUE(runTask(crud().deleteDocument("Projects/p2/Chats/c1/Messages", "m1")));
    EXPECT_EQ(idsIn("Projects/p2/Chats/c1/Messages"), QStringList{"m2"});
}

TEST_F(CrudDeleteTest, AFailingSubcollectionIsLoggedAndTheOthersAreStillDeleted)
{
    putProject("p1");
    store().faults().failNext(StoreOperation::Query, "Projects/p1/GitRefs", StoreCode::PermissionDenied);

    EXPECT_TRUE(runTask(crud().deleteDocument("Projects", "p1")));
    EXPECT_EQ(idsIn("Projects"), QStringList());
    EXPECT_EQ(idsIn("Projects/p1/GitRefs"), QStringList{"g1"});
    EXPECT_EQ(idsIn("Projects/p1/EditorPresence"), QStringList());
    EXPECT_EQ(idsIn("Projects/p1/Chats/c1/Messages"), QStringList());
    ASSERT_EQ(crudLines().size(), 1);
    EXPECT_TRUE(crudLines()[0].startsWith(
        "CRUDFirestore._deleteDocumentRecursively(GitRefs): [document-store/permission-denied]"));

    // The document itself failing ends the delete with false.
    fixture.put("Projects/p3", {{"name", "p3"}});
    logs.clear();
    store().faults().failNext(StoreOperation::Delete, "Projects/p3", StoreCode::PermissionDenied);
    EXPECT_FALSE(runTask(crud().deleteDocument("Projects", "p3")));
    EXPECT_EQ(idsIn("Projects"), QStringList{"p3"});
    ASSERT_EQ(crudLines().size(), 1);
    EXPECT_TRUE(crudLines()[0].startsWith("CRUDFirestore.deleteDocument: "));
}

TEST_F(CrudDeleteTest, CollectionDeletesWorkInRoundsOfAHundred)
{
    for (int i = 0; i < 205; ++i)
        fixture.put(QStringLiteral("Marketplace/l%1").arg(i, 3, 10, QLatin1Char('0')), {{"projectId", i % 2}});
    auto scripted = script();

    EXPECT_TRUE(runTask(crud().deleteCollectionDocuments("Marketplace")));
    EXPECT_EQ(idsIn("Marketplace"), QStringList());
    ASSERT_EQ(scripted->queries.size(), 4u); // 100, 100, 5, then empty
    for (const Query &query : scripted->queries)
        EXPECT_EQ(query.limitCount(), std::optional<int>(100));
    EXPECT_EQ(scripted->committed.size(), 205);
}

TEST_F(CrudDeleteTest, DeletesByFieldRemoveOnlyMatchingDocumentsInBatches)
{
    fixture.put("Notifications/n1", {{"projectId", "p1"}});
    fixture.put("Notifications/n2", {{"projectId", "p2"}});
    fixture.put("Notifications/n3", {{"projectId", "p1"}});
    fixture.put("Notifications/n3/Sub/s1", {{"k", 1}});
    auto scripted = script();

    EXPECT_TRUE(runTask(crud().deleteDocumentsWhere("Notifications", "projectId", "p1")));
    EXPECT_EQ(idsIn("Notifications"), QStringList{"n2"});
    EXPECT_EQ(idsIn("Notifications/n3/Sub"), QStringList{"s1"});
    EXPECT_EQ(scripted->queries.size(), 2u);

    scripted->queries.clear();
    EXPECT_TRUE(runTask(crud().deleteDocumentsWhere("Notifications", "projectId", "nothing")));
    EXPECT_EQ(scripted->queries.size(), 1u);

    store().faults().failNext(StoreOperation::Commit, "Notifications/n2", StoreCode::Unavailable);
    EXPECT_FALSE(runTask(crud().deleteDocumentsWhere("Notifications", "projectId", "p2")));
    EXPECT_TRUE(crudLines().value(0).startsWith("CRUDFirestore.deleteDocumentsWhere: "));
}

TEST_F(CrudDeleteTest, DeletesThatChangeNothingEndWithAFailureInsteadOfLoopingForever)
{
    for (int i = 0; i < 3; ++i)
        fixture.put(QStringLiteral("Marketplace/l%1").arg(i), {{"projectId", "p1"}});
    auto scripted = script();
    scripted->ignoreDeletes = true;

    EXPECT_FALSE(runTask(crud().deleteCollectionDocuments("Marketplace")));
    EXPECT_EQ(scripted->queries.size(), 2u);
    EXPECT_FALSE(runTask(crud().deleteDocumentsWhere("Marketplace", "projectId", "p1")));
    EXPECT_EQ(scripted->queries.size(), 4u);
    const QStringList lines = crudLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("CRUDFirestore.deleteCollectionDocuments: ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("CRUDFirestore.deleteDocumentsWhere: ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[0].contains("made no progress"));
    EXPECT_EQ(idsIn("Marketplace").size(), 3);
}
