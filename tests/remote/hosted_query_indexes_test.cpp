/*
 * Runs a list of Firestore queries against a fake service that refuses a query whose index is not
 * in a given index file, and so checks the project's file in both directions. With the whole file,
 * each query has to find a document without a failure; with one index taken out, some query has to
 * fail and name it. Each pass builds a fresh fixture, seeds it, runs the list in order and returns
 * the results by query name. Failures reach the result from stream errors, caught exceptions or
 * captured log lines, depending on how the query reports them.
 */
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/billing/billing_transaction_helper.h"
#include "app/platform/app_constant.h"
#include "app/platform/backend/timestamp.h"
#include "app/project/controller_project_collaboration.h"
#include "app/release/controller_app_release.h"
#include "app/remote/crud_firestore.h"
#include "app/remote/message_firestore_persistence_helper.h"
#include "app/support/support_ticket_helper.h"
#include "tests/fixtures/fake_firestore/fake_firestore_server.h"
#include "tests/fixtures/fake_firestore/firestore_index_check.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/source_tree.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace orvane {
namespace {

using test::FakeFirestoreServer;
using test::FirestoreIndexCheck;
using test::LogCapture;
using test::pumpUntil;
using test::runTask;
using test::StoreFixture;
using test::StoreKind;

// The seeds and the queries share these values, so a filter and the document it should find change
// together. Some paths are written out instead, such as Projects/p1/Chats in the chat list, and
// have to be kept in step by hand.
const QString kQueryUser = QStringLiteral("u1");
const QString kQueryEmail = QStringLiteral("ana@example.com");
const QString kQueryProject = QStringLiteral("p1");
const QString kQueryTickets = AppConstant::supportTicketsPath;
const QString kQueryMessages = QStringLiteral("Projects/p1/Chats/c1/Messages");

// Gives the seeds distinct times a whole number of minutes apart: queryTime(3) lies 180000 ms
// after the base. The LL suffix keeps the product in 64 bits.
QVariant queryTime(int minute) { return Timestamp::fromMillisecondsSinceEpoch(1767225600000 + minute * 60000LL); }

// One document for each query below to find.
void seedQueryDocuments(StoreFixture &fixture)
{
    // The e-mail sits inside a map because the query asks for it by the dotted path
    // userProvider.email.
    fixture.put("Users/u1", {{"userProvider", QVariantMap{{"email", kQueryEmail}}}});
    // This one project answers the member page, the search by name and the read by id. Its sort
    // key has to begin with the "al" that the search passes.
    fixture.put("Projects/p1", {{"memberUids", QVariantList{kQueryUser}},
                                {"ownerUid", kQueryUser},
                                {"nameSortKey", "alpha"},
                                {"updatedAt", queryTime(1)}});
    fixture.put("Projects/p1/Chats/c1", {{"updatedAt", queryTime(2)}});
    // The flag is written out as false because Firestore's not-equal filter skips documents that
    // lack the field.
    fixture.put(kQueryMessages + "/m1", {{"isOverflowPart", false}, {"createdAt", queryTime(3)}});
    fixture.put("Projects/p1/EditorPresence/u1", {{"uid", kQueryUser}});
    // One notification answers the six invitation queries, so it needs the project, both forms of
    // the invitee and the pending status together. createdAt has to be there too: Firestore leaves
    // a document without the ordering field out of an ordered result.
    fixture.put("Notifications/n1", {{"type", "invitation"},
                                     {"projectId", kQueryProject},
                                     {"inviteeEmail", kQueryEmail},
                                     {"inviteeUid", kQueryUser},
                                     {"status", "pending"},
                                     {"createdAt", queryTime(4)}});
    fixture.put("Marketplace/l1", {{"projectId", kQueryProject}});
    // Both unread counts are 1, the smallest value that meets the filters asking for at least 1.
    fixture.put(kQueryTickets + "/t1", {{"ownerUid", kQueryUser},
                                        {"projectId", kQueryProject},
                                        {"status", "open"},
                                        {"ownerUnreadCount", 1},
                                        {"unreadCount", 1},
                                        {"createdAt", queryTime(5)},
                                        {"updatedAt", queryTime(5)}});
    fixture.put(kQueryTickets + "/t1/Messages/s1", {{"senderUid", kQueryUser}, {"staffOnly", false}});
    fixture.put(AppConstant::transactionHistoryPath + "/x1", {{"userUid", kQueryUser}, {"createdAt", queryTime(6)}});
    fixture.put(AppConstant::subscriptionsPath + "/b1", {{"userUid", kQueryUser}});
    fixture.put(AppConstant::releaseLibraryPath + "/r1", {{"platform", ControllerAppRelease::windowsWord},
                                                         {"builtAt", queryTime(7)}});
    fixture.put(AppConstant::changelogPath + "/v1", {{"version", "1.0.0"}, {"publishedAt", queryTime(8)}});
    fixture.put(AppConstant::roadmapFeedbackPath + "/f1",
                {{"authorUid", kQueryUser}, {"authorUnreadCount", 1}, {"updatedAt", queryTime(9)}});
    fixture.put(AppConstant::roadmapFeedbackPath + "/f1/comments/k1", {{"createdAt", queryTime(10)}});
}

// What one of the program's queries gave: how many documents, and the
// failure it logged or reported, if any.
struct QueryRun {
    // The count stays first, since most queries build a QueryRun from the count alone and leave
    // the failure empty.
    qsizetype documents = 0;
    QString failure;
};

// An absent page counts as no documents, so a query that gave nothing also misses the minimum of
// one; the text of its failure is picked up from the log.
qsizetype queryPageSize(const std::optional<FirestorePageResult> &page) { return page ? page->docs.size() : 0; }
qsizetype queryListSize(const std::optional<QList<QVariantMap>> &list) { return list ? list->size() : 0; }

// A stream's first result, or the error that ended it.
QueryRun firstOfStream(const std::function<Subscription(CRUDFirestore::DocumentListListener, StoreErrorListener)> &open)
{
    // The result and the flag are shared with the callbacks, which hold their own references. A
    // callback that ran after this function had returned would then still write to live memory.
    auto run = std::make_shared<QueryRun>();
    auto done = std::make_shared<bool>(false);
    // Held in a variable through the wait; an unused return value would be destroyed at the end of
    // this statement.
    Subscription subscription = open(
        [run, done](const QList<QVariantMap> &docs) {
            run->documents = docs.size();
            *done = true;
        },
        [run, done](const StoreError &error) {
            run->failure = error.text();
            *done = true;
        });
    // The wait ends with the first event, even an empty one, so the documents have to be stored
    // before a stream is opened. A wait that gives up becomes a failure text of its own.
    if (!pumpUntil([done] { return *done; }))
        run->failure = QStringLiteral("the stream gave nothing");
    return *run;
}

QList<QueryCondition> incomingInvitationConditions()
{
    return {{"type", "invitation", QueryType::isEqualTo},
            {"inviteeEmail", kQueryEmail, QueryType::isEqualTo},
            {"status", "pending", QueryType::isEqualTo}};
}

// The two conditions common to a project's invitations; extra adds a third field, and with it a
// query that may need an index of its own.
QList<QueryCondition> projectInvitationConditions(std::optional<QueryCondition> extra = {})
{
    QList<QueryCondition> conditions{{"type", "invitation", QueryType::isEqualTo},
                                     {"projectId", kQueryProject, QueryType::isEqualTo}};
    if (extra)
        conditions.append(*extra);
    return conditions;
}

ConditionsPageOptions byCreatedAt()
{
    ConditionsPageOptions options;
    options.orderByField = QStringLiteral("createdAt");
    return options;
}

// The name becomes the key of the result map, so it has to stay unique: a second query under the
// same name would overwrite the first one's result. run is given the fixture as well because a few
// queries need its document store or read a document back.
struct ProgramQuery {
    const char *name;
    std::function<QueryRun(StoreFixture &, CRUDFirestore &)> run;
};

// The queries the program builds, each with the arguments its caller passes
// (the dashboard, collaboration, chat, support, billing, release, board and
// changelog code).
const std::vector<ProgramQuery> &programQueries()
{
    // Built on the first call and then reused for each index file, so an entry must keep nothing
    // from one run to the next; these lambdas capture nothing. A new query needs a seeded document
    // that it can find, or the first test fails on its count.
    static const std::vector<ProgramQuery> queries{
        {"member projects by update time",
         [](StoreFixture &, CRUDFirestore &crud) {
             return QueryRun{queryPageSize(runTask(crud.getMemberProjectsRecentPage(kQueryUser)))};
         }},
        {"member projects by name",
         [](StoreFixture &, CRUDFirestore &crud) {
             return QueryRun{queryPageSize(runTask(crud.searchMemberProjectsByNamePage(kQueryUser, "al")))};
         }},
        {"projects by id",
         [](StoreFixture &, CRUDFirestore &crud) {
             return QueryRun{runTask(crud.getProjectDocumentsByIds({kQueryProject})).size()};
         }},
        {"invitation inbox page",
         [](StoreFixture &, CRUDFirestore &crud) {
             // Three equality filters with an ordering on a fourth field: Firestore answers this
             // shape from a composite index, not from its automatic single-field ones.
             return QueryRun{queryPageSize(runTask(crud.getDocumentsConditionsPage(
                 AppConstant::notificationsCollection, incomingInvitationConditions(),
                 ControllerProjectCollaboration::inboxPageSize, byCreatedAt())))};
         }},
        {"invitation badge stream",
         [](StoreFixture &, CRUDFirestore &crud) {
             ConditionsStreamOptions options;
             options.orderByField = QStringLiteral("createdAt");
             options.limit = 1;
             // The generic parameters take whatever listener types firstOfStream passes. Capturing
             // by reference holds because the lambda is called before firstOfStream returns and is
             // not stored.
             return firstOfStream([&](auto onEvent, auto onError) {
                 return crud.streamDocumentsConditions(AppConstant::notificationsCollection,
                                                       incomingInvitationConditions(), options, onEvent, onError);
             });
         }},
        {"invitations a project sent",
         [](StoreFixture &, CRUDFirestore &crud) {
             return QueryRun{queryPageSize(runTask(crud.getDocumentsConditionsPage(
                 AppConstant::notificationsCollection, projectInvitationConditions(),
                 ControllerProjectCollaboration::projectInvitationsLimit, byCreatedAt())))};
         }},
        {"an invitation already pending for an e-mail in a project",
         [](StoreFixture &, CRUDFirestore &crud) {
             // Adds the project to the three inbox conditions, so it matches an invitation by
             // type, e-mail, status and project.
             QList<QueryCondition> conditions = incomingInvitationConditions();
             conditions.append({"projectId", kQueryProject, QueryType::isEqualTo});
             return QueryRun{queryListSize(runTask(crud.getDocumentsConditionsFirst(
                 AppConstant::notificationsCollection, conditions,
                 ControllerProjectCollaboration::projectInvitationsLimit, QStringLiteral("createdAt"))))};
         }},
        {"a project's invitations naming a member",
         [](StoreFixture &, CRUDFirestore &crud) {
             return QueryRun{queryPageSize(runTask(crud.getDocumentsConditionsPage(
                 AppConstant::notificationsCollection,
                 projectInvitationConditions(QueryCondition{"inviteeUid", kQueryUser, QueryType::isEqualTo}),
                 CRUDFirestore::kDeleteQueryLimit, byCreatedAt())))};
         }},
        {"a project's invitations to an e-mail",
         [](StoreFixture &, CRUDFirestore &crud) {
             // The same shape as the query above with the e-mail in place of the uid. It is an
             // entry of its own because an index is declared for particular fields.
             return QueryRun{queryPageSize(runTask(crud.getDocumentsConditionsPage(
                 AppConstant::notificationsCollection,
                 projectInvitationConditions(QueryCondition{"inviteeEmail", kQueryEmail, QueryType::isEqualTo}),
                 CRUDFirestore::kDeleteQueryLimit, byCreatedAt())))};
         }},
        {"users by e-mail",
         [](StoreFixture &, CRUDFirestore &crud) {
             // One equality on one field, which Firestore serves from an automatic index.
             return QueryRun{queryListSize(runTask(crud.getDocumentsWhere(AppConstant::usersCollection,
                                                                     "userProvider.email", kQueryEmail)))};
         }},
        {"user directory",
         [](StoreFixture &, CRUDFirestore &crud) {
             return QueryRun{queryListSize(runTask(crud.getDocuments(AppConstant::usersCollection)))};
         }},
        {"chat list",
         [](StoreFixture &, CRUDFirestore &crud) {
             DocumentsQueryOptions options;
             options.orderByField = QStringLiteral("updatedAt");
             options.isDescending = true;
             options.limit = AiAssistantChat::kChatListLimit;
             // Repeats the pattern of firstOfStream because this listener receives a snapshot
             // event and not a list of documents.
             auto run = std::make_shared<QueryRun>();
             auto done = std::make_shared<bool>(false);
             Subscription live = crud.streamDocumentSnapshots(
                 "Projects/p1/Chats", options,
                 [run, done](const FirestoreSnapshotEvent &event) {
                     run->documents = event.docs.size();
                     *done = true;
                 },
                 [run, done](const StoreError &error) {
                     run->failure = error.text();
                     *done = true;
                 });
             // The result of the wait is not looked at: if nothing arrives, the count stays 0 and
             // the first test's minimum of one catches it.
             pumpUntil([done] { return *done; });
             return *run;
         }},
        {"chat message pages",
         [](StoreFixture &, CRUDFirestore &crud) {
             ConditionsPageOptions options;
             // The orderings come from the program's own helper, so a change there is tested
             // against the index file without an edit here.
             options.orderings = MessageFirestorePersistenceHelper::primaryMessageQueryOrderings();
             return QueryRun{queryPageSize(runTask(crud.getDocumentsConditionsPage(
                 kQueryMessages, {{"isOverflowPart", true, QueryType::isNotEqualTo}}, CRUDFirestore::kPageSize,
                 options)))};
         }},
        {"chat message pages without the time",
         [](StoreFixture &, CRUDFirestore &crud) {
             ConditionsPageOptions options;
             // Keeps the filter of the query above but orders by the filtered field alone, leaving
             // the time out; the two need different index support.
             options.orderings = QList<QueryDescending>{{"isOverflowPart", false}};
             return QueryRun{queryPageSize(runTask(crud.getDocumentsConditionsPage(
                 kQueryMessages, {{"isOverflowPart", true, QueryType::isNotEqualTo}}, CRUDFirestore::kPageSize,
                 options)))};
         }},
        {"editor presence",
         [](StoreFixture &, CRUDFirestore &crud) {
             return firstOfStream([&](auto onEvent, auto onError) {
                 return crud.streamSubcollectionDocuments(AppConstant::projectsCollection, kQueryProject,
                                                          AppConstant::editorPresenceSubcollection, onEvent, onError);
             });
         }},
        {"all tickets",
         [](StoreFixture &, CRUDFirestore &) {
             // The first argument narrows the page to an owner and the third to a status. This
             // entry and the next three cover neither, one, the other and both, because each
             // combination filters on different fields.
             return QueryRun{queryPageSize(runTask(SupportTicketHelper::fetchPage({}, {}, {})))};
         }},
        {"a user's tickets",
         [](StoreFixture &, CRUDFirestore &) {
             return QueryRun{queryPageSize(runTask(SupportTicketHelper::fetchPage(kQueryUser, {}, {})))};
         }},
        {"tickets by status",
         [](StoreFixture &, CRUDFirestore &) {
             return QueryRun{queryPageSize(runTask(SupportTicketHelper::fetchPage({}, {}, SupportTicketStatus::open)))};
         }},
        {"a user's tickets by status",
         [](StoreFixture &, CRUDFirestore &) {
             return QueryRun{
                 queryPageSize(runTask(SupportTicketHelper::fetchPage(kQueryUser, {}, SupportTicketStatus::open)))};
         }},
        {"a project's open ticket",
         [](StoreFixture &, CRUDFirestore &) {
             // The lookup gives one ticket or none; turning that into 1 or 0 lets it pass through
             // the same minimum as the lists.
             return QueryRun{runTask(SupportTicketHelper::findActiveTicketForProject(kQueryUser, kQueryProject))
                                 ? qsizetype(1)
                                 : qsizetype(0)};
         }},
        {"owner's unread tickets",
         [](StoreFixture &, CRUDFirestore &crud) {
             // An equality on the owner and a range on the unread count, two fields in one query.
             // The staff's version below has the range alone.
             ConditionsStreamOptions options;
             options.limit = 1;
             return firstOfStream([&](auto onEvent, auto onError) {
                 return crud.streamDocumentsConditions(
                     kQueryTickets,
                     {{"ownerUid", kQueryUser, QueryType::isEqualTo},
                      {"ownerUnreadCount", 1, QueryType::isGreaterThanOrEqualTo}},
                     options, onEvent, onError);
             });
         }},
        {"staff's unread tickets",
         [](StoreFixture &, CRUDFirestore &crud) {
             ConditionsStreamOptions options;
             options.limit = 1;
             return firstOfStream([&](auto onEvent, auto onError) {
                 return crud.streamDocumentsConditions(
                     kQueryTickets, {{"unreadCount", 1, QueryType::isGreaterThanOrEqualTo}}, options, onEvent, onError);
             });
         }},
        {"a ticket's messages",
         [](StoreFixture &, CRUDFirestore &crud) {
             return firstOfStream([&](auto onEvent, auto onError) {
                 return crud.streamSubcollectionDocuments(kQueryTickets, "t1",
                                                          AppConstant::supportMessagesSubcollection, onEvent, onError);
             });
         }},
        {"transaction history",
         [](StoreFixture &fixture, CRUDFirestore &) {
             QueryRun run;
             // This helper lets its error out instead of leaving it in the log. Uncaught, it would
             // end the whole pass, and the queries after it would give no result.
             try {
                 run.documents = queryPageSize(
                     runTask(BillingTransactionHelper::fetchPageForUser(fixture.sharedDocuments(), {}, kQueryUser)));
             } catch (const OrvaneError &error) {
                 run.failure = error.text();
             }
             return run;
         }},
        {"subscriptions",
         [](StoreFixture &, CRUDFirestore &crud) {
             return firstOfStream([&](auto onEvent, auto onError) {
                 return crud.streamDocumentsWhere(AppConstant::subscriptionsPath, "userUid", kQueryUser, onEvent,
                                                  onError);
             });
         }},
        {"release library",
         [](StoreFixture &, CRUDFirestore &crud) {
             // One platform ordered by build time, under the controller's own limit: an equality
             // and an ordering on different fields.
             DocumentsQueryOptions options;
             options.orderByField = QStringLiteral("builtAt");
             options.isDescending = true;
             options.limit = ControllerAppRelease::libraryListLimit;
             return QueryRun{queryListSize(runTask(crud.getDocumentsWhere(AppConstant::releaseLibraryPath, "platform",
                                                                     ControllerAppRelease::windowsWord, options)))};
         }},
        {"changelog of a version",
         [](StoreFixture &, CRUDFirestore &crud) {
             DocumentsQueryOptions options;
             options.limit = 1;
             return QueryRun{queryListSize(
                 runTask(crud.getDocumentsWhere(AppConstant::changelogPath, "version", "1.0.0", options)))};
         }},
        {"board items",
         [](StoreFixture &, CRUDFirestore &crud) {
             return firstOfStream([&](auto onEvent, auto onError) {
                 return crud.streamDocuments(AppConstant::roadmapFeedbackPath, {"updatedAt", true, std::nullopt},
                                             onEvent, onError);
             });
         }},
        {"board changelog",
         [](StoreFixture &, CRUDFirestore &crud) {
             return firstOfStream([&](auto onEvent, auto onError) {
                 return crud.streamDocuments(AppConstant::changelogPath, {"publishedAt", true, std::nullopt}, onEvent,
                                             onError);
             });
         }},
        {"board comments",
         [](StoreFixture &, CRUDFirestore &crud) {
             return firstOfStream([&](auto onEvent, auto onError) {
                 // The comments pass false for the descending flag, where the board items and the
                 // changelog pass true.
                 return crud.streamDocuments(AppConstant::roadmapFeedbackPath + "/f1/comments",
                                             {"createdAt", false, std::nullopt}, onEvent, onError);
             });
         }},
        {"board unread mark",
         [](StoreFixture &, CRUDFirestore &crud) {
             ConditionsStreamOptions options;
             options.limit = 1;
             return firstOfStream([&](auto onEvent, auto onError) {
                 return crud.streamDocumentsConditions(
                     AppConstant::roadmapFeedbackPath,
                     {{"authorUid", kQueryUser, QueryType::isEqualTo},
                      {"authorUnreadCount", 1, QueryType::isGreaterThanOrEqualTo}},
                     options, onEvent, onError);
             });
         }},
        {"a project's listings (deleted with it)",
         [](StoreFixture &fixture, CRUDFirestore &crud) {
             // Changes the data instead of reading it, yet the next pass finds the listing again
             // because each pass seeds a new fixture.
             QueryRun run;
             if (!runTask(crud.deleteDocumentsWhere(AppConstant::marketplaceCollection, "projectId", kQueryProject)))
                 run.failure = QStringLiteral("the delete failed");
             // Counted the other way round: the listing being gone is the success, so absence
             // gives 1 and a listing still there gives 0.
             run.documents = fixture.read("Marketplace/l1") ? 0 : 1;
             return run;
         }},
    };
    return queries;
}

// Runs every query over the hosted client and the fake service that checks
// the given index file; gives each query's run by its name.
std::map<std::string, QueryRun> runProgramQueries(const QString &indexFile)
{
    // The instance is shared by the whole process. It is reset here so that nothing from an
    // earlier test or pass carries over, and again at the end so that nothing from this fixture
    // does.
    CRUDFirestore::instance().resetForTest();
    LogCapture logs;
    StoreFixture fixture(StoreKind::Hosted);
    // The check has to be in place before the first query runs, or a missing index would go
    // unnoticed.
    fixture.server().requireIndexes(indexFile);
    seedQueryDocuments(fixture);
    std::map<std::string, QueryRun> runs;
    for (const ProgramQuery &query : programQueries()) {
        // Emptied before each query, so that a line found afterwards belongs to the query that
        // just ran.
        logs.clear();
        QueryRun run = query.run(fixture, CRUDFirestore::instance());
        for (const QString &line : logs.lines()) {
            // The wrapper logs its failures under its own name and returns an empty result, so
            // this prefix picks them out from other log lines. The text is appended, which keeps
            // an error that a stream has already given.
            if (line.startsWith(QStringLiteral("CRUDFirestore.")))
                run.failure += line;
        }
        runs[query.name] = run;
    }
    CRUDFirestore::instance().resetForTest();
    return runs;
}

QString repositoryIndexFile() { return test::sourceTreePath(QStringLiteral("hosted/firestore.indexes.json")); }

TEST(HostedQueryIndexesTest, EveryQueryTheProgramBuildsRunsOverTheProjectsIndexes)
{
    for (const auto &[name, run] : runProgramQueries(repositoryIndexFile())) {
        SCOPED_TRACE(name);
        // Both checks are needed: a query that matches nothing can run without a failure, and a
        // count of 0 alone would not say why.
        EXPECT_EQ(run.failure, QString());
        EXPECT_GE(run.documents, 1);
    }
}

// Every declared index serves one of the program's queries: taken out of a
// copy of the file, that query fails as the hosted service fails it.
TEST(HostedQueryIndexesTest, AnIndexTakenOutOfTheFileFailsItsQueryNamingCollectionAndFields)
{
    QFile file(repositoryIndexFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject whole = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray indexes = whole.value("indexes").toArray();
    const FirestoreIndexCheck declared = FirestoreIndexCheck::fromFile(repositoryIndexFile());
    // The loop pairs the raw JSON with the parsed indexes by position, taking the text from one
    // and removing the entry from the other. That holds only while both have the same length.
    ASSERT_EQ(qsizetype(declared.indexes().size()), indexes.size());
    QTemporaryDir folder;
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        const QString removed = FirestoreIndexCheck::describe(declared.indexes()[std::size_t(i)]);
        SCOPED_TRACE(removed.toStdString());
        QJsonArray fewer = indexes;
        fewer.removeAt(i);
        // Starts from the whole object so that whatever else the file holds stays as it is and the
        // one index is the sole difference.
        QJsonObject copy = whole;
        copy.insert("indexes", fewer);
        const QString path = folder.filePath(QStringLiteral("indexes-%1.json").arg(i));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(copy).toJson());
        // Closed here so that the text is written out before the fake service reads the file.
        out.close();

        QStringList failed;
        for (const auto &[name, run] : runProgramQueries(path)) {
            if (run.failure.isEmpty())
                continue;
            // Several queries may lean on the same index, so the names are collected. Each one
            // that fails has to name the index just removed; any other failure text fails the
            // test.
            failed << QString::fromStdString(name);
            EXPECT_TRUE(run.failure.contains("failed-precondition")) << run.failure.toStdString();
            EXPECT_TRUE(run.failure.contains("The query requires an index: " + removed)) << run.failure.toStdString();
        }
        // An empty list means that no query needed this index: either the file declares one too
        // many or programQueries lacks the query it serves.
        EXPECT_FALSE(failed.isEmpty());
    }
}

} // namespace
} // namespace orvane
